#pragma once

#include <QString>

namespace gk::domain {

// The levels a user can hold: 1 (Prodajalec) to 5 (Administrator).
inline constexpr int LowestLevel = 1;
inline constexpr int HighestLevel = 5;

// The level a user needs for an entry or action. Levels are ordered (a gate of 3 admits 3, 4
// and 5), except where one level exactly is asked for. An open gate (level 0) admits every
// logged-in user whatever level is stored for them; a gated one admits only a stored level
// of 1 to 5, so a level out of range opens nothing beyond the open entries.
struct AccessGate {
    int level = 0;
    bool exact = false;

    bool admits(int sto_up) const
    {
        if (level == 0)
            return true;
        if (sto_up < LowestLevel || sto_up > HighestLevel)
            return false;
        return exact ? sto_up == level : sto_up >= level;
    }
    bool operator==(const AccessGate&) const = default;
};

// The gate of a main-menu bar or pad, by its text as the menu shows it ("Kontni plan").
// Every bar the access table does not name is open to every logged-in user.
AccessGate menuGate(const QString& bar);

// The gate of the form a gated bar opens ("SIKOPL": that of "Kontni plan"), for every other
// way into it; a form no gated bar opens is open.
AccessGate formGate(const QString& form);

// "Briši" of the record forms' toolbar in the browsing state: level 3 only.
AccessGate deleteButtonGate();

// The command window runs SQL past every other gate (a user could raise their own level or
// read the password hashes), so it takes the level of the menu's own table tools.
AccessGate commandWindowGate();

} // namespace gk::domain
