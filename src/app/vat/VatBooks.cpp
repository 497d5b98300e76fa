#include "app/vat/VatBooks.h"

#include "app/framework/ActionGuard.h"
#include "app/shell/MainWindow.h"
#include "app/vat/VatBookForm.h"

namespace gk::app {

QList<VatBookForm*> openHandedBooks(MainWindow& main, const QList<domain::VatBookEntry>& books)
{
    QList<VatBookForm*> opened;
    for (const domain::VatBookEntry& entry : books) {
        const VatBookSetup* setup = vatBookSetup(entry.form);
        if (!setup)
            continue;
        // A book that cannot open (its database held exclusively elsewhere) says why; the
        // posting line is stored already and the other books still open.
        VatBookForm* form = nullptr;
        if (!runGuarded(main.prompter(), nullptr, [&] { form = new VatBookForm(main, *setup); }))
            continue;
        form->open();
        form->guarded([&] { form->startFromPosting(entry); });
        opened << form;
    }
    return opened;
}

} // namespace gk::app
