/*
 * Checks the functions that turn typed text into dates and numbers, and those that format values
 * for display, without opening a form. Data tables pair each typed text with either the value
 * expected or a refusal, and the test of the same name runs once for each row. Further tests
 * format a value and read it back, so that what a field shows can be entered again unchanged.
 */
#include "UserInput.h"
#include "app/framework/DisplayFormat.h"
#include "app/framework/EntryParse.h"

#include <QtTest>

using namespace gk;
using engine::Decimal;

// How typed dates and numbers read under the Slovenian locale.
class EntryParseTest : public QObject {
    Q_OBJECT
private slots:
    void dates_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("expected"); // invalid with `refused` false: the empty date
        QTest::addColumn<bool>("refused");
        // Accepted rows leave out the last argument; refused rows give an invalid date and true.
        const auto row = [](const char* name, const char* typed, QDate date, bool refused = false) {
            QTest::newRow(name) << QString::fromUtf8(typed) << date << refused;
        };
        row("short format", "31.03.2024", QDate(2024, 3, 31));
        row("as shown", "31. 03. 2024", QDate(2024, 3, 31));
        row("one-digit month", "31.3.2024", QDate(2024, 3, 31));
        row("two-digit year", "31.3.24", QDate(2024, 3, 31));
        // Together with the row above this pins both centuries: 24 reads as 2024 and 98 as 1998.
        row("two-digit year of the last century", "31.3.98", QDate(1998, 3, 31));
        // The missing year comes from the reference day that dates() passes in, 15 June 2026,
        // hence 2026.
        row("no year", "31.3.", QDate(2026, 3, 31));
        row("no year, no closing point", "5.3", QDate(2026, 3, 5));
        row("first of january", "1.1.2024", QDate(2024, 1, 1));
        row("leap day", "29.2.2024", QDate(2024, 2, 29));
        row("iso", "2026-04-14", QDate(2026, 4, 14));
        row("surrounding blanks", "  14.4.2026 ", QDate(2026, 4, 14));
        // Blank input is no error: the reading is ok and its date is the invalid QDate, so callers
        // cannot take an invalid date alone as a refusal.
        row("empty", "", QDate());
        row("blank", "   ", QDate());
        row("no leap day", "29.2.2023", QDate(), true);
        row("day 32", "32.1.2024", QDate(), true);
        row("april 31", "31.4.", QDate(), true);
        row("month 13", "1.13.2024", QDate(), true);
        row("letters", "abc", QDate(), true);
        // A day and a month are the least that is accepted: "5.3" passes above, a lone "31" does
        // not.
        row("day only", "31", QDate(), true);
        row("three-digit year", "1.1.202", QDate(), true);
        row("letters in it", "1.1a.2024", QDate(), true);
        row("four parts", "1.1.2024.5", QDate(), true);
    }

    void dates()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, expected);
        QFETCH(bool, refused);
        // A fixed reference day keeps the rows without a year valid whenever the test runs.
        const app::DateReading r = app::readDate(typed, QLocale(), QDate(2026, 6, 15));
        QCOMPARE(r.ok(), !refused);
        QCOMPARE(r.date, expected);
        if (refused) {
            // The message has to quote the entry without its surrounding blanks and show the
            // reference day as an example of the expected format.
            QVERIFY2(r.refusal.contains(typed.trimmed()), qPrintable(r.refusal));
            QVERIFY2(r.refusal.contains(app::formatDate(QDate(2026, 6, 15))), qPrintable(r.refusal));
        }
    }

    void datesShowAsTheLocaleWritesThemInColumns_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("shown");
        QTest::newRow("Slovenian") << QLocale(QLocale::Slovenian, QLocale::Slovenia) << "01.03.2024";
        QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << "01.03.2024";
        // Month first: read in day-first order, 03/01/2024 would become 3 January, so reading it
        // back as 1 March shows that the locale's order is used.
        QTest::newRow("American") << QLocale(QLocale::English, QLocale::UnitedStates) << "03/01/2024";
    }
    void datesShowAsTheLocaleWritesThemInColumns()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, shown);
        QCOMPARE(app::formatDate(QDate(2024, 3, 1), locale), shown);
        QCOMPARE(app::readDate(shown, locale, QDate(2026, 6, 15)).date, QDate(2024, 3, 1));
    }

    void shownDateReadsBack()
    {
        for (const QDate& d : {QDate(2024, 3, 31), QDate(1999, 12, 1), QDate(2031, 1, 9)}) {
            const QString shown = app::formatDate(d);
            // The year must be shown with all four digits, otherwise reading it back would have to
            // guess the century.
            QVERIFY2(shown.contains(QString::number(d.year())), qPrintable(shown));
            QCOMPARE(app::readDate(shown).date, d);
        }
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("integerDigits");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("negative");
        QTest::addColumn<qint64>("units"); // in 10^-decimals
        QTest::addColumn<QString>("refusal"); // a part of the refusal; empty: accepted
        // Money rows share one set of limits: 12 digits before the comma, 2 after it, negative
        // allowed. For example, 123456 units with 2 decimals stand for 1234,56.
        const auto amount = [](const char* name, const char* typed, qint64 units, const char* refusal = "") {
            QTest::newRow(name) << QString::fromUtf8(typed) << 12 << 2 << true << units << QString::fromUtf8(refusal);
        };
        amount("groups and decimals", "1.234,56", 123456);
        amount("no groups", "1234,56", 123456);
        amount("millions", "1.234.567,89", 123456789);
        amount("whole", "100", 10000);
        amount("one decimal", "12,5", 1250);
        amount("negative", "-5", -500);
        amount("negative with groups", "-1.234,50", -123450);
        // U+2212 is a different character from the hyphen on the keyboard; both must be read as a
        // minus.
        amount("the locale's minus", "\u22125,25", -525);
        amount("empty is zero", "", 0);
        // The largest amount the limits allow: twelve nines and two decimals make 99999999999999
        // units, too many for 32 bits, hence qint64.
        amount("twelve digits", "999.999.999.999,99", 99999999999999);
        amount("leading zeros", "000.123,00", 12300);
        amount("thirteen digits", "1234567890123", 0, "Znesek je prevelik: največ 12 mest pred decimalno vejico.");
        amount("thirteen digits in groups", "1.234.567.890.123,00", 0, "Znesek je prevelik");
        // The comma is the decimal mark, so this is 1 with three decimals and not 1234; it is
        // refused, not rounded.
        amount("three decimals", "1,234", 0, "preveč decimalnih mest: največ 2");
        amount("letters", "abc", 0, "ni številka");
        // The point only separates groups of three, so 56 after it is no valid group. Dropping the
        // point instead would turn 1234.56 into 123456.
        amount("point as the decimal mark", "1234.56", 0, "ni številka");
        amount("group of two", "1.23,00", 0, "ni številka");
        amount("two decimal marks", "1,2,3", 0, "ni številka");
        amount("sign only", "-", 0, "ni številka");
        // Whole-day rows set their own limits: three digits, no decimals, no negative.
        QTest::newRow("days") << "30" << 3 << 0 << false << qint64(30) << QString();
        QTest::newRow("no days") << "0" << 3 << 0 << false << qint64(0) << QString();
        QTest::newRow("999 days") << "999" << 3 << 0 << false << qint64(999) << QString();
        QTest::newRow("1000 days") << "1000" << 3 << 0 << false << qint64(0)
                                   << QStringLiteral("Število je preveliko: največ 3 mesta.");
        QTest::newRow("negative days") << "-1" << 3 << 0 << false << qint64(0)
                                       << QStringLiteral("Število ne sme biti negativno.");
        QTest::newRow("half a day") << "1,5" << 3 << 0 << false << qint64(0) << QStringLiteral("celo število");
    }

    void numbers()
    {
        QFETCH(QString, typed);
        QFETCH(int, integerDigits);
        QFETCH(int, decimals);
        QFETCH(bool, negative);
        QFETCH(qint64, units);
        QFETCH(QString, refusal);
        const app::NumberReading r = app::readNumber(typed, {integerDigits, decimals, negative});
        if (refusal.isEmpty()) {
            QVERIFY2(r.ok(), qPrintable(r.refusal));
            QCOMPARE(r.value, Decimal(units, decimals));
            // The scale is checked as well as the value: "100" has to come back as 10000 units
            // with two decimals.
            QCOMPARE(r.value.scale(), decimals);
        } else {
            QVERIFY(!r.ok());
            QVERIFY2(r.refusal.contains(refusal), qPrintable(r.refusal));
        }
    }

    void shownNumberReadsBack()
    {
        // The last value fills all twelve digits, so its group points must not count towards the
        // limit when it is read back.
        for (const Decimal& d : {Decimal(123456789, 2), Decimal(-123450, 2), Decimal(99999999999999, 2)}) {
            const QString shown = app::numberEntryText(d, 2);
            QCOMPARE(app::readNumber(shown, {12, 2, true}).value, d);
        }
        QCOMPARE(app::numberEntryText(Decimal(123456, 2), 2), QString("1.234,56"));
        // With no decimals asked for, the number is shown without group points, unlike the amount
        // above.
        QCOMPARE(app::numberEntryText(Decimal(12345, 0), 0), QString("12345"));
    }
};

GK_FORM_TEST_MAIN(EntryParseTest)
#include "EntryParse_test.moc"
