// Undo after a refused store, in every code list whose new row is appended at once: the
// refused row goes, and nothing typed for it lands on the row the form returns to.

#include "CodeListFixture.h"
#include "app/framework/RecordPads.h"

using namespace gk;
using app::NavButton;
using gk::test::clickTool;
using gk::test::CodeListFixture;

class CodeListUndoTest : public QObject {
    Q_OBJECT
private slots:
    void undoAfterARefusedStoreDropsOnlyTheNewRow_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("nameField");
        QTest::newRow("SISIKOPL") << "SISIKOPL" << "GK" << "SIKOPL" << "naz_sikon";
        QTest::newRow("SISTM") << "SISTM" << "SIFRANTI" << "STM" << "naz_sm";
        QTest::newRow("SIVALU") << "SIVALU" << "SIFRANTI" << "VALU" << "naz_va";
        QTest::newRow("SIOBDO") << "SIOBDO" << "GK" << "OBDO" << "naz_ob";
    }

    void undoAfterARefusedStoreDropsOnlyTheNewRow()
    {
        QFETCH(QString, form);
        QFETCH(QString, database);
        QFETCH(QString, table);
        QFETCH(QString, nameField);
        CodeListFixture fx;
        app::appendRecordPads(fx.shell.main.menuBar(), fx.shell.main);
        app::CodeListForm* f = fx.open(form);
        QVERIFY(f);
        const QString codeField = f->setup().codeField;
        auto* name = qobject_cast<QLineEdit*>(f->fieldWidget(nameField));
        QVERIFY(name);
        test::pressKey(f, Qt::Key_F5);
        const QString taken = f->codeEdit()->text();
        // Stand on the last row, then enter a new one with the first row's code.
        test::pressKey(f, Qt::Key_F8);
        const QString standing = f->codeEdit()->text();
        const QString standingName = name->text();
        QVERIFY(standing != taken && !standingName.isEmpty());
        test::pressKey(f, Qt::Key_F3);
        QVERIFY(f->codeEdit()->hasFocus());
        test::typeAndTab(f->codeEdit(), taken);
        test::typeText(name, "NOVI");
        test::pressKey(f, Qt::Key_F9);
        QCOMPARE(fx.prompter().texts(), QStringList{"Šifra že obstaja"});
        QVERIFY(f->isEditing());
        // Still the new row: what is typed now is for it, and Undo drops both.
        test::typeText(name, "");
        clickTool(fx, NavButton::Undo);
        QVERIFY(!f->isEditing());
        QCOMPARE(f->codeEdit()->text(), standing);
        QCOMPARE(name->text(), standingName);
        test::pressKey(f, Qt::Key_F5); // moving stores whatever the buffer still held
        QCOMPARE(fx.stored(database, table, codeField, standing, nameField).toText().trimmed(), standingName);
        QCOMPARE(fx.storedCount(database, table, nameField, "NOVI"), 0);
        QCOMPARE(fx.storedCount(database, table, codeField, taken), 1);
        QCOMPARE(fx.prompter().texts(), QStringList{"Šifra že obstaja"});
    }
};

GK_FORM_TEST_MAIN(CodeListUndoTest)
#include "CodeListUndo_test.moc"
