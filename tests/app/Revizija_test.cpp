/*
 * Drives the audit trail form by mouse and keyboard against a demo company with known changes in
 * it, and checks which entries reach its grid, its print preview and the trail opened from the
 * journal form. The setup writes two changes under two users and then opens the form under a
 * third, so the entries exist before the grid first reads them. Rows are compared as text joined
 * with '|', without the time column. Each test builds a session of its own, so none relies on the
 * edits or bounds of another.
 */
#include "DemoSession.h"
#include "ScriptedOutputs.h"
#include "app/audit/Revizija.h"
#include "app/posting/Prom.h"
#include "app/report/ReportPreview.h"
#include "app/shell/FormRegistry.h"
#include "engine/AuditTrail.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace gk;

namespace {

// The demo company after two colleagues worked on it: AB changed a line of document "3",
// CD marked a line of document "4" deleted, each in a workspace of their own.
struct Form : test::DemoSession {
    // Valid only while the form is open: the constructor sets WA_DeleteOnClose, so closing the
    // form deletes the object this points to.
    app::Revizija* f = nullptr;
    std::shared_ptr<test::ScriptedOutputs> outputs = std::make_shared<test::ScriptedOutputs>();

    Form() : test::DemoSession(4)
    {
        // The subquery picks the lowest _recno of the document, so a single line changes and AB
        // leaves one entry, the count the tests rely on. rtrim drops trailing blanks of the stored
        // number so that it matches '3'.
        work("AB", "UPDATE %1 SET \"tekst\" = 'POPRAVEK' WHERE rtrim(\"sif_nal\") = '3' AND \"_recno\" = "
                   "(SELECT min(\"_recno\") FROM %1 WHERE rtrim(\"sif_nal\") = '3')");
        work("CD", "UPDATE %1 SET \"_del\" = 1 WHERE rtrim(\"sif_nal\") = '4' AND \"_recno\" = "
                   "(SELECT min(\"_recno\") FROM %1 WHERE rtrim(\"sif_nal\") = '4')");
        // The last work() left CD as the actor, so the session's own user is set before the form
        // opens.
        engine::audit::setActor("ADM");
        f = new app::Revizija(*window);
        f->setAttribute(Qt::WA_DeleteOnClose);
        f->setOutputs(outputs);
        f->show();
        test::activate(f);
    }

    // Runs one edit as another user. The actor is set before the write because the entry carries
    // the user and station current at that moment. The SQL names the table as %1, and arg()
    // replaces each occurrence, so the update and its subquery work on the same table.
    void work(const QString& user, const QString& sql)
    {
        engine::audit::setActor(user, "POSTAJA-" + user);
        engine::Workspace ws("colleague");
        ws.attach(session.gkPath, "GK");
        ws.atomically([&] {
            ws.ensureWriting();
            ws.connection().exec(sql.arg(ws.connection().qualified("GK", "PROMGK")));
            return true;
        });
    }

    QStringList shownRows() const { return shownRowsOf(f); }
    // Starts at column 1 to leave out the time, which differs with each run. After split('|')
    // index 0 is the user, 1 the station, 2 the table, 4 the kind of change and 5 the document.
    // The form is a parameter so that a second trail form can be read too.
    static QStringList shownRowsOf(app::Revizija* form)
    {
        QStringList rows;
        const QAbstractItemModel* m = form->grid()->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 1; c < m->columnCount(); ++c)
                cells << m->index(r, c).data().toString();
            rows << cells.join(u'|');
        }
        return rows;
    }

    void prikazi() { test::clickButton(f->prikaziButton()); }
};

} // namespace

