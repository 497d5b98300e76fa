#pragma once

// What is particular to the journal document form and its entry dialog, worked by keys as a
// bookkeeper does: the header typed and tabbed, a line typed into "Vnos prometa". The generic
// clicks, keys and the toolbar are in UserInput.h.

#include "DemoSession.h"
#include "UserInput.h"
#include "app/posting/Prom.h"
#include "app/posting/Promvnos.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace gk::test {

// A new document as the user starts it: the toolbar's New, then the header typed: the
// number, the date and the period chosen by its code.
inline void startDocument(app::MainWindow& main, app::Prom& form, const QString& number, const QString& date,
                          const QString& period)
{
    clickToolbar(main, app::NavButton::New);
    typeAndTab(form.documentField(), number);
    typeAndTab(form.dateField(), date);
    chooseByKeys(form.periodList(), period);
}

// The demo company's session with the journal document form open in it.
struct PromSession : DemoSession {
    app::Prom* form = nullptr;
    PromSession()
    {
        form = new app::Prom(*window);
        form->open();
    }
};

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
