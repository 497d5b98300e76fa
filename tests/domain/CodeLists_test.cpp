/*
 * Checks the rules behind the code lists: required fields, new period codes, partner codes and
 * payer data, selection marks, and user levels and passwords. Rules that work on rows run against
 * one table built from the real structure in a temporary database, while the others are called
 * with plain values. Most cases sit in tables that a loop walks through, each with its input and
 * the expected message or code, where an empty message means accepted.
 */
#include "domain/codelists/CodeListRules.h"
#include "domain/codelists/PartnerRules.h"
#include "domain/codelists/UserRules.h"
#include "domain/common/Records.h"
#include "domain/users/Password.h"
#include "engine/Cursor.h"
#include "engine/Error.h"
#include "engine/Workspace.h"
#include "schema/Tables.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QHash>
#include <QTemporaryDir>

using namespace gk;

namespace {

// One table of a real structure in a database of its own.
struct OneTable {
    // Declared before the workspace so that it is destroyed after it, once the database is no
    // longer attached.
    QTemporaryDir dir;
    engine::Workspace ws;
    OneTable(schema::Database db, const QString& table)
    {
        // The database does not exist yet, so the mode that creates it is needed before the table
        // can be made.
        ws.attach(QDir(dir.path()).filePath("DB.db"), "DB", engine::OpenMode::Create);
        engine::createTable(ws.connection(), "DB", schema::tableOf(db, table));
    }
};

// Appends rows with these codes; a code starting with '-' is stored and then marked deleted.
void appendCodes(engine::Cursor& c, const char* field, const QStringList& codes)
{
    for (const QString& code : codes) {
        const bool deleted = code.startsWith(u'-');
        // The row must be appended first, because the deletion acts on the row the cursor stands
        // on. For "-03" the code 03 is stored and then marked deleted.
        domain::appendRecord(c, {{field, deleted ? code.mid(1) : code}});
        if (deleted)
            c.deleteRow();
    }
}

} // namespace

// ---------------------------------------------------------------- required fields

struct RequiredCase {
    const char* form;
    QHash<QString, QString> row; // fields not named are blank
    const char* text;            // empty: nothing missing
    // The field the refusal must name along with its text.
    const char* field;
};

TEST(CodeListRules, RequiredFieldsInTheOrderEachFormAsks)
{
    // For SIPART the order shows when both fields are blank: the partner code is reported and the
    // currency is not. A value of blanks alone counts as missing, while "ADM " with a trailing
    // blank is accepted.
    const RequiredCase cases[] = {
        {"SIUPOR", {}, "Šifra uporabnika je obvezen podatek", "sif_up"},
        {"SIUPOR", {{"sif_up", "ADM "}}, "", ""},
        {"SISIKOPL", {{"sif_sikon", "   "}}, "Šifra Konta je obvezen podatek", "sif_sikon"},
        {"SIPART", {}, "Šifra je obvezna", "sif_pp"},
        {"SIPART", {{"sif_va", "30"}}, "Šifra je obvezna", "sif_pp"},
        {"SIPART", {{"sif_pp", "12"}, {"sif_va", "    "}}, "Šifra valute je obvezna", "sif_va"},
        {"SIPART", {{"sif_pp", "12"}, {"sif_va", "30"}}, "", ""},
        {"SISTM", {}, "Šifra je obvezna", "sif_sm"},
        {"sivalu", {}, "Šifra je obvezna", "sif_va"},
        {"SIOBDO", {{"naz_ob", "JANUAR"}}, "Šifra je obvezna", "sif_ob"},
    };
    for (const RequiredCase& c : cases) {
        // A field the case does not name comes back from the hash as an empty string and so reads
        // as blank.
        const auto refusal = domain::missingRequired(domain::requiredFields(c.form), [&c](const QString& field) {
            return engine::Value(c.row.value(field));
        });
        const std::string what = std::string(c.form) + " with " + std::to_string(c.row.size()) + " fields";
        if (!*c.text) {
            EXPECT_FALSE(refusal) << what;
            continue;
        }
        // Stops the test before the refusal is read, as it holds nothing when the form was
        // accepted.
        ASSERT_TRUE(refusal) << what;
        EXPECT_EQ(refusal->text.toStdString(), c.text) << what;
        EXPECT_EQ(refusal->field.toStdString(), c.field) << what;
    }
}

// ---------------------------------------------------------------- periods

struct PeriodCase {
    const char* code;
    bool refused;
};