class RevizijaTest : public QObject {
    Q_OBJECT
private slots:
    void opensOnEveryEntryAndShowsWhoDidWhat()
    {
        Form t;
        const QStringList rows = t.shownRows();
        // The demo company's own lines came in before anyone logged in: no user.
        QVERIFY(rows.filter(QRegularExpression("^\\|.*\\|PROMGK\\|.*\\|dodan\\|")).size() > 0);
        // The user is the first part of a joined row, so the anchored pattern counts AB's entries
        // and not a mention of AB further along.
        const QStringList ab = rows.filter(QRegularExpression("^AB\\|"));
        QCOMPARE(ab.size(), 1);
        QVERIFY2(ab[0].startsWith("AB|POSTAJA-AB|PROMGK|"), qPrintable(ab[0]));
        QVERIFY2(ab[0].contains("|spremenjen|3|tekst: "), qPrintable(ab[0]));
        // The change reads as field, old value, arrow, new value. The old text belongs to the demo
        // data, so only the two ends are checked.
        QVERIFY2(ab[0].endsWith(" → POPRAVEK"), qPrintable(ab[0]));
        const QStringList cd = rows.filter(QRegularExpression("^CD\\|"));
        QCOMPARE(cd.size(), 1);
        QVERIFY2(cd[0].startsWith("CD|POSTAJA-CD|PROMGK|"), qPrintable(cd[0]));
        QVERIFY2(cd[0].contains("|označen za brisanje|4|"), qPrintable(cd[0]));
        // A password's hash never shows, only that there is one.
        const QStringList users = rows.filter("|UPOR|");
        QVERIFY(!users.isEmpty());
        QVERIFY2(users[0].contains("ges_up: *"), qPrintable(users[0]));
        // The time as the locale shows a date, with the time of day.
        const QString when = t.f->grid()->model()->index(0, 0).data().toString();
        QVERIFY2(when.startsWith(QDate::currentDate().toString("dd.MM.yyyy") + ' '), qPrintable(when));
    }

    // Bounds combine: document 4 alone leaves several entries, and user CD on top of it leaves
    // one.
    void theBoundsTypedNarrowTheEntries()
    {
        Form t;
        test::clickInto(t.f->documentBox());
        test::typeAndTab(t.f->documentBox(), "4");
        t.prikazi();
        // Checked first because the loop below would pass on an empty grid.
        QVERIFY(t.shownRows().size() > 1);
        for (const QString& row : t.shownRows())
            QVERIFY2(row.split('|').at(5) == "4", qPrintable(row));
        test::clickInto(t.f->userBox());
        test::typeAndTab(t.f->userBox(), "CD");
        t.prikazi();
        QCOMPARE(t.shownRows().size(), 1);
        QVERIFY(t.shownRows()[0].startsWith("CD|"));

        // The document bound has to go before AB is asked for: AB changed document 3, so 4 and AB
        // together would match nothing.
        test::clickInto(t.f->documentBox());
        t.f->documentBox()->selectAll();
        QTest::keyClick(t.f->documentBox(), Qt::Key_Backspace);
        test::clickInto(t.f->userBox());
        t.f->userBox()->selectAll();
        test::typeAndTab(t.f->userBox(), "AB");
        t.prikazi();
        QCOMPARE(t.shownRows().size(), 1);
        QVERIFY(t.shownRows()[0].startsWith("AB|"));

        // Yesterday's entries only: none.
        const QString yesterday = QDate::currentDate().addDays(-1).toString("dd.MM.yyyy");
        test::clickInto(t.f->toBox());
        test::typeAndTab(t.f->toBox(), yesterday);
        t.prikazi();
        QCOMPARE(t.shownRows(), QStringList());

        // AB changed no partner.
        test::clickInto(t.f->toBox());
        // With yesterday still in the box the grid would be empty anyway, and the table bound
        // would prove nothing.
        t.f->toBox()->selectAll();
        QTest::keyClick(t.f->toBox(), Qt::Key_Backspace);
        test::pressTab();
        test::clickInto(t.f->tableBox());
        test::chooseByKeys(t.f->tableBox(), "PART");
        QCOMPARE(t.f->tableBox()->currentText(), QString("PART"));
        t.prikazi();
        QCOMPARE(t.shownRows(), QStringList());
        // No dialog came up during the whole test: an empty result is just an empty grid, without
        // a message.
        QCOMPARE(t.prompter.kinds(), QStringList());
    }

