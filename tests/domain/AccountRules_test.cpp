/*
 * Checks that an account entry is refused when its code or its synthetic account is empty or only
 * blanks, and accepted when both are given. Each table row goes through checkAccount, and the
 * refusal must carry the right text and name the field at fault, the code coming first when both
 * are missing.
 */
#include "domain/codelists/AccountRules.h"

#include <gtest/gtest.h>

using gk::domain::AccountEntry;

namespace {

struct Case {
    const char* what;
    AccountEntry account;
    const char* text;  // empty: accepted
    const char* field;
};

const Case cases[] = {
    {"nothing filled: the code is asked first", {"", ""}, "Šifra Konta je obvezen podatek", "sif_kon"},
    {"a code of blanks is no code", {"          ", "120"}, "Šifra Konta je obvezen podatek", "sif_kon"},
    {"no synthetic account", {"1200", ""}, "Šifra Sintetičnega konta je obvezen podatek", "sif_skon"},
    {"a synthetic account of blanks", {"1200", "   "}, "Šifra Sintetičnega konta je obvezen podatek", "sif_skon"},
    {"both given", {"1200", "120"}, "", ""},
};

} // namespace

TEST(AccountRules, RequiredFieldsInOrder)
{
    for (const Case& c : cases) {
        const auto refusal = gk::domain::checkAccount(c.account);
        if (!*c.text) {
            EXPECT_FALSE(refusal.has_value()) << c.what;
            continue;
        }
        // Stops here when there is no refusal, as the lines below read through it.
        ASSERT_TRUE(refusal.has_value()) << c.what;
        EXPECT_EQ(refusal->text.toStdString(), c.text) << c.what;
        EXPECT_EQ(refusal->field.toStdString(), c.field) << c.what;
    }
}