TEST(CodeListRules, NewPeriodRefusedByCountingStoredPeriods)
{
    OneTable t(schema::Database::Gk, "OBDO");
    engine::Cursor obdo(t.ws, "DB", "OBDO");
    // 01 and 1 are two separate codes; the rule compares text, not numbers.
    appendCodes(obdo, "sif_ob", {"01", "02", "-03", "1"});
    // Trailing blanks do not matter, so "1 " is refused like "1". The code must match as a whole:
    // "0" is free although 01 and 02 begin with it.
    const PeriodCase cases[] = {
        {"01", true},  {"02", true},
        {"03", false}, // only a row marked deleted holds it
        {"1", true},   {"1 ", true}, {"04", false}, {"0", false},
    };
    // One cursor serves all the cases, so a condition left on it by one call would falsify the
    // next. At the end it must see 01, 02 and 1 again.
    engine::Cursor counting(t.ws, "DB", "OBDO");
    for (const PeriodCase& c : cases) {
        const auto refusal = domain::newPeriodRefusal(counting, c.code);
        EXPECT_EQ(refusal.has_value(), c.refused) << c.code;
        if (refusal) {
            EXPECT_EQ(refusal->text.toStdString(), "Šifra že obstaja");
            EXPECT_EQ(refusal->field.toStdString(), "sif_ob");
        }
    }
    // The counting cursor sees every period again afterwards (the deleted one stays hidden).
    EXPECT_EQ(counting.count(), 3);
}

// ---------------------------------------------------------------- partners

struct NextCodeCase {
    QStringList codes;
    const char* next;
};

TEST(PartnerRules, NextFreeCodeFromTheLeadingDigits)
{
    // The result is the highest leading number plus one: 12A counts as 12 and gives 13, and 007
    // gives 8 without its zeros. Leading blanks are skipped. Ten nines step to eleven digits,
    // which a 32-bit number could not hold.
    const NextCodeCase cases[] = {
        {{}, "1"},
        {{"1", "7", "12A"}, "13"},
        {{"ABC", "X9"}, "1"}, // no leading digits count as 0
        {{"007", "5"}, "8"},
        {{"  12", "3"}, "13"},
        {{"99", "100       "}, "101"},
        {{"9999999999"}, "10000000000"},
    };
    for (const NextCodeCase& c : cases)
        EXPECT_EQ(domain::nextFreeCode(c.codes).toStdString(), c.next) << c.codes.join(u',').toStdString();
}

TEST(PartnerRules, NextFreePartnerCodeLeavesDeletedPartnersOutButNotTheirCodes)
{
    // The highest number is taken from partners not deleted, and then codes that are still held
    // are stepped over. The deleted 50 does not raise 12, so 13 follows. With 1 live and 2
    // deleted, 2 is taken and 3 is proposed. With 1, 2 and 4 deleted, counting starts at 1 and
    // stops at the gap, 3.
    const NextCodeCase cases[] = {
        {{}, "1"},
        {{"1", "-50", "7", "12A"}, "13"},
        // A deleted partner still holds its code until packing: the next one is proposed.
        {{"1", "-2"}, "3"},
        {{"-1", "-2", "-4"}, "3"},
    };
    for (const NextCodeCase& c : cases) {
        // A new table for each case, so codes from one do not push up the next.
        OneTable t(schema::Database::Sifranti, "PART");
        engine::Cursor part(t.ws, "DB", "PART");
        appendCodes(part, "sif_pp", c.codes);
        EXPECT_EQ(domain::nextFreePartnerCode(part).toStdString(), c.next) << c.codes.join(u',').toStdString();
    }
}

TEST(PartnerRules, KopirajOverwritesThePayer)
{
    OneTable t(schema::Database::Sifranti, "PART");
    engine::Cursor part(t.ws, "DB", "PART");
    // The payer fields start with other values, and naz2_pp is blank against a filled naz2_pl_pp.
    // A copy that skipped blanks would leave the old second line in place.
    domain::appendRecord(part, {{"sif_pp", "1"},
                                {"naz_pp", "ALPINA"},
                                {"naz1_pp", "TRGOVINA"},
                                {"naz2_pp", ""},
                                {"nas_pp", "Gorenjska 5"},
                                {"posta_pp", engine::Value::integer(4000)},
                                {"kraj_pp", "Kranj"},
                                {"naz_pl_pp", "STARI PLAČNIK"},
                                {"naz2_pl_pp", "DRUGA VRSTA"},
                                {"nas_pl_pp", "Stara 1"},
                                {"posta_pl_pp", engine::Value::integer(1000)},
                                {"kraj_pl_pp", "Ljubljana"}});
    domain::copyPartnerToPayer(part);
    // Rereads the row before the checks, so they look at what was stored.
    part.refresh();
    EXPECT_EQ(part.text("naz_pl_pp").trimmed().toStdString(), "ALPINA");
    EXPECT_EQ(part.text("naz1_pl_pp").trimmed().toStdString(), "TRGOVINA");
    EXPECT_EQ(part.text("naz2_pl_pp").trimmed().toStdString(), ""); // blank overwrites too
    EXPECT_EQ(part.text("nas_pl_pp").trimmed().toStdString(), "Gorenjska 5");
    EXPECT_EQ(part.number("posta_pl_pp").toString().toStdString(), "4000");
    EXPECT_EQ(part.text("kraj_pl_pp").trimmed().toStdString(), "Kranj");
}