    void aReversedRangeOfDaysIsRefusedOnItsEnd()
    {
        Form t;
        test::clickInto(t.f->fromBox());
        test::typeAndTab(t.f->fromBox(), "10.03.2026");
        test::clickInto(t.f->toBox());
        test::typeAndTab(t.f->toBox(), "09.03.2026");
        t.prikazi();
        QCOMPARE(t.prompter.texts(), QStringList{"Začetni datum je za končnim."});
        QCOMPARE(QApplication::focusWidget(), t.f->toBox());
        QVERIFY(t.shownRows().size() > 2); // the grid keeps what it showed
    }

    // The button for the grid is not pressed here, so the preview must take the bounds from the
    // boxes itself. Document 3 and user AB leave one entry, hence the count of 1 and no trace of
    // CD's deletion mark.
    void pregledPrintsTheEntriesNarrowed()
    {
        Form t;
        test::clickInto(t.f->documentBox());
        test::typeAndTab(t.f->documentBox(), "3");
        test::clickInto(t.f->userBox());
        test::typeAndTab(t.f->userBox(), "AB");
        test::clickButton(t.f->pregledButton());
        // Comes before the preview is looked for, so that a message shown in its place appears in
        // the failure text.
        QVERIFY2(t.prompter.texts().isEmpty(), qPrintable(t.prompter.texts().join('|')));
        const auto previews = t.window->workspace()->findChildren<app::reports::ReportPreview*>();
        QCOMPARE(previews.size(), 1);
        const QString page = previews.first()->currentPageText();
        QVERIFY2(page.contains("REVIZIJSKA SLED"), qPrintable(page));
        QVERIFY2(page.contains("spremenjen"), qPrintable(page));
        QVERIFY2(!page.contains("označen za brisanje"), qPrintable(page));
        QVERIFY2(page.contains("Število vnosov: 1"), qPrintable(page));
    }

    void sledOnTheJournalFormShowsTheCurrentDocumentsHistory()
    {
        Form t;
        auto* prom = new app::Prom(*t.window);
        prom->open();
        test::clickToolbar(*t.window, app::NavButton::Next);
        test::clickToolbar(*t.window, app::NavButton::Next);
        const QString document = prom->workingRecord().text("sif_nal").trimmed();
        QCOMPARE(document, QString("3"));
        QVERIFY(prom->sledButton()->isVisible());
        // The journal form on top, as a click on its frame leaves it.
        auto* promWindow = qobject_cast<QMdiSubWindow*>(prom->parentWidget());
        QVERIFY(promWindow);
        t.window->workspace()->setActiveSubWindow(promWindow);
        test::pressKey(prom, Qt::Key_L, Qt::AltModifier);
        // Both trail forms sit in the same workspace, so the one that is not t.f was opened by
        // Alt+L. It stays null when the key opened nothing.
        app::Revizija* trail = nullptr;
        for (auto* r : t.window->workspace()->findChildren<app::Revizija*>())
            if (r != t.f)
                trail = r;
        QVERIFY(trail);
        QCOMPARE(trail->documentBox()->text(), document);
        const QStringList rows = t.shownRowsOf(trail);
        QVERIFY(rows.size() > 1);
        for (const QString& row : rows)
            QVERIFY2(row.split('|').at(5) == document, qPrintable(row));
        QCOMPARE(rows.filter(QRegularExpression("^AB\\|")).size(), 1);
    }

    void onlyLevelFourAndAboveOpenIt()
    {
        // The two sides of the limit: at level 3 the registry hands back null, at level 4 a form.
        for (int level : {3, 4}) {
            test::DemoSession s(level);
            app::FormRegistry registry;
            app::registerForms(registry);
            QWidget* form = registry.open("REVIZIJA", *s.window);
            QCOMPARE(form != nullptr, level >= 4);
            auto* prom = new app::Prom(*s.window);
            prom->open();
            // isVisibleTo tells whether the button would show once the form does, so the answer
            // does not depend on the windows around it being visible.
            QCOMPARE(prom->sledButton()->isVisibleTo(prom), level >= 4);
        }
    }
};

GK_FORM_TEST_MAIN(RevizijaTest)
#include "Revizija_test.moc"
