#pragma once

#include "app/framework/RecordFlags.h"

#include <QIcon>

namespace gk::app {

// The pictures of the toolbar buttons, drawn here so that the program needs no image files.
QIcon navigationIcon(NavButton button);

} // namespace gk::app