TEST(PartnerRules, ReversingTheMarksTwiceRestoresThem)
{
    OneTable t(schema::Database::Sifranti, "PART");
    engine::Cursor part(t.ws, "DB", "PART");
    const QList<bool> marks{true, false, false, true};
    for (int i = 0; i < marks.size(); ++i)
        domain::appendRecord(part, {{"sif_pp", QString::number(i + 1)}, {"izbira_pp", marks[i]}});
    // Reads through a cursor of its own, so the marks must have reached the table and not just the
    // cursor that reversed them.
    const auto stored = [&t] {
        engine::Cursor other(t.ws, "DB", "PART");
        QList<bool> m;
        for (bool on = other.first(); on; on = other.next())
            m << other.flag("izbira_pp");
        return m;
    };
    domain::reverseSelectionMarks(part);
    EXPECT_EQ(stored(), (QList<bool>{false, true, true, false}));
    domain::reverseSelectionMarks(part);
    EXPECT_EQ(stored(), marks);
}

TEST(PartnerRules, MarksAreNeverReversedIntoABuffer)
{
    OneTable t(schema::Database::Sifranti, "PART");
    engine::Cursor part(t.ws, "DB", "PART");
    part.setBuffering(engine::Buffering::Row);
    // The table is empty, so the refusal comes from the buffering mode itself and not from a row.
    EXPECT_THROW(domain::reverseSelectionMarks(part), engine::EngineError);
}

// ---------------------------------------------------------------- users

TEST(UserRules, OnlyANewPasswordIsHashedAndAnEmptyOneKeepsTheStoredHash)
{
    const QString stored = domain::hashPassword("STARO");
    EXPECT_EQ(domain::passwordToStore("", stored), stored);
    // Blanks alone count as no password typed.
    EXPECT_EQ(domain::passwordToStore("   ", stored), stored);
    // Typed in small letters and verified below in capitals: the case of a password makes no
    // difference.
    const QString fresh = domain::passwordToStore("novo", stored);
    EXPECT_NE(fresh, stored);
    EXPECT_FALSE(fresh.contains("NOVO", Qt::CaseInsensitive));
    EXPECT_TRUE(domain::verifyPassword("NOVO", fresh));
    EXPECT_FALSE(domain::verifyPassword("STARO", fresh));
}

TEST(UserRules, AUserNeedsALevelAndAPassword)
{
    // Levels 1 to 5 are accepted, so 0 and 6 mark the two edges. A password is present when either
    // the typed or the stored one is filled; "hash" merely stands for a value that is not empty.
    struct Case {
        const char* what;
        int level;
        const char* typed;
        const char* stored;
        const char* message; // empty: accepted
    } cases[] = {
        {"no level", 0, "GESLO", "", "Stopnja priviligiranosti je obvezen podatek"},
        {"a level past 5", 6, "GESLO", "hash", "Stopnja priviligiranosti je obvezen podatek"},
        {"a new user without a password", 3, "", "", "Geslo uporabnika je obvezen podatek"},
        {"blanks are no password", 3, "   ", "", "Geslo uporabnika je obvezen podatek"},
        {"a new user with a password", 1, "GESLO", "", ""},
        {"an edit keeping the stored one", 5, "", "hash", ""},
        {"a stored 4 is a level", 4, "", "hash", ""},
    };
    for (const Case& c : cases) {
        const auto refusal = domain::checkUser(c.level, c.typed, c.stored);
        if (!*c.message) {
            EXPECT_FALSE(refusal) << c.what;
            continue;
        }
        ASSERT_TRUE(refusal) << c.what;
        EXPECT_EQ(refusal->text.toStdString(), c.message) << c.what;
        // The first letter of the message tells which field is expected: S for the level,
        // otherwise the password.
        EXPECT_EQ(refusal->field.toStdString(), *c.message == 'S' ? "sto_up" : "ges_up") << c.what;
    }
}
