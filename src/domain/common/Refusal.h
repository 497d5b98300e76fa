#pragma once

#include <QString>

namespace gk::domain {

// A rule that refuses: the exact message to show and the field it concerns, where the form
// puts the cursor.
struct Refusal {
    QString text;
    QString field;
};

} // namespace gk::domain
