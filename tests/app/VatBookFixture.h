#pragma once

// The demo company with the VAT books' periods in step with the ledger's, and what a user does
// to a book form: its toolbar, its boxes typed and left by Tab, its print dialog worked by
// clicks. The books' rows are read back from a workspace of its own, as another station would.

#include "DemoSession.h"
#include "ScriptedOutputs.h"
#include "UserInput.h"
#include "app/codelists/ChoiceList.h"
#include "app/vat/VatBookForm.h"
#include "app/vat/VatBookPrint.h"
#include "app/vat/VatBookSession.h"
#include "app/vat/VatBookSetup.h"
#include "domain/codelists/VatPeriods.h"
#include "domain/common/Records.h"
#include "app/framework/DisplayFormat.h"
#include "engine/Connection.h"

#include <QCheckBox>
#include <QPushButton>

namespace gk::test {

struct VatBookSession : DemoSession {
    std::shared_ptr<ScriptedOutputs> outputs = std::make_shared<ScriptedOutputs>();

    VatBookSession()
    {
        auto ws = books();
        domain::copyPeriodsToVatBooks(*ws);
        outputs->printTo = QDir(dir.path()).filePath("printed.pdf");
    }

    // GK and KPI, as another station opens them.
    std::unique_ptr<engine::Workspace> books()
    {
        auto ws = std::make_unique<engine::Workspace>("other");
        ws->attach(session.gkPath, "GK");
        ws->attach(app::vatBooksPath(session), "KPI");
        return ws;
    }

    app::VatBookForm* open(domain::VatBook book)
    {
        auto* form = new app::VatBookForm(*window, app::vatBookSetup(book));
        form->setReportOutputs(outputs);
        form->open();
        return form;
    }

    void click(app::NavButton button) { clickToolbar(*window, button); }

    // Stored entries of a book, each as "zap_st:izpisan" in number order (the EU books: "zap_st").
    QStringList printedFlags(domain::VatBook book)
    {
        auto ws = books();
        engine::Cursor c(*ws, "KPI", domain::vatBookTable(book).table);
        c.setOrder("zap_st");
        QStringList flags;
        for (bool more = c.first(); more; more = c.next())
            flags << (domain::vatBookTable(book).printedFlag
                          ? QStringLiteral("%1:%2").arg(c.number("zap_st").units()).arg(c.flag("izpisan") ? 1 : 0)
                          : QString::number(c.number("zap_st").units()));
        return flags;
    }

    // Entries numbered 1..n, stored as earlier sessions left them.
    void storeEntries(domain::VatBook book, int n, const QDate& date)
    {
        auto ws = books();
        engine::Cursor c(*ws, "KPI", domain::vatBookTable(book).table);
        ws->atomically([&] {
            for (int i = 1; i <= n; ++i)
                domain::appendRecord(c, {{"zap_st", engine::Value::integer(i)},
                                         {domain::vatBookTable(book).printDate.toLatin1().constData(),
                                          engine::Value(date.addDays(i))},
                                         {"sif_ob", engine::Value("03")}});
            return true;
        });
    }

    QStringList messages() const
    {
        QStringList texts;
        for (const auto& s : prompter.shown)
            if (s.kind == "message")
                texts << s.title + u'|' + s.text;
        return texts;
    }
};

inline void typeInto(app::VatBookForm& form, const QString& field, const QString& text)
{
    typeAndTab(form.lineEdit(field), text);
}

inline QString shown(app::VatBookForm& form, const QString& field)
{
    return form.lineEdit(field)->text();
}

} // namespace gk::test
