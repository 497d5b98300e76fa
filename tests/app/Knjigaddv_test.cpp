#include "../report/VatBooks.h"
#include "DemoSession.h"
#include "ScriptedOutputs.h"
#include "app/report/ReportPreview.h"
#include "app/vat/Knjigaddv.h"

#include <QFileInfo>
#include <QPushButton>
#include <QtTest>

using namespace gk;

namespace {

// The demo company with entries in its VAT books and the dialog open as the menu opens it.
struct Dialog : test::DemoSession {
    app::Knjigaddv* d = nullptr;
    std::shared_ptr<test::ScriptedOutputs> outputs = std::make_shared<test::ScriptedOutputs>();

    Dialog()
    {
        engine::Workspace kpi("books");
        kpi.attach(schema::databaseFile(QFileInfo(session.gkPath).absolutePath(), schema::Database::Kpi), "KPI");
        test::VatBooks books(kpi);
        books.issued(QDate(2026, 1, 31), QDate(2026, 2, 3), {{"promet_dz_19", 100000}, {"davek_dz_19", 20000}});
        books.issued(QDate(2026, 2, 10), QDate(2026, 1, 10), {{"promet_dz_19", 500000}, {"davek_dz_19", 100000}});
        books.received(QDate(2026, 1, 5), QDate(2025, 12, 20), {{"promet", 12000}, {"davek", 2000}, {"davek_ne", 500}});
        open();
    }

    void open()
    {
        d = new app::Knjigaddv(*window);
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->setOutputs(outputs);
        d->show();
        test::activate(d);
    }

    // Types both dates by keys, leaving each box by Tab.
    void period(const QString& first, const QString& last)
    {
        test::clickInto(d->firstDateBox());
        test::typeAndTab(d->firstDateBox(), first);
        test::clickInto(d->lastDateBox());
        test::typeAndTab(d->lastDateBox(), last);
    }

    QList<app::reports::ReportPreview*> previews() const
    {
        return window->workspace()->findChildren<app::reports::ReportPreview*>();
    }
};

// The figure's amount on the page as the user reads it: the last field of its line.
QString figure(const QString& page, const QString& number)
{
    for (const QString& line : page.split(u'\n'))
        if (line.startsWith(number + u' '))
            return line.split(u' ', Qt::SkipEmptyParts).last();
    return QStringLiteral("no line ") + number;
}

} // namespace

class KnjigaddvTest : public QObject {
    Q_OBJECT
private slots:
    void pregledPreviewsTheReturnOfThePeriodTypedAndCloses()
    {
        Dialog t;
        QPointer<app::Knjigaddv> dialog(t.d);
        t.period("01.01.2026", "31.01.2026");
        test::clickButton(t.d->pregledButton());
        QCOMPARE(t.prompter.kinds(), QStringList());
        QCOMPARE(t.previews().size(), 1);
        const QString page = t.previews().first()->currentPageText();
        QVERIFY2(page.contains("Obdobje: od 01.01.2026 do 31.01.2026"), qPrintable(page));
        // The issued invoice supplied on the period's last day counts, the one invoiced in it
        // but supplied later does not; the received invoice counts by its date of receipt.
        QCOMPARE(figure(page, "11"), QString("1.000,00"));
        QCOMPARE(figure(page, "32"), QString("200,00"));
        QCOMPARE(figure(page, "21"), QString("95,00"));
        QCOMPARE(figure(page, "22"), QString("0,00"));
        QTRY_VERIFY(dialog.isNull() || !dialog->isVisible());
    }

    void theKeyboardAloneRunsTheReturn()
    {
        Dialog t;
        test::clickInto(t.d->firstDateBox());
        test::typeText(t.d->firstDateBox(), "1.1.2026");
        test::pressEnter();
        QCOMPARE(QApplication::focusWidget(), t.d->lastDateBox());
        test::typeText(t.d->lastDateBox(), "31.1.2026");
        test::pressEnter();
        QCOMPARE(QApplication::focusWidget(), t.d->pregledButton());
        test::pressEnter();
        QCOMPARE(t.prompter.kinds(), QStringList());
        QCOMPARE(t.previews().size(), 1);
        QCOMPARE(figure(t.previews().first()->currentPageText(), "32"), QString("200,00"));
    }

