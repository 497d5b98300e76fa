#include "DemoSession.h"
#include "PostingInput.h"
#include "UserInput.h"
#include "app/posting/PostingTools.h"
#include "app/posting/Prom.h"
#include "engine/Cursor.h"
#include "engine/Value.h"
#include "engine/Workspace.h"

#include <QFile>
#include <QLabel>
#include <QMdiSubWindow>
#include <QtTest>

using namespace gk;
using engine::Decimal;

namespace {

struct Demo : test::PromSession {
    // The totals in PROM's row and the sums of the stored lines, as another workstation reads them.
    struct Stored {
        Decimal salddebet, saldkredit, debet, kredit;
    };
    Stored stored()
    {
        auto ws = app::ledgerWorkspace(*window, "other");
        engine::Cursor prom(*ws, "GK", "PROM");
        engine::Cursor lines(*ws, "GK", "PROMGK");
        prom.first();
        return {prom.number("salddebet"), prom.number("saldkredit"), lines.sum("debet"), lines.sum("kredit")};
    }
    // SQLite's file change counter of the ledger: it moves with every transaction that writes.
    quint32 ledgerWrites()
    {
        QFile f(session.gkPath);
        if (!f.open(QIODevice::ReadOnly) || !f.seek(24))
            return 0;
        const QByteArray b = f.read(4);
        return quint32(quint8(b[0])) << 24 | quint32(quint8(b[1])) << 16 | quint32(quint8(b[2])) << 8 | quint8(b[3]);
    }
};

} // namespace

class PromTotalsTest : public QObject {
    Q_OBJECT
private slots:
    // Each accepted line counts in "Promet Skupaj" at once; PROM's stored totals wait for the
    // save. A program that ends without saving (the window destroyed, nothing asked) leaves
    // the stored totals equal to the stored lines.
    void acceptedLinesShowAtOnceAndAnUnsavedEndStoresNoTotal()
    {
        Demo d;
        test::startDocument(*d.window, *d.form, "7", "2024-03-05", "03");
        QCOMPARE(d.form->turnoverDebit()->text(), QString("12.450,00"));
        test::addLine(*d.form, {"1000", "100", {}, {}, {}});
        QCOMPARE(d.form->turnoverDebit()->text(), QString("12.550,00"));
        QCOMPARE(d.form->turnoverCredit()->text(), QString("12.450,00"));
        test::addLine(*d.form, {"9000", {}, "250", {}, {}});
        QCOMPARE(d.form->turnoverCredit()->text(), QString("12.700,00"));
        delete d.form->parentWidget(); // as a crash would end it
        const Demo::Stored s = d.stored();
        QCOMPARE(s.salddebet, s.debet);
        QCOMPARE(s.saldkredit, s.kredit);
        QCOMPARE(s.salddebet, Decimal(1245000, 2));
    }

    // A stored line deleted in the form comes off the totals on screen at once, and off the
    // stored totals with the save that removes it.
    void savedDeletionTakesTheLinesOffTheTotals()
    {
        Demo d;
        test::clickToolbar(*d.window, app::NavButton::New);
        test::clickToolbar(*d.window, app::NavButton::Undo);
        test::clickToolbar(*d.window, app::NavButton::First);
        // Document 1: 7,500.00 on both sides, two lines.
        for (int i = 0; i < 2; ++i) {
            d.prompter.answers.enqueue(true);
            test::clickToolbar(*d.window, app::NavButton::Delete);
        }
        QCOMPARE(d.form->turnoverDebit()->text(), QString("4.950,00"));
        QCOMPARE(d.stored().salddebet, Decimal(1245000, 2));
        test::startDocument(*d.window, *d.form, "1", "2024-03-05", "03");
        d.prompter.shown.clear();
        test::clickToolbar(*d.window, app::NavButton::Save);
        QCOMPARE(d.prompter.texts().join("|"), QString());
        const Demo::Stored s = d.stored();
        QCOMPARE(s.debet, Decimal(495000, 2));
        QCOMPARE(s.salddebet, s.debet);
        QCOMPARE(s.saldkredit, s.kredit);
        QCOMPARE(d.form->turnoverCredit()->text(), QString("4.950,00"));
    }

