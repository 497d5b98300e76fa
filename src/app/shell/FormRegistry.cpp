/*
 * Keeps a table from form names to factories and opens forms from it by name. registerForms()
 * fills the table, create() builds a form under a guard, and open() also shows it in the way its
 * kind asks for. Record forms are the exception, since they place themselves whatever kind they
 * were registered with. The command window is itself an entry and calls back into the same
 * registry for DO FORM, so the registry must outlive the factories and the windows made from them.
 */
#include "app/shell/FormRegistry.h"

#include "app/articles/Siarti.h"
#include "app/audit/Revizija.h"
#include "app/codelists/CodeLists.h"
#include "app/codelists/Sikopl.h"
#include "app/framework/ActionGuard.h"
#include "app/framework/Mkfform.h"
#include "app/framework/Prompter.h"
#include "app/interest/Obre.h"
#include "app/interest/Obrevnos.h"
#include "app/interest/Siobre.h"
#include "app/ledger/Promgkiz.h"
#include "app/maintenance/BackupForms.h"
#include "app/maintenance/Oruvoz.h"
#include "app/ledger/Prompre.h"
#include "app/maintenance/Orinde.h"
#include "app/maintenance/Orsald.h"
#include "app/openitems/Promsa.h"
#include "app/openitems/Promsaiz.h"
#include "app/openitems/TransferForms.h"
#include "app/openitems/Zapiranje.h"
#include "app/posting/PostingTools.h"
#include "app/posting/Prom.h"
#include "app/shell/CommandPrompt.h"
#include "app/shell/Gkvizi.h"
#include "app/shell/MainWindow.h"
#include "app/shell/PodaForm.h"
#include "app/shell/Session.h"
#include "app/vat/Knjigaddv.h"
#include "app/vat/VatBookForm.h"
#include "domain/users/AccessLevels.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace gk::app {

// Names are stored in upper case, and the lookups convert theirs the same way, so "prom" finds
// PROM. Blanks are trimmed in the lookups but not here, so a name has to be registered without
// them. Adding a name again replaces its earlier entry.
void FormRegistry::add(const QString& name, Factory factory, Kind kind)
{
    m_entries.insert(name.toUpper(), Entry{std::move(factory), kind});
}

bool FormRegistry::contains(const QString& name) const
{
    return m_entries.contains(name.trimmed().toUpper());
}

QStringList FormRegistry::names() const
{
    // Sorted so that the list does not depend on the table's own order; the command window's help
    // prints it as it comes.
    QStringList list = m_entries.keys();
    list.sort();
    return list;
}

// Null has three causes: the name is unknown, the factory failed and the message has been shown,
// or the factory itself returned null, as the access checks in registerForms() do.
QWidget* FormRegistry::create(const QString& name, MainWindow& window) const
{
    const auto it = m_entries.constFind(name.trimmed().toUpper());
    if (it == m_entries.constEnd())
        return nullptr;
    // The menu and the command window open forms: a form that cannot open (a table another
    // workstation holds exclusively, a read-only file) says why, and the program goes on.
    QWidget* form = nullptr;
    if (!runGuarded(window.prompter(), nullptr, [&] { form = it->factory(window); }))
        return nullptr;
    return form;
}

