#pragma once

#include <QString>
#include <QStringList>

namespace gk::app {

// "help", "pomoč" or "?" typed in the command window.
bool isHelpRequest(const QString& line);

// What the command window accepts, as the lines it prints: the databases open under their
// aliases, the forms DO FORM opens, what is refused, and the window's keys.
QStringList commandHelp(QStringList aliases, const QStringList& forms);

} // namespace gk::app
