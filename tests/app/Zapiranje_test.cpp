/*
 * Runs the form that closes an account's open items up to a date, both by linked document and
 * automatically. Each test starts a session on the demo company, types the account and date as a
 * user would, and clicks the run button. It then compares the documents marked closed, the prompts
 * shown and whether the form is still open. Closed documents are read through a second workspace,
 * so only stored changes count. The automatic kind asks before closing, so a test must queue its
 * answer before the click.
 */
#include "DemoSession.h"
#include "UserInput.h"
#include "app/openitems/Zapiranje.h"
#include "app/shell/FormRegistry.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

using namespace gk;
using app::Zapiranje;

namespace {

// The demo company's open items: on 2200 KOVINAR (3) has a credit of 1.200,00 (document 2)
// and its payment (document 4), both linked by 101; on 1200 ALPINA (1) one debit.
struct ClosingSession : test::DemoSession {
    // Stands for another workstation on the same ledger. It is attached in the constructor body,
    // when the base session already has its gkPath.
    std::unique_ptr<engine::Workspace> station = std::make_unique<engine::Workspace>("other");
    ClosingSession() { station->attach(session.gkPath, "GK"); }
    QStringList closedDocuments()
    {
        engine::Cursor c(*station, "GK", "PROMSA");
        // The fixed order lets the tests compare whole lists. Each entry is document and account
        // with their padding trimmed, such as 2/2200.
        c.setOrder("zap_st");
        QStringList closed;
        for (bool on = c.first(); on; on = c.next())
            if (c.flag("zaprta"))
                closed << c.text("sif_nal").trimmed() + u'/' + c.text("sif_kon").trimmed();
        return closed;
    }
    QString yearEnd() const { return QDate(QDate::currentDate().year(), 12, 31).toString("dd.MM.yyyy"); }
    // An empty account or date is not typed at all, which leaves that field as the form opened
    // with it. The form is shown first, so that a later check for a hidden form means the run
    // closed it.
    void fill(Zapiranje& form, const QString& account, const QString& date)
    {
        form.show();
        if (!account.isEmpty())
            test::typeAndTab(form.accountField(), account);
        if (!date.isEmpty())
            test::typeAndTab(form.dateField(), date);
    }
};

} // namespace

class ZapiranjeTest : public QObject {
    Q_OBJECT
private slots:
    void byLinkedDocumentClosesTheBalancedGroupAndCloses()
    {
        ClosingSession s;
        Zapiranje form(*s.window, Zapiranje::Kind::ByLinkedDocument);
        // The blank at the end belongs to the title and is compared too.
        QCOMPARE(form.windowTitle(), QString("Zapiranje "));
        s.fill(form, "2200", s.yearEnd());
        test::clickButton(form.runButton());
        QCOMPARE(s.closedDocuments(), (QStringList{"2/2200", "4/2200"}));
        // The bar counts the two documents of the group, 2 and 4, and must end full.
        QCOMPARE(form.progressBar()->maximum(), 2);
        QCOMPARE(form.progressBar()->value(), 2);
        QVERIFY(!form.isVisible());
        // Closing by linked document asks nothing, unlike the automatic kind.
        QVERIFY(s.prompter.shown.isEmpty());
    }

    // Opened from the menu, the form sits in a child window, which goes with it after a run.
    void theChildWindowClosesAfterARun()
    {
        ClosingSession s;
        app::FormRegistry forms;
        app::registerForms(forms);
        auto* form = qobject_cast<Zapiranje*>(forms.open("ZAPIRANJE", *s.window));
        QVERIFY(form);
        QCOMPARE(s.window->workspace()->subWindowList().size(), 1);
        test::typeAndTab(form->accountField(), "2200");
        test::typeAndTab(form->dateField(), s.yearEnd());
        test::clickButton(form->runButton());
        // The child window may go only when events are handled, so the check is repeated while
        // they run. The form goes with it, so its pointer must not be used after this; the last
        // check reads the ledger only.
        QTRY_VERIFY(s.window->workspace()->subWindowList().isEmpty());
        QCOMPARE(s.closedDocuments(), (QStringList{"2/2200", "4/2200"}));
    }

