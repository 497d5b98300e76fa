#include "DemoSession.h"
#include "PostingInput.h"
#include "UserInput.h"
#include "app/posting/PostingTools.h"
#include "app/posting/Prom.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"
#include "schema/Views.h"

#include <QAbstractItemModel>
#include <QSet>
#include <QTableView>
#include <QtTest>

using namespace gk;
using test::TypedLine;

namespace {

// A second workstation on the same folders as the demo session: its own run, window,
// toolbar and prompter.
struct Station {
    app::Session session;
    test::ScriptedPrompter prompter;
    std::unique_ptr<app::MainWindow> window;

    explicit Station(const app::Session& first)
    {
        session.podaPath = first.podaPath;
        session.gkPath = first.gkPath;
        session.sifrantiPath = first.sifrantiPath;
        session.workspace = std::make_unique<engine::Workspace>("session2");
        session.workspace->attach(session.gkPath, "GK");
        session.workspace->attach(session.sifrantiPath, "SIFRANTI");
        schema::createLedgerViews(session.workspace->connection());
        session.sto_up = 3;
        session.sif_up = "DRU";
        window = std::make_unique<app::MainWindow>(session, prompter);
        window->createNavigation();
    }
    ~Station()
    {
        window->workspace()->closeAllSubWindows();
        for (QMdiSubWindow* sub : window->workspace()->subWindowList())
            delete sub;
    }
};

app::Prom* openProm(app::MainWindow& window)
{
    auto* form = new app::Prom(window);
    form->open();
    return form;
}

QStringList column(QTableView* grid, int col)
{
    QStringList values;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        values << grid->model()->index(r, col).data().toString().trimmed();
    return values;
}

} // namespace

class PromWorkstationsTest : public QObject {
    Q_OBJECT
private slots:
    // Two bookkeepers enter documents 7 and 8 at the same time, each with an open item; each
    // form keeps its own document on screen, and every line lands where its form showed it.
    void twoStationsKeepTheirOwnDocuments()
    {
        test::DemoSession a;
        Station b(a.session);
        app::Prom* formA = openProm(*a.window);
        app::Prom* formB = openProm(*b.window);

        test::startDocument(*a.window, *formA, "7", "2024-03-05", "03");
        test::startDocument(*b.window, *formB, "8", "2024-04-10", "04");

        test::addLine(*formA, {"1200", "100", {}, "1", "815"});
        test::addLine(*formB, {"2200", {}, "200", "3", "901"});
        // Each refresh of A now happens after B moved to its own document, and back.
        test::addLine(*formA, {"1000", {}, "100", {}, {}});
        test::addLine(*formB, {"1000", "200", {}, {}, {}});
        QCOMPARE(formA->documentField()->text(), QString("7"));
        QCOMPARE(formB->documentField()->text(), QString("8"));
        QCOMPARE(column(formA->linesGrid(), 2), (QStringList{"1200", "1000"}));
        QCOMPARE(column(formB->linesGrid(), 2), (QStringList{"2200", "1000"}));
        QCOMPARE(column(formA->openItemsGrid(), 3), QStringList{"1"});
        QCOMPARE(column(formB->openItemsGrid(), 3), QStringList{"3"});

        test::clickToolbar(*b.window, app::NavButton::Save);
        test::clickToolbar(*a.window, app::NavButton::Save);
        QCOMPARE(a.prompter.texts(), QStringList{});
        QCOMPARE(b.prompter.texts(), QStringList{});
        QVERIFY(!formA->isEditing() && !formB->isEditing());

        auto ws = app::ledgerWorkspace(*a.window, "check");
        struct Expected {
            QString document, date, period;
            QStringList accounts;
            QString partner;
        };
        for (const Expected& e : {Expected{"7", "2024-03-05", "03", {"1200", "1000"}, "1"},
                                  Expected{"8", "2024-04-10", "04", {"2200", "1000"}, "3"}}) {
            engine::Cursor lines(*ws, "GK", "PROMGK");
            lines.setFilter({"sif_nal = ?", {engine::Value(engine::fitText(e.document, 10))}});
            QStringList accounts;
            for (bool more = lines.first(); more; more = lines.next()) {
                accounts << lines.text("sif_kon").trimmed();
                QCOMPARE(lines.date("datum_nal").toString(Qt::ISODate), e.date);
                QCOMPARE(lines.text("sif_ob").trimmed(), e.period);
            }
            QCOMPARE(accounts, e.accounts);
            engine::Cursor items(*ws, "GK", "PROMSA");
            items.setFilter({"sif_nal = ?", {engine::Value(engine::fitText(e.document, 10))}});
            QCOMPARE(items.count(), 1);
            QCOMPARE(items.text("sif_pp").trimmed(), e.partner);
        }
        // Open items numbered by their position when written: no number twice.
        engine::Cursor items(*ws, "GK", "PROMSA");
        QSet<std::int64_t> numbers;
        for (bool more = items.first(); more; more = items.next()) {
            QCOMPARE(items.number("zap_st").units(), items.recno());
            numbers.insert(items.recno());
        }
        QCOMPARE(numbers.size(), 5);
        // The overall turnover took both documents' lines.
        engine::Cursor prom(*ws, "GK", "PROM");
        prom.first();
        QCOMPARE(prom.number("salddebet"), engine::Decimal(1245000 + 30000, 2));
    }

    // The document on screen is read from the working record once, at opening: a form opened
    // after another station saved opens on that station's last document.
    void aFormOpensOnTheLastSavedDocument()
    {
        test::DemoSession a;
        Station b(a.session);
        app::Prom* formB = openProm(*b.window);
        test::startDocument(*b.window, *formB, "8", "2024-04-10", "04");
        test::addLine(*formB, {"1000", "50", {}, {}, {}});
        test::addLine(*formB, {"9000", {}, "50", {}, {}});
        test::clickToolbar(*b.window, app::NavButton::Save);
        QCOMPARE(b.prompter.texts(), QStringList{});
        QVERIFY(!formB->isEditing());
        app::Prom* formA = openProm(*a.window);
        QCOMPARE(formA->documentField()->text(), QString("8"));
        QCOMPARE(column(formA->linesGrid(), 2), (QStringList{"1000", "9000"}));
    }
};

GK_FORM_TEST_MAIN(PromWorkstationsTest)
#include "PromWorkstations_test.moc"
