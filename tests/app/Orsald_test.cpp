/*
 * Tests the Orsald form, which replaces the ledger's postings with opening lines dated 1 January
 * of the current year. The steps run in a fixed order: a question, the safety copy if its box is
 * ticked, then the transfer. Answering No or a failed copy must end the run before the tables
 * change, which the tests check by comparing table() before and after. The form does not open at
 * all while another window is using the open items.
 */
#include "DemoSession.h"
#include "app/maintenance/Orsald.h"
#include "app/maintenance/SafetyCopyBox.h"
#include "app/posting/PostingTools.h"
#include "app/shell/FormRegistry.h"
#include "engine/Cursor.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace gk;

namespace {

const QString Question = QStringLiteral("Ta operacija bo zbrisala vse knjižbe. Nadaljujem?");

struct Demo : test::DemoSession {
    QTemporaryDir data; // the user's data folder, where the recycle bin is
    // Members are created before this body runs, so the temporary folder exists and its path can
    // be used here.
    Demo() : DemoSession(4) { qputenv("XDG_DATA_HOME", QFile::encodeName(data.path())); }
    ~Demo()
    {
        // Both settings would outlast the fixture: the free space function belongs to the class
        // and the variable to the process. The temporary folder is removed only after this body,
        // so the variable is gone before the folder is.
        app::SafetyCopyBox::setFreeSpace({});
        qunsetenv("XDG_DATA_HOME");
    }

    QString ledger() const { return QFileInfo(session.gkPath).absolutePath(); }
    // The ledger's lines and open items in stored order, as the test reads them.
    QList<QStringList> table(const QString& name)
    {
        auto ws = app::ledgerWorkspace(*window, "test");
        engine::Connection& c = ws->connection();
        // There is no condition on _del, so rows marked deleted are read as well. Sorting by
        // _recno makes two reads of an unchanged table compare equal.
        engine::Statement st = c.prepare(QStringLiteral("SELECT * FROM %1 ORDER BY _recno").arg(c.qualified("GK", name)));
        QList<QStringList> rows;
        while (st.step()) {
            QStringList row;
            for (int i = 0; i < st.columnCount(); ++i)
                row << st.columnText(i);
            rows << row;
        }
        return rows;
    }
    QStringList copies() const
    {
        return QDir(QFileInfo(ledger()).absolutePath()).entryList({"*_kopija_*"}, QDir::Dirs);
    }
};

// Returns null when no label begins with these words, so callers check the result before they read
// the text.
QLabel* textLabel(QWidget& form)
{
    for (QLabel* l : form.findChildren<QLabel*>())
        if (l->text().startsWith(u"Program zbriše"))
            return l;
    return nullptr;
}

} // namespace

class OrsaldTest : public QObject {
    Q_OBJECT
private slots:
    void noChangesNothingAndCloses()
    {
        Demo d;
        const auto lines = d.table("PROMGK");
        app::Orsald form(*d.window);
        form.show();
        QVERIFY(textLabel(form));
        QCOMPARE(textLabel(form)->text(), QString("Program zbriše vse analitične knjižbe in tvori otvoritveno stanje"));
        QCOMPARE(form.windowTitle(), QString("Saldiranje"));
        d.prompter.answers.enqueue(false);
        test::clickButton(form.saldiranjeButton());
        QCOMPARE(d.prompter.kinds(), QStringList{"ask"});
        QCOMPARE(d.prompter.shown[0].title, QString("Saldiranje"));
        QCOMPARE(d.prompter.shown[0].text, Question);
        QCOMPARE(d.prompter.shown[0].icon, app::Icon::Question);
        // No is the preset answer, so confirming the question without choosing does not start the
        // deletion.
        QVERIFY(!d.prompter.shown[0].defaultYes);
        QVERIFY(!form.isVisible());
        QCOMPARE(d.table("PROMGK"), lines);
        QVERIFY(d.copies().isEmpty());
    }