    void aDateBeforeThePaymentLeavesTheGroupOpen()
    {
        ClosingSession s;
        Zapiranje form(*s.window, Zapiranje::Kind::ByLinkedDocument);
        // By 13 February the payment is not yet counted, so the group stands at 1.200,00 instead
        // of nil and stays open. The form closes all the same, since the run did find lines to
        // look at.
        s.fill(form, "2200", QDate(QDate::currentDate().year(), 2, 13).toString("dd.MM.yyyy"));
        test::clickButton(form.runButton());
        QVERIFY(s.closedDocuments().isEmpty());
        QVERIFY(!form.isVisible());
    }

    void noAccountSaysNiKnjizbeAndStaysOpen_data()
    {
        // The kind travels as an int, which QTest can hold in a column without registering the
        // enum, and is cast back in the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("date");
        QTest::newRow("linked, no account") << int(Zapiranje::Kind::ByLinkedDocument) << QString() << QString("31.12.2030");
        QTest::newRow("automatic, no account") << int(Zapiranje::Kind::Automatic) << QString() << QString("31.12.2030");
        QTest::newRow("linked, no date") << int(Zapiranje::Kind::ByLinkedDocument) << QString("2200") << QString();
        QTest::newRow("automatic, an account without lines")
            << int(Zapiranje::Kind::Automatic) << QString("1000") << QString("31.12.2030");
    }
    void noAccountSaysNiKnjizbeAndStaysOpen()
    {
        QFETCH(int, kind);
        QFETCH(QString, account);
        QFETCH(QString, date);
        ClosingSession s;
        Zapiranje form(*s.window, Zapiranje::Kind(kind));
        s.fill(form, account, date);
        test::clickButton(form.runButton());
        // Exactly one prompt, and a plain message: even the automatic kind puts no question when
        // it finds no lines.
        QCOMPARE(s.prompter.kinds(), QStringList{"message"});
        QCOMPARE(s.prompter.shown[0].title, QString("Stop"));
        QCOMPARE(s.prompter.shown[0].text, QString("Ni knjižbe"));
        QCOMPARE(s.prompter.shown[0].icon, app::Icon::None);
        // The form stays, so the user can correct the account or date and run again.
        QVERIFY(form.isVisible());
        QVERIFY(s.closedDocuments().isEmpty());
    }

    void automaticAsksAtFullWidthAndClosesOnYes()
    {
        ClosingSession s;
        Zapiranje form(*s.window, Zapiranje::Kind::Automatic);
        QCOMPARE(form.windowTitle(), QString("Avtomatsko zapiranje "));
        s.fill(form, "2200", s.yearEnd());
        // The question comes up while the click is being handled, so the answer has to be waiting
        // by then.
        s.prompter.answers.enqueue(true);
        test::clickButton(form.runButton());
        QCOMPARE(s.prompter.kinds(), QStringList{"ask"});
        QCOMPARE(s.prompter.shown[0].title, QString("Stop"));
        // The document numbers appear at their full width of ten characters: 2 is followed by nine
        // blanks of padding and the blank before "in", and 4 by nine blanks before the question
        // mark.
        QCOMPARE(s.prompter.shown[0].text, QString("Zaprem nalog 2          in nalog 4         ?"));
        QCOMPARE(s.prompter.shown[0].icon, app::Icon::Question);
        // The question is preset to No, so closing takes a deliberate Yes.
        QVERIFY(!s.prompter.shown[0].defaultYes);
        QCOMPARE(s.closedDocuments(), (QStringList{"2/2200", "4/2200"}));
        QVERIFY(!form.isVisible());
    }

    void automaticOnNoLeavesAllOpen()
    {
        ClosingSession s;
        Zapiranje form(*s.window, Zapiranje::Kind::Automatic);
        s.fill(form, "2200", s.yearEnd());
        s.prompter.answers.enqueue(false);
        test::clickButton(form.runButton());
        // One question only: the refused pair is not offered again, and the form closes as it does
        // after Yes.
        QCOMPARE(s.prompter.kinds(), QStringList{"ask"});
        QVERIFY(s.closedDocuments().isEmpty());
        QVERIFY(!form.isVisible());
    }
};

GK_FORM_TEST_MAIN(ZapiranjeTest)
#include "Zapiranje_test.moc"