namespace {

// Keys go where the user types first: the field the form chose, else its first field, as a
// click into the window would put them (a form that takes no focus itself would swallow them).
void focusFirstField(QWidget* form)
{
    // focusWidget() remembers the child that last asked for focus, even before the window was
    // shown, so a choice made in a form's constructor is respected.
    if (QWidget* chosen = form->focusWidget(); chosen && chosen != form) {
        chosen->setFocus();
        return;
    }
    if (form->focusPolicy() != Qt::NoFocus) {
        form->setFocus();
        return;
    }
    // The focus chain is a ring that can lead out of the form, so the walk stops on returning to
    // the form or on meeting a widget outside it. Fields that are hidden, disabled or not
    // reachable by Tab are skipped.
    for (QWidget* w = form->nextInFocusChain(); w && w != form && form->isAncestorOf(w); w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(form) && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    // Last resort when no field qualifies; if the form has a focus proxy, Qt passes the focus on
    // to it.
    form->setFocus();
}

} // namespace

// Returns null when create() gave no form; its message, if any, has been shown by then, so callers
// need not add one.
QWidget* FormRegistry::open(const QString& name, MainWindow& window) const
{
    QWidget* form = create(name, window);
    if (!form)
        return nullptr;
    // create() succeeded with the same name, so the entry exists and it->kind can be read without
    // a check.
    const auto it = m_entries.constFind(name.trimmed().toUpper());
    // A record form places itself in the main window's area and tells the toolbar.
    if (auto* record = qobject_cast<Mkfform*>(form)) {
        record->open();
        return record;
    }
    switch (it->kind) {
    case Kind::Child: {
        // A form asks for its frame's buttons through its own window hints.
        QMdiSubWindow* sub = window.workspace()->addSubWindow(form, form->windowFlags() & ~Qt::WindowType_Mask);
        sub->show();
        // Comes after show(), so that the fields are laid out and the focus has a visible window
        // to go to.
        focusFirstField(form);
        break;
    }
    case Kind::Modal:
        // Shown, not exec()'d: modal all the same, and nothing waits inside a nested loop.
        form->setWindowModality(Qt::ApplicationModal);
        [[fallthrough]];
    case Kind::Window:
        // These forms are top-level windows outside the main window's area, so they have to delete
        // themselves on closing.
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
        form->raise();
        form->activateWindow();
        break;
    }
    return form;
}

// Stores factories and builds no form yet: a form's constructor runs when it is opened, with the
// main window and session as they are then. Some names share a class and differ in the kind passed
// to it, such as SISTM, SIVALU and SIOBDO.
void registerForms(FormRegistry& registry)
{
    registry.add(QStringLiteral("PODA"), [](MainWindow& w) {
        return new PodaForm(w.session().podaPath, w.prompter(), &w);
    }, FormRegistry::Kind::Modal);
    registry.add(QStringLiteral("PROM"), [](MainWindow& w) { return new Prom(w); });
    registry.add(QStringLiteral("PROMPRE"), [](MainWindow& w) { return new Prompre(w); });
    registry.add(QStringLiteral("PROMSA"), [](MainWindow& w) { return new Promsa(w); });
    registry.add(QStringLiteral("SIUPOR"), [](MainWindow& w) { return new Siupor(w); });
    registry.add(QStringLiteral("SIKOPL"), sikoplEntry(registry));
    registry.add(QStringLiteral("SISIKOPL"), [](MainWindow& w) { return new Sisikopl(w); });
    registry.add(QStringLiteral("SIPART"), [](MainWindow& w) { return new Sipart(w); });
    registry.add(QStringLiteral("SIARTI"), [](MainWindow& w) { return new Siarti(w); });
    registry.add(QStringLiteral("SISTM"), [](MainWindow& w) { return new SmallCodeList(w, SmallCodeList::Kind::Stm); });
    registry.add(QStringLiteral("SIVALU"), [](MainWindow& w) { return new SmallCodeList(w, SmallCodeList::Kind::Valu); });
    registry.add(QStringLiteral("SIOBDO"), [](MainWindow& w) { return new SmallCodeList(w, SmallCodeList::Kind::Obdo); });
    registry.add(QStringLiteral("PROMGKIZ"), [](MainWindow& w) { return new Promgkiz(w); });
    registry.add(QStringLiteral("ORSUMI"), [](MainWindow& w) { return new Orsumi(w); }, FormRegistry::Kind::Modal);
    registry.add(QStringLiteral("ORPREVERI"), [](MainWindow& w) { return new Orpreveri(w); });
    registry.add(QStringLiteral("PROMSAIZ"), [](MainWindow& w) { return new Promsaiz(w); });
    registry.add(QStringLiteral("ORPRENOS_KONTO"), [](MainWindow& w) { return new OrprenosKonto(w); });
    registry.add(QStringLiteral("ORSHRA"), [](MainWindow& w) { return new Orshra(w); });
    registry.add(QStringLiteral("ORREST"), [](MainWindow& w) { return new Orrest(w); });
    registry.add(QStringLiteral("ORUVOZ"), [](MainWindow& w) { return new Oruvoz(w); });
    // The access level is checked inside the factory, so the menu and DO FORM meet the same check.
    // A refusal returns null without a message. The return type is spelled out because the two
    // returns have different types.
    registry.add(QStringLiteral("REVIZIJA"), [](MainWindow& w) -> QWidget* {
        if (!domain::formGate(QStringLiteral("REVIZIJA")).admits(w.session().sto_up))
            return nullptr;
        return new Revizija(w);
    }, FormRegistry::Kind::Child);
    registry.add(QStringLiteral("KNJIGADDV"), [](MainWindow& w) { return new Knjigaddv(w); }, FormRegistry::Kind::Modal);
    // One entry per VAT book, under the name its setup gives. The book is captured by value
    // because the loop variable is gone by the time a form is opened.
    for (domain::VatBook book : {domain::VatBook::Received, domain::VatBook::Issued, domain::VatBook::ReceivedEu,
                                 domain::VatBook::IssuedEu, domain::VatBook::Import})
        registry.add(vatBookSetup(book).name, [book](MainWindow& w) { return new VatBookForm(w, vatBookSetup(book)); });
    registry.add(QStringLiteral("SIOBRE"), [](MainWindow& w) { return new Siobre(w); });
    registry.add(QStringLiteral("OBRE"), [](MainWindow& w) { return new Obre(w); });
    registry.add(QStringLiteral("OBREVNOS"), [](MainWindow& w) { return new Obrevnos(w); });
    registry.add(QStringLiteral("ZAPIRANJE"), [](MainWindow& w) { return new Zapiranje(w, Zapiranje::Kind::ByLinkedDocument); });
    registry.add(QStringLiteral("ZAPIRANJE_AVT"), [](MainWindow& w) { return new Zapiranje(w, Zapiranje::Kind::Automatic); });
    registry.add(QStringLiteral("PROMSAZA"), [](MainWindow& w) { return new Promsaza(w); });
    registry.add(QStringLiteral("PROMSTMZA"), [](MainWindow& w) { return new Promstmza(w); });
    registry.add(QStringLiteral("ORSALD"), [](MainWindow& w) { return new Orsald(w); });
    registry.add(QStringLiteral("ORINDE"), [](MainWindow& w) { return new Orinde(w); });
    registry.add(QStringLiteral("GKVIZI"), [](MainWindow& w) {
        return new Gkvizi(w.session().programVersion, &w);
    }, FormRegistry::Kind::Window);
    // The registry and the main window are captured by reference, so both must outlive an open
    // command window. The list of names is read when the window opens, so it also holds forms
    // registered after this entry.
    registry.add(QStringLiteral("COMMAND_PROMPT"), [&registry](MainWindow& w) -> QWidget* {
        if (!domain::commandWindowGate().admits(w.session().sto_up))
            return nullptr;
        return new CommandPrompt(w.session(), w.prompter(), [&registry, &w](const QString& name) {
            // An unknown name returns false, which the interpreter reports as a form that does not
            // exist. A known form that fails to open still returns true, so the user does not get
            // a second, misleading message.
            if (!registry.contains(name))
                return false;
            registry.open(name, w); // a form that refuses to open has said why itself
            return true;
        }, registry.names());
    });
}

} // namespace gk::app
