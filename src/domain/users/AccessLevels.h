#pragma once

#include <QString>

namespace gk::domain {

// The level a user needs for an entry or action. Levels are ordered (a gate of 3 admits 3, 4
// and 5), except where one level exactly is asked for.
struct AccessGate {
    int level = 1;
    bool exact = false;

    bool admits(int sto_up) const { return exact ? sto_up == level : sto_up >= level; }
    bool operator==(const AccessGate&) const = default;
};

// The gate of a main-menu bar or pad, by its text as the menu shows it ("Kontni plan").
// Every bar the access table does not name is open to every logged-in user.
AccessGate menuGate(const QString& bar);

// "Briši" of the record forms' toolbar in the browsing state: level 3 only.
AccessGate deleteButtonGate();

// The command window runs SQL past every other gate (a user could raise their own level or
// read the password hashes), so it takes the level of the menu's own table tools.
AccessGate commandWindowGate();

} // namespace gk::domain
