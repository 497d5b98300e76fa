/*
 * Checks that sortKey() turns names into keys whose plain comparison gives Slovenian alphabetical
 * order, and that sortKeyPrefix() gives the beginning shared by the keys of all texts with that
 * prefix. SlovenianOrder holds the expected order; the other tests fix what a key ignores, what it
 * must tell apart and two keys letter for letter.
 */
#include "engine/SortKey.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>

using namespace gk::engine;

namespace {

// Names in the order a Slovenian reader looks for them.
const QStringList SlovenianOrder{
    QStringLiteral(" VODILNI PRESLEDEK"),
    QStringLiteral("1A SERVIS"),
    QStringLiteral("AB"),
    QStringLiteral("AB C"),
    QStringLiteral("ABC"),
    QStringLiteral("CELJE"),
    QStringLiteral("CVET"),
    QStringLiteral("CVETKA"),
    QStringLiteral("čaj"),
    QStringLiteral("Čaj"),
    QStringLiteral("ČEBELARSTVO"),
    QStringLiteral("ĆEVAPI"),
    QStringLiteral("DOM"),
    QStringLiteral("DŽEM"),
    QStringLiteral("ĐURO"),
    QStringLiteral("e"),
    QStringLiteral("E"),
    QStringLiteral("é"),
    QStringLiteral("É"),
    QStringLiteral("ÉLAN"),
    QStringLiteral("ELEKTRO"),
    QStringLiteral("SONČEK"),
    QStringLiteral("SZ"),
    QStringLiteral("ŠOLA"),
    QStringLiteral("TONE"),
    QStringLiteral("ZEBRA"),
    QStringLiteral("ZZZ"),
    QStringLiteral("ŽABA"),
    QStringLiteral("ŽELEZAR"),
    QStringLiteral("ΩMEGA"), // another alphabet follows ž
};

} // namespace

TEST(SortKey, namesSortInSlovenianAlphabeticalOrder)
{
    QStringList shuffled = SlovenianOrder;
    std::reverse(shuffled.begin(), shuffled.end());
    // Apart from the one pair the rotation splits, neighbours now stand in reverse. The stable
    // sort leaves equal keys as they stand, so two names wrongly sharing a key come out in the
    // wrong order.
    std::rotate(shuffled.begin(), shuffled.begin() + 7, shuffled.end());
    std::stable_sort(shuffled.begin(), shuffled.end(),
                     [](const QString& a, const QString& b) { return sortKey(a) < sortKey(b); });
    EXPECT_EQ(shuffled, SlovenianOrder);
    // Neighbours must differ strictly, and as Latin-1 bytes too, the form in which a key must
    // still sort right.
    for (qsizetype i = 1; i < SlovenianOrder.size(); ++i)
        EXPECT_LT(sortKey(SlovenianOrder[i - 1]).toLatin1(), sortKey(SlovenianOrder[i]).toLatin1())
            << SlovenianOrder[i - 1].toStdString() << " < " << SlovenianOrder[i].toStdString();
}

TEST(SortKey, paddingAndTheFormOfTheLettersDoNotCount)
{
    EXPECT_EQ(sortKey(QStringLiteral("SONČEK      ")), sortKey(QStringLiteral("SONČEK")));
    // Č typed as one character or as C with a combining caron.
    EXPECT_EQ(sortKey(QStringLiteral("ČEBELA")), sortKey(QStringLiteral("C\u030CEBELA")));
    // The caron makes another letter, not a variant of C, so it must change the key.
    EXPECT_NE(sortKey(QStringLiteral("CEBELA")), sortKey(QStringLiteral("ČEBELA")));
}

struct PrefixCase {
    const char* prefix;
    const char* text;
    bool begins;
};

TEST(SortKey, aPrefixKeyBeginsTheKeyOfEveryTextThatBeginsWithIt)
{
    // Case and accents do not count in a prefix, as "el" begins "ÉLAN", but a caron does. A
    // trailing blank counts here, unlike in sortKey(): "AB " begins "AB C" and not "ABC".
    const PrefixCase cases[] = {
        {"Č", "ČEBELARSTVO", true},  {"č", "ČEBELARSTVO", true},  {"čEB", "ČEBELARSTVO", true},
        {"C", "ČEBELARSTVO", false}, {"Č", "CVET", false},        {"el", "ÉLAN", true},
        {"š", "SONČEK", false},      {"s", "ŠOLA", false},        {"AB ", "AB C", true},
        {"AB ", "ABC", false},       {"", "ŽABA", true},          {"ŽABA", "ŽAB", false},
    };
    for (const PrefixCase& c : cases)
        EXPECT_EQ(sortKey(QString::fromUtf8(c.text)).startsWith(sortKeyPrefix(QString::fromUtf8(c.prefix))), c.begins)
            << c.prefix << " / " << c.text;
}

// Keys are stored in the files: the mapping must not drift, or stored orders go wrong.
TEST(SortKey, theKeyOfANameStaysAsStored)
{
    EXPECT_EQ(sortKey(QStringLiteral("Čaj 2")), QStringLiteral("DAM\"2!!b"));
    EXPECT_EQ(sortKey(QStringLiteral("žé")), QStringLiteral("_H!01!"));
}
