#pragma once

// The readings of typed dates and numbers are the domain's, so that the tools read a file's
// fields exactly as the forms read the keyboard; the forms keep their names for them.
#include "domain/common/EntryParse.h"

namespace gk::app {
using domain::DateReading;
using domain::NumberLimits;
using domain::NumberReading;
using domain::numberEntryText;
using domain::readDate;
using domain::readNumber;
} // namespace gk::app
