#pragma once

#include "domain/posting/VatHandOver.h"

#include <QList>

namespace gk::app {

class MainWindow;
class VatBookForm;

// Opens the book forms a posting line hands over to, each as a child window of its own with
// a new entry holding the line's six values, in editing; nothing waits for them, so the
// journal document goes on at once. Returns the forms opened.
QList<VatBookForm*> openHandedBooks(MainWindow& main, const QList<domain::VatBookEntry>& books);

} // namespace gk::app