    // A ledger folder of an older version has no VAT books yet: the return says so and runs
    // nothing, and the dialog stays for another try.
    void withoutTheBooksDatabaseTheReturnIsRefused()
    {
        Dialog t;
        QVERIFY(QFile::remove(schema::databaseFile(QFileInfo(t.session.gkPath).absolutePath(), schema::Database::Kpi)));
        t.period("01.01.2026", "31.01.2026");
        test::clickButton(t.d->pregledButton());
        QCOMPARE(t.prompter.kinds(), QStringList{"message"});
        QCOMPARE(t.prompter.shown[0].title, QString("Napaka"));
        QVERIFY2(t.prompter.shown[0].text.contains("KPI"), qPrintable(t.prompter.shown[0].text));
        QCOMPARE(t.previews().size(), 0);
        QVERIFY(t.d->isVisible());
    }

    void anEmptyOrReversedPeriodIsRefusedWithTheCursorInItsBox_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("inLast");
        QTest::newRow("no first") << "" << "31.01.2026" << "Prvi datum obračuna je obvezen podatek" << false;
        QTest::newRow("no last") << "01.01.2026" << "" << "Zadnji datum obračuna je obvezen podatek" << true;
        QTest::newRow("reversed") << "31.01.2026" << "01.01.2026" << "Zadnji datum obračuna je pred prvim" << true;
    }

    void anEmptyOrReversedPeriodIsRefusedWithTheCursorInItsBox()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, message);
        QFETCH(bool, inLast);
        Dialog t;
        t.period(first, last);
        for (QPushButton* button : {t.d->pregledButton(), t.d->natisniButton()}) {
            t.prompter.shown.clear();
            test::clickButton(button);
            QCOMPARE(t.prompter.kinds(), QStringList{"message"});
            QCOMPARE(t.prompter.shown[0].title, QString("Napaka"));
            QCOMPARE(t.prompter.shown[0].text, message);
            QCOMPARE(t.prompter.shown[0].icon, app::Icon::Stop);
            QVERIFY(t.d->isVisible());
            QCOMPARE(QApplication::focusWidget(), inLast ? t.d->lastDateBox() : t.d->firstDateBox());
        }
        QCOMPARE(t.previews().size(), 0);
        QCOMPARE(t.outputs->printerDialogs, 0);
    }

    void natisniPrintsAfterThePrinterChoiceAndCloses()
    {
        Dialog t;
        QPointer<app::Knjigaddv> dialog(t.d);
        t.outputs->acceptPrinter = true;
        t.outputs->printTo = QDir(t.dir.path()).filePath("ddv.pdf");
        t.period("01.01.2026", "31.01.2026");
        test::clickButton(t.d->natisniButton());
        QCOMPARE(t.prompter.kinds(), QStringList());
        QCOMPARE(t.outputs->printerDialogs, 1);
        QCOMPARE(test::pdfPages(t.outputs->printTo), 1);
        QCOMPARE(t.previews().size(), 0);
        QTRY_VERIFY(dialog.isNull() || !dialog->isVisible());
    }

    // A preview reads its rows after its dialog has closed: it keeps its own period while the
    // next return runs, and can still be printed once that one's preview is gone.
    void aPreviewOutlivesItsDialogAndTheNextReturn()
    {
        Dialog t;
        t.period("01.01.2026", "31.01.2026");
        test::clickButton(t.d->pregledButton());
        QCOMPARE(t.previews().size(), 1);
        app::reports::ReportPreview* january = t.previews().first();
        t.open();
        t.period("01.02.2026", "28.02.2026");
        test::clickButton(t.d->pregledButton());
        QCOMPARE(t.previews().size(), 2);
        app::reports::ReportPreview* february = t.previews().last() == january ? t.previews().first() : t.previews().last();
        QCOMPARE(figure(february->currentPageText(), "32"), QString("1.000,00"));
        delete february->parentWidget();
        QCOMPARE(t.previews().size(), 1);
        // Laid out again from its rows, as printing from the preview does.
        t.outputs->acceptPrinter = true;
        t.outputs->printTo = QDir(t.dir.path()).filePath("januar.pdf");
        test::pressKey(january, Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(t.prompter.kinds(), QStringList());
        QCOMPARE(test::pdfPages(t.outputs->printTo), 1);
        QCOMPARE(figure(january->currentPageText(), "32"), QString("200,00"));
    }
};

GK_FORM_TEST_MAIN(KnjigaddvTest)
#include "Knjigaddv_test.moc"
