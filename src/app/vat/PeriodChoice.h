#pragma once

#include "app/codelists/ChoiceList.h"

namespace gk::engine {
class Cursor;
}

namespace gk::app {

// The periods of the VAT books (OBDO of KPI) in a drop-down list of code and name, read
// again whenever the list is entered, so a period added meanwhile is offered. The cursor
// belongs to the caller and must outlive the list. `withNone` adds a blank first entry, for a
// bound that may be left unset again after a period was chosen.
ChoiceList* periodChoice(engine::Cursor& periods, QWidget* parent, bool withNone = false);

} // namespace gk::app