    // Moving between documents, by the toolbar or by typing a number, writes nothing: the
    // document on screen is the form's own, and the one to open on is remembered on save.
    void navigationWritesNothing()
    {
        Demo d;
        {
            auto ws = app::ledgerWorkspace(*d.window, "more");
            ws->atomically([&] {
                engine::Cursor lines(*ws, "GK", "PROMGK");
                for (int n = 1; n <= 100; ++n)
                    for (const bool debit : {true, false}) {
                        lines.append();
                        lines.setValue("zap_st", engine::Value::integer(lines.recordCount() + 1));
                        lines.setValue("sif_nal", engine::Value(QStringLiteral("A%1").arg(n, 3, 10, QChar(u'0'))));
                        lines.setValue("datum_nal", engine::Value(QDate(2024, 3, 5)));
                        lines.setValue(debit ? "debet" : "kredit", engine::Value(Decimal(n * 100, 2)));
                        lines.setValue("sif_kon", engine::Value(debit ? "1000" : "9000"));
                        lines.setValue("sif_ob", engine::Value("03"));
                    }
                return true;
            });
        }
        const quint32 before = d.ledgerWrites();
        QVERIFY(before > 0);
        test::clickToolbar(*d.window, app::NavButton::First);
        for (int i = 0; i < 100; ++i)
            test::clickToolbar(*d.window, app::NavButton::Next);
        QCOMPARE(d.form->documentField()->text(), QString("A096"));
        for (int i = 0; i < 3; ++i)
            test::clickToolbar(*d.window, app::NavButton::Previous);
        test::clickToolbar(*d.window, app::NavButton::Last);
        QCOMPARE(d.form->documentField()->text(), QString("A100"));
        test::typeAndTab(d.form->documentField(), "a050");
        QCOMPARE(d.form->documentDebit()->text(), QString("50,00"));
        QCOMPARE(d.ledgerWrites(), before);
        QVERIFY(!QFile::exists(d.session.gkPath + "-journal"));
    }

    // A document's totals as the steps show it: a short one added up from its grid, a long one
    // (more lines than the grid's first page) from the stored lines.
    void documentTotalsOfShortAndLongDocumentsFollowTheSteps()
    {
        Demo d;
        {
            auto ws = app::ledgerWorkspace(*d.window, "more");
            ws->atomically([&] {
                engine::Cursor lines(*ws, "GK", "PROMGK");
                const auto add = [&](const QString& document, const QString& field, std::int64_t cents) {
                    lines.append();
                    lines.setValue("zap_st", engine::Value::integer(lines.recordCount() + 1));
                    lines.setValue("sif_nal", engine::Value(document));
                    lines.setValue("datum_nal", engine::Value(QDate(2024, 3, 5)));
                    lines.setValue(field, engine::Value(Decimal(cents, 2)));
                    lines.setValue("sif_kon", engine::Value("1000"));
                    lines.setValue("sif_ob", engine::Value("03"));
                };
                add("B1", "debet", 100);
                add("B1", "debet", 250);
                add("B1", "kredit", 350);
                for (int i = 1; i <= 150; ++i)
                    add("B2", i % 3 ? "debet" : "kredit", i);
                add("B3", "kredit", 12345);
                return true;
            });
        }
        // B2: debits 1..150 but every third, credits every third (3, 6, ... 150).
        const QString longDebit = QStringLiteral("75,00"), longCredit = QStringLiteral("38,25");
        // Each step as the user sees it: the document and its two totals.
        const struct {
            app::NavButton button;
            const char* document;
            QString debit, credit;
        } steps[] = {{app::NavButton::Last, "B3", "0,00", "123,45"},
                     {app::NavButton::Previous, "B2", longDebit, longCredit},
                     {app::NavButton::Previous, "B1", "3,50", "3,50"},
                     {app::NavButton::Next, "B2", longDebit, longCredit},
                     {app::NavButton::Next, "B3", "0,00", "123,45"}};
        for (const auto& step : steps) {
            test::clickToolbar(*d.window, step.button);
            QCOMPARE(d.form->documentField()->text(), QString(step.document));
            QCOMPARE(d.form->documentDebit()->text(), step.debit);
            QCOMPARE(d.form->documentCredit()->text(), step.credit);
        }
    }
};

GK_FORM_TEST_MAIN(PromTotalsTest)
#include "PromTotals_test.moc"
