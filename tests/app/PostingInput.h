#pragma once

// The journal document form and its entry dialog worked by keys, as a bookkeeper does:
// the header typed and tabbed, the dialog's fields typed and left by Tab, buttons clicked.

#include "UserInput.h"
#include "app/framework/Navigation.h"
#include "app/posting/Prom.h"
#include "app/posting/Promvnos.h"
#include "app/shell/MainWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>

namespace gk::test {

// Clicks the toolbar button of the main window's navigation toolbar.
inline void clickToolbar(app::MainWindow& main, app::NavButton b)
{
    if (!main.isVisible()) {
        main.resize(1000, 750);
        main.show();
    }
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    main.tool()->updateActiveForm();
    QWidget* button = main.tool()->widgetForAction(main.tool()->button(b));
    QVERIFY(button);
    QVERIFY(button->isEnabled());
    activate(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
}

// F3-like start of a document through the toolbar's New, then the header typed: the
// number, the date (ISO, as the form takes it) and the period chosen by its code.
inline void typeHeader(app::Prom& form, const QString& number, const QString& date, const QString& period)
{
    typeAndTab(form.documentField(), number);
    typeAndTab(form.dateField(), date);
    chooseByKeys(form.periodList(), period);
}

// One posting line as typed into "Vnos prometa"; a null text leaves the field as proposed.
struct TypedLine {
    QString account;
    QString debit;
    QString credit;
    QString partner;
    QString linked;
    QString contra = QStringLiteral("9000");
    QString text = QStringLiteral("TEKST");
};

// The entry runner that shows the dialog and types the line, then clicks "Zapiši".
inline app::Prom::EntryRunner typeLine(const TypedLine& line)
{
    return [line](app::Promvnos& d) {
        d.show();
        activate(&d);
        const auto field = [](QLineEdit* edit, const QString& text) {
            if (!text.isNull())
                typeAndTab(edit, text);
        };
        field(d.kontoField(), line.account);
        field(d.protikontoField(), line.contra);
        field(d.tekstField(), line.text);
        field(d.debetField(), line.debit);
        field(d.kreditField(), line.credit);
        if (d.openItemGroupEnabled()) {
            field(d.partnerField(), line.partner);
            field(d.linkedDocumentField(), line.linked);
        }
        clickButton(d.zapisiButton());
    };
}

// "Dodaj" clicked with the line typed into the dialog it opens.
inline void addLine(app::Prom& form, const TypedLine& line)
{
    form.setEntryRunner(typeLine(line));
    clickButton(form.dodajButton());
}

} // namespace gk::test
