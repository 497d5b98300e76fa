/*
 * Checks a table model that reads a database cursor page by page: how many rows it holds after
 * opening and scrolling, that the rows come complete and in index order, and how values are
 * formatted. Lines fills a fresh database in a temporary folder, a test builds its model over that
 * cursor, and cell reads back what a view would show. Stored order and code order run opposite
 * ways, so a model that ignored the cursor's order would fail. The separators and date form
 * expected here depend on the Slovenian locale set before the first test.
 */
#include "UserInput.h"
#include "app/framework/CursorTableModel.h"
#include "app/framework/DisplayFormat.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QDir>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace gk;

namespace {

engine::TableDef gridTable()
{
    engine::TableDef def;
    def.name = "LINES";
    def.fields = {engine::FieldDef::C("sif", 6), engine::FieldDef::N("znesek", 15, 2),
                  engine::FieldDef::N("zap_st", 6, 0), engine::FieldDef::D("datum"), engine::FieldDef::L("zaprta")};
    def.tags = {{"SIF", {"sif"}, true}};
    return def;
}

// `rows` rows whose codes run backwards against their storage order.
struct Lines {
    // Declared first so that it is destroyed last: the cursor and the workspace let go of the
    // database before its folder is removed.
    QTemporaryDir dir;
    engine::Workspace ws;
    std::unique_ptr<engine::Cursor> cursor;

    explicit Lines(int rows)
    {
        ws.attach(QDir(dir.path()).filePath("GRID.db"), "GRID", engine::OpenMode::Create);
        engine::createTable(ws.connection(), "GRID", gridTable());
        cursor = std::make_unique<engine::Cursor>(ws, "GRID", "LINES");
        ws.begin();
        // Stored row i gets code rows - i and record number i + 1. With 10000 rows the first
        // stored code is 010000 and the last 000001.
        for (int i = 0; i < rows; ++i)
            cursor->appendRow({QString::number(rows - i).rightJustified(6, u'0'), engine::Decimal(i * 100, 2),
                               engine::Value::integer(i), QDate(2024, 3, 1), i % 2 == 0});
        ws.commit();
        cursor->setOrder("SIF");
    }
};

const QList<app::GridColumn> columns = {
    {"sif", "Šifra"}, {"znesek", "Znesek"}, {"zap_st", "Zap. št."}, {"datum", "Datum"}, {"zaprta", "Zaprta"}};

QString cell(const app::CursorTableModel& model, int row, int column, int role = Qt::DisplayRole)
{
    return model.data(model.index(row, column), role).toString();
}

} // namespace

class GridModelTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Slovenian, QLocale::Slovenia)); }

    void openingTheViewReadsOnlyTheFirstPages()
    {
        Lines lines(10000);
        app::CursorTableModel model(*lines.cursor, columns);
        QTableView view;
        view.resize(500, 400);
        view.setModel(&model);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Lets the view finish its layout, and any fetching that causes, before the rows are
        // counted.
        QApplication::processEvents();
        QCOMPARE(model.rowCount(), app::CursorTableModel::DefaultPageSize);

        view.scrollToBottom();
        QApplication::processEvents();
        QCOMPARE(model.rowCount(), 2 * app::CursorTableModel::DefaultPageSize);
        QCOMPARE(cell(model, 150, 0), QString("000151")); // code order, not storage order
        // Row 150 in code order has code 151, which was stored at i = 10000 - 151 = 9849 and so
        // has record number 9850.
        QCOMPARE(model.recnoAt(150), 10000 - 150);
    }

    void allRowsOnceEach_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("pageSize");
        QTest::newRow("empty") << 0 << 10;
        QTest::newRow("one row") << 1 << 10;
        QTest::newRow("exactly two pages") << 20 << 10;
        QTest::newRow("a part page at the end") << 25 << 10;
    }
    void allRowsOnceEach()
    {
        QFETCH(int, rows);
        QFETCH(int, pageSize);
        Lines lines(rows);
        app::CursorTableModel model(*lines.cursor, columns, nullptr, pageSize);
        int fetches = 0;
        // The count ends the loop if canFetchMore never turns false: 25 rows allow at most 27
        // fetches, and the comparison below then fails instead of the test hanging.
        while (model.canFetchMore({}) && fetches++ < rows + 2)
            model.fetchMore({});
        QCOMPARE(model.rowCount(), rows);
        for (int i = 0; i < rows; ++i)
            QCOMPARE(cell(model, i, 0), QString::number(i + 1).rightJustified(6, u'0'));
    }

    void goesOnWhereItStoppedWhenTheCursorWasMoved()
    {
        Lines lines(30);
        app::CursorTableModel model(*lines.cursor, columns, nullptr, 10);
        // The model shares this cursor, so moving it to the first row must not make the next page
        // start again at code 000001.
        lines.cursor->first();
        model.fetchMore({});
        QCOMPARE(model.rowCount(), 20);
        QCOMPARE(cell(model, 10, 0), QString("000011"));
    }

    void shownValues_data()
    {
        QTest::addColumn<int>("storedRow");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("shown");
        // Stored row i has the amount i, the number i, 1 March 2024, and is closed when i is even.
        QTest::newRow("zero amount blank") << 0 << 1 << "";
        QTest::newRow("amount with two decimals") << 3 << 1 << "3,00";
        QTest::newRow("thousands separated") << 1234 << 1 << "1.234,00";
        QTest::newRow("whole number") << 7 << 2 << "7";
        QTest::newRow("zero whole number") << 0 << 2 << "0";
        // Stored row 3 of 1500 has code 1500 - 3 = 1497.
        QTest::newRow("code") << 3 << 0 << "001497";
    }
    void shownValues()
    {
        QFETCH(int, storedRow);
        QFETCH(int, column);
        QFETCH(QString, shown);
        Lines lines(1500);
        // The page is as large as the table, so every row can be reached without a further fetch.
        app::CursorTableModel model(*lines.cursor, columns, nullptr, 1500);
        const int row = 1500 - 1 - storedRow; // code order runs against storage order
        QCOMPARE(model.recnoAt(row), storedRow + 1);
        QCOMPARE(cell(model, row, column), shown);
    }

    void datesFlagsAndHeaders()
    {
        Lines lines(2);
        app::CursorTableModel model(*lines.cursor, columns);
        // The locale's short format with the year in full.
        QCOMPARE(cell(model, 0, 3), QString("01.03.2024"));
        QVERIFY(!cell(model, 0, 3).contains("2024-03"));
        // With two rows, model row 1 is stored row 0, which is even and therefore closed; model
        // row 0 is stored row 1.
        QCOMPARE(model.data(model.index(1, 4), Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
        QCOMPARE(model.data(model.index(0, 4), Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
        QStringList headers;
        for (int c = 0; c < model.columnCount(); ++c)
            headers << model.headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"Šifra", "Znesek", "Zap. št.", "Datum", "Zaprta"}));
    }

    void amountsStayExact_data()
    {
        QTest::addColumn<qint64>("units");
        QTest::addColumn<QString>("shown");
        // The whole part is zero here, so the minus sign cannot come from it and must be kept
        // separately.
        QTest::newRow("negative below one") << qint64(-5) << "-0,05";
        QTest::newRow("negative thousands") << qint64(-123456789) << "-1.234.567,89";
        // This is 2 to the power 53 plus 1, the first whole number a double cannot hold; a detour
        // through double would end in 92.
        QTest::newRow("beyond a double's digits") << qint64(9007199254740993) << "90.071.992.547.409,93";
    }
    void amountsStayExact()
    {
        QFETCH(qint64, units);
        QFETCH(QString, shown);
        QCOMPARE(app::formatAmount(engine::Decimal(units, 2)), shown);
    }
};

GK_FORM_TEST_MAIN(GridModelTest)
#include "GridModel_test.moc"
