#pragma once

#include "domain/common/Refusal.h"

#include <QString>
#include <optional>

namespace gk::domain {

// The check digit of an EAN-13 code from its first twelve characters: the digits at odd
// positions plus three times those at even positions, then (1000 - sum) mod 10. A character
// that is not a digit counts as 0, so a code of letters is judged, not thrown out.
int ean13CheckDigit(const QString& code);

// A code of exactly 13 characters (surrounding blanks aside) is taken as EAN-13 and refused
// when its last character is not the check digit; any other length is not tested.
std::optional<Refusal> checkEan13(const QString& code);

} // namespace gk::domain
