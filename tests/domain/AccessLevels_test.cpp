/*
 * Checks which access levels pass the gates of menu bars, forms, the delete button and the command
 * window. Each row of a table takes a gate from the domain's lookup functions and pairs it with a
 * level and the expected answer, and a single test puts them all through admits(). The table is
 * filled during static initialisation, so the lookups run before the test body does.
 */
#include "domain/users/AccessLevels.h"

#include <gtest/gtest.h>

using gk::domain::AccessGate;

namespace {

struct Case {
    // Printed when the row fails, as the gate itself has no readable form in the output.
    const char* what;
    AccessGate gate;
    int level;
    bool admitted;
};

// Two kinds of gate show here. A bar's gate is a minimum, so a gate of 3 also admits 5; the delete
// button's admits 3 alone and refuses 2, 4 and 5. Form names match in either case, as SIKOPL and
// sikopl reach the same gate.
const Case cases[] = {
    {"a gate of 3 admits 3", gk::domain::menuGate("Spremeni leto"), 3, true},
    {"a gate of 3 admits 5", gk::domain::menuGate("Spremeni leto"), 5, true},
    {"a gate of 3 refuses 2", gk::domain::menuGate("Spremeni leto"), 2, false},
    {"a stored 4 opens a gate of 4", gk::domain::menuGate("Uporabniki"), 4, true},
    {"a stored 4 does not open a gate of 5", gk::domain::menuGate("Osnovni podatki"), 4, false},
    {"a bar the table does not name is open to level 1", gk::domain::menuGate("Pregled glavne knjige"), 1, true},
    {"a pad is open to level 1", gk::domain::menuGate("Konec"), 1, true},
    // A stored level 0 or out of range keeps the open bars and opens no gated one.
    {"a stored 0 keeps Konec", gk::domain::menuGate("Konec"), 0, true},
    {"a stored 0 keeps help", gk::domain::menuGate("Pomoč Glavna knjiga"), 0, true},
    {"a stored 0 keeps Knjiženje", gk::domain::menuGate("Knjiženje"), 0, true},
    {"a stored 0 opens no gate of 2", gk::domain::menuGate("Kontni plan"), 0, false},
    {"a stored 9 keeps Konec", gk::domain::menuGate("Konec"), 9, true},
    {"a stored 9 opens no gate of 5", gk::domain::menuGate("Osnovni podatki"), 9, false},
    {"a stored -1 deletes nothing", gk::domain::deleteButtonGate(), -1, false},
    // The forms of gated bars carry their bar's gate wherever they are opened from.
    {"SIKOPL takes the gate of Kontni plan", gk::domain::formGate("SIKOPL"), 1, false},
    {"SIKOPL is open to 2", gk::domain::formGate("sikopl"), 2, true},
    {"SIPART takes the gate of Poslovni partnerji", gk::domain::formGate("SIPART"), 1, false},
    {"a form no bar gates is open", gk::domain::formGate("SIARTI"), 1, true},
    {"deleting takes 3", gk::domain::deleteButtonGate(), 3, true},
    {"deleting is not for 2", gk::domain::deleteButtonGate(), 2, false},
    {"deleting is not for 4", gk::domain::deleteButtonGate(), 4, false},
    {"deleting is not for 5", gk::domain::deleteButtonGate(), 5, false},
    {"the command window is for 5", gk::domain::commandWindowGate(), 5, true},
    {"the command window is not for 4", gk::domain::commandWindowGate(), 4, false},
};

} // namespace

TEST(AccessLevels, Gates)
{
    // EXPECT rather than ASSERT lets the remaining rows run after one fails.
    for (const Case& c : cases)
        EXPECT_EQ(c.gate.admits(c.level), c.admitted) << c.what;
}