    void yesCopiesTheYearThenLeavesOpeningLinesAndACleanCheck()
    {
        Demo d;
        const auto lines = d.table("PROMGK");
        // The test later expects fewer lines than before, which needs a ledger with a fair number
        // of them to begin with.
        QVERIFY(lines.size() > 10);
        app::Orsald form(*d.window);
        form.show();
        QVERIFY(form.safetyCopy()->checkBox()->isChecked());
        QCOMPARE(form.safetyCopy()->checkBox()->text(), QString("Naredi &varnostno kopijo"));
        d.prompter.answers.enqueue(true);
        test::pressKey(&form, Qt::Key_S, Qt::AltModifier); // the button's access key
        QVERIFY(!form.isVisible());

        // The copy holds the old year as it was, and the user was told where it is.
        QCOMPARE(d.copies().size(), 1);
        const QString copy = QDir(QFileInfo(d.ledger()).absolutePath()).filePath(d.copies().first());
        QCOMPARE(d.prompter.kinds(), (QStringList{"ask", "message"}));
        QCOMPARE(d.prompter.shown[1].text, "Varnostna kopija je v mapi " + QDir::toNativeSeparators(copy));
        {
            // The copy is read through a connection of its own, apart from the window's workspace.
            // The inner block closes it again before the posting check starts.
            engine::Connection old;
            old.attach(schema::databaseFile(copy, schema::Database::Gk), "GK");
            engine::Statement st = old.prepare("SELECT count(*) FROM " + old.qualified("GK", "PROMGK"));
            QVERIFY(st.step());
            QCOMPARE(st.columnInt(0), lines.size());
        }
        for (const QStringList& row : d.table("PROMGK")) {
            // The stored text is filled up to ten characters, so the trailing blank is part of the
            // value.
            QCOMPARE(row[3], QString("OTVORITEV "));
            QCOMPARE(row[4], QDate(QDate::currentDate().year(), 1, 1).toString(Qt::ISODate));
        }
        QVERIFY(d.table("PROMGK").size() < lines.size());

        // The posting check finds nothing: the opening document balances and the kept
        // turnover agrees with the new lines.
        app::Orpreveri check(*d.window);
        check.show();
        test::clickButton(check.checkButton());
        // mid(2) passes over the question and the copy message from the transfer. The remaining
        // texts are joined so that a failure prints what the check reported.
        QCOMPARE(d.prompter.texts().mid(2).join("|"), QString());
    }

    void aCopyThatFailsStopsTheTransferWithNothingChanged()
    {
        Demo d;
        const auto lines = d.table("PROMGK");
        const auto items = d.table("PROMSA");
        // This is too little room for the ledger, so the copy is refused after the user has
        // already said Yes.
        app::SafetyCopyBox::setFreeSpace([](const QString&) { return qint64(10000); });
        app::Orsald form(*d.window);
        form.show();
        d.prompter.answers.enqueue(true);
        test::clickButton(form.saldiranjeButton());
        QCOMPARE(d.prompter.kinds(), (QStringList{"ask", "message"}));
        QCOMPARE(d.prompter.shown[1].title, QString("Napaka"));
        QCOMPARE(d.prompter.shown[1].icon, app::Icon::Stop);
        QVERIFY(d.prompter.shown[1].text.startsWith("Za varnostno kopijo ni dovolj prostora"));
        QCOMPARE(form.safetyCopy()->whereLabel()->text(), QString("Varnostna kopija ni narejena."));
        // A failed copy leaves the form open, whereas answering No closes it.
        QVERIFY(form.isVisible());
        QCOMPARE(d.table("PROMGK"), lines);
        QCOMPARE(d.table("PROMSA"), items);
        QVERIFY(d.copies().isEmpty());
    }

    void untickedMakesNoCopy()
    {
        Demo d;
        app::Orsald form(*d.window);
        form.show();
        test::pressKey(&form, Qt::Key_V, Qt::AltModifier); // "Naredi varnostno kopijo" off
        QVERIFY(!form.safetyCopy()->checkBox()->isChecked());
        d.prompter.answers.enqueue(true);
        test::clickButton(form.saldiranjeButton());
        QCOMPARE(d.prompter.kinds(), QStringList{"ask"});
        QVERIFY(d.copies().isEmpty());
        // With an empty table the loop below would check nothing and still pass.
        QVERIFY(!d.table("PROMGK").isEmpty());
        for (const QStringList& row : d.table("PROMGK"))
            QCOMPARE(row[3], QString("OTVORITEV "));
    }

    void doesNotOpenWhileAnotherWindowHasTheLines()
    {
        Demo d;
        app::FormRegistry registry;
        app::registerForms(registry);
        // The name given to the workspace turns up in the refusal, so the user can tell which
        // window has to be closed.
        auto ws = app::ledgerWorkspace(*d.window, "Knjiženje");
        auto open = std::make_unique<engine::Cursor>(*ws, "GK", "PROMSA");
        QVERIFY(!registry.open("ORSALD", *d.window));
        QCOMPARE(d.prompter.kinds(), QStringList{"message"});
        QVERIFY(d.prompter.shown[0].text.contains("Knjiženje"));
        // Letting go of the cursor is enough for the form to open; the workspace itself still
        // exists.
        open.reset();
        QWidget* form = registry.open("ORSALD", *d.window);
        QVERIFY(form);
        QCOMPARE(form->objectName(), QString("ORSALD"));
    }
};

GK_FORM_TEST_MAIN(OrsaldTest)
#include "Orsald_test.moc"
