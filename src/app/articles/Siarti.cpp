/*
 * Fills in the article form: its code lookup, entry page, tariff and group lists, and what happens
 * on New, on a change of editing state and on a redraw. The table's current row is the shared
 * state: rules change it, and refresh() then carries it back into the lookups, title, pictures and
 * colour. m_code is the one text behind the code lookups of two pages. New only opens the code
 * fields; a code without a row leads to an offer to add it, and once editing begins
 * editingChanged() closes the fields and reloads the lists.
 */
#include "app/articles/Siarti.h"

#include "app/articles/PictureBox.h"
#include "app/framework/ActionGuard.h"
#include "app/framework/ControlSwitch.h"
#include "app/framework/Mpmover.h"
#include "app/lookups/LookupField.h"
#include "domain/articles/ArticleRules.h"
#include "engine/Cursor.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

namespace gk::app {

namespace {

const QString Sifranti = QStringLiteral("SIFRANTI");

// The returned initialiser is positional and nearly all its parts are strings, so two swapped
// entries would still compile. Keep them in the order in which CodeListSetup declares its members.
CodeListSetup siartiSetup()
{
    const QList<GridColumn> overview{{QStringLiteral("sif_ar"), QStringLiteral("Šifra")},
                                     {QStringLiteral("naz_ar"), QStringLiteral("Naziv")},
                                     {QStringLiteral("em_ar"), QStringLiteral("EM")},
                                     {QStringLiteral("sta_ar"), QStringLiteral("Zaloga")},
                                     {QStringLiteral("ncena_ar"), QStringLiteral("Nabavna cena")},
                                     {QStringLiteral("pcena_ar"), QStringLiteral("Prodajna cena")},
                                     {QStringLiteral("sif_da"), QStringLiteral("Tarifa")},
                                     {QStringLiteral("min_ar"), QStringLiteral("Min. količina")},
                                     {QStringLiteral("skl_ar"), QStringLiteral("Skladišče")}};
    // The save asks in an order of its own (articleSaveRefusal), so nothing is required here.
    return {QStringLiteral("SIARTI"), QString(), Sifranti, QStringLiteral("ARTI"), QStringLiteral("naz_ar"),
            QStringLiteral("sif_ar"), {}, overview, QStringLiteral("naz_ar"), QString()};
}

} // namespace

// The order of steps matters. The cursors and the second binder must exist before the pages that
// use them: buildPrintoutsPage() dereferences m_rangeArti and buildInternetPage() binds through
// m_internetBinder. setCodeFieldsUsable() has to wait for both pages, because m_internetCode is
// null until the Internet page is built.
Siarti::Siarti(MainWindow& main) : CodeListForm(main, siartiSetup())
{
    // GRUP and DAVK get cursors of their own, ordered by code. groupChosen() seeks with a sif_gr
    // value and so depends on that order.
    m_grup = &openTable(Sifranti, QStringLiteral("GRUP"));
    m_grup->setOrder(QStringLiteral("sif_gr"));
    m_davk = &openTable(Sifranti, QStringLiteral("DAVK"));
    m_davk->setOrder(QStringLiteral("sif_da"));
    m_rangeArti = &openTable(Sifranti, QStringLiteral("ARTI"));
    m_internetBinder = new FieldBinder(table(), prompter(), this);
    buildEntryPage();
    // Inserting at 1 first pushes the later pages one place on, so Pregled comes to stand at 2 and
    // the insert at 3 lands right behind it. The base form's printout page then ends up at 4,
    // which is CenikPage; it is renamed through its widget, not through a number.
    pages()->insertTab(InternetPage, buildInternetPage(), QStringLiteral("Internet"));
    pages()->insertTab(IzpisiPage, buildPrintoutsPage(), QStringLiteral("Izpisi"));
    pages()->setTabText(pages()->indexOf(printoutsPage()), QStringLiteral("Cenik"));
    buildCenikButtons();
    setCodeFieldsUsable(false);
}

// Makes one of the two code lookups. Both are tied to m_code, so code that changes this text must
// call load() on each of them, as refresh() and newRecord() do.
IsciAr* Siarti::codeField(QWidget* parent)
{
    auto* lookup = new IsciAr(mainWindow(), table(), parent);
    lookup->setPolje(m_code, 13);
    lookup->setDodaj(true);
    // A code that has its row passes at once. offerToAdd() is reached only when the table has no
    // row, and its answer then decides whether the code is accepted.
    lookup->setValid([this] { return table().hasRow() || offerToAdd(m_code); });
    // Usable from New on only, which the form sets itself.
    keepStateOnSwitch(lookup);
    return lookup;
}

void Siarti::buildEntryPage()
{
    using Options = FieldBinder::Options;
    m_codeLookup = codeField(entryPage());
    // The code is saved and refused under its field's name.
    m_codeLookup->setObjectName(QStringLiteral("sif_ar"));
    setCodeLookup(m_codeLookup);
    addRow(QStringLiteral("Šifra artikla"), m_codeLookup);
    captionFollows(addLine(QStringLiteral("Naziv artikla"), QStringLiteral("naz_ar"), Options{0, true, true}));
    addLine(QStringLiteral("Enota mere"), QStringLiteral("em_ar"), Options{3, false, true});

    // The entries come from a function and not from a fixed list, so the reload() in
    // editingChanged() can pick up tariffs added since the form was opened.
    m_tariff = new ChoiceList(entryPage());
    m_tariff->setObjectName(QStringLiteral("sif_da"));
    m_tariff->setSource([this] { return tariffEntries(); });
    binder().bind(m_tariff, QStringLiteral("sif_da"));
    addRow(QStringLiteral("Šifra tarifne številke"), m_tariff);

    m_group = new ChoiceList(entryPage());
    m_group->setObjectName(QStringLiteral("sif_gr"));
    m_group->setSource([this] { return groupEntries(false); });
    binder().bind(m_group, QStringLiteral("sif_gr"));
    // Qt sends activated only when the user picks an entry, not when code changes the index.
    // Showing another article therefore does not overwrite its discount with that of its group;
    // picking the same group again does take the discount anew.
    onAction(m_group, &QComboBox::activated, this, [this] { groupChosen(m_group); });
    addRow(QStringLiteral("Šifra glavne grupe"), m_group);

    const Options price{0, false, true, 0, false};
    // The purchase price stays read-only whatever the warehouse flag says; showPricesEnterable()
    // switches only the two prices that follow.
    addLine(QStringLiteral("Privzeta Nabavna cena"), QStringLiteral("ncena_ar"), price)->setReadOnly(true);
    addLine(QStringLiteral("Privzeta Prodajna cena"), QStringLiteral("pcena_ar"), price);
    addLine(QStringLiteral("Privzeta Maloprodajna cena"), QStringLiteral("mpcena_ar"), price);

    // Puts a quantity limit and the price that goes with it on one row, each bound to its own
    // field: meja1 pairs with pcena1_ar, and meja2 with pcena2_ar.
    const auto limitRow = [this, price](const QString& caption, const QString& limit, const QString& limitPrice) {
        auto* row = new QWidget(entryPage());
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* l = new QLineEdit(row);
        l->setObjectName(limit);
        binder().bind(l, limit, FieldBinder::Options{0, false, true, 0, false});
        auto* p = new QLineEdit(row);
        p->setObjectName(limitPrice);
        binder().bind(p, limitPrice, price);
        h->addWidget(new QLabel(QStringLiteral("Količina"), row));
        h->addWidget(l, 1);
        h->addWidget(new QLabel(QStringLiteral("Cena"), row));
        h->addWidget(p, 1);
        addRow(caption, row);
    };
    limitRow(QStringLiteral("PODATKI B"), QStringLiteral("meja1"), QStringLiteral("pcena1_ar"));
    limitRow(QStringLiteral("PODATKI C"), QStringLiteral("meja2"), QStringLiteral("pcena2_ar"));

    const auto flagBox = [this](const QString& caption, const QString& field) {
        auto* box = new QCheckBox(caption, entryPage());
        box->setObjectName(field);
        binder().bind(box, field);
        addRow(box);
        return box;
    };
    m_warehouse = flagBox(QStringLiteral("Vodim v skladišču"), QStringLiteral("skl_ar"));
    // Qt sends clicked for the user's own clicks but not for setChecked(), so this covers only a
    // change by hand. When another row is shown, refresh() calls showPricesEnterable() itself.
    connect(m_warehouse, &QCheckBox::clicked, this, [this] { showPricesEnterable(); });
    flagBox(QStringLiteral("Aktiven"), QStringLiteral("veljaven_ar"));
    addLine(QStringLiteral("Minimalna količina"), QStringLiteral("min_ar"), Options{0, false, true, 0, false});
    addLine(QStringLiteral("EAN"), QStringLiteral("ean_ar"), Options{15, false, true});
    flagBox(QStringLiteral("Sestavljen"), QStringLiteral("sestavljen"));
    addLine(QStringLiteral("Nahajališče"), QStringLiteral("polica"), Options{30, false, true});
    addLine(QStringLiteral("Povprečna cena"), QStringLiteral("povcena_ar"), price)->setReadOnly(true);
    addLine(QStringLiteral("Zaloga"), QStringLiteral("sta_ar"), Options{})->setReadOnly(true);
    auto* notes = new QPlainTextEdit(entryPage());
    notes->setObjectName(QStringLiteral("opombe_ar"));
    notes->setMaximumHeight(50);
    binder().bind(notes, QStringLiteral("opombe_ar"));
    addRow(QStringLiteral("Opombe"), notes);
    flagBox(QStringLiteral("Črtna koda s težo"), QStringLiteral("vnos_teze"));
}

// Walks the whole of DAVK and gives each tariff three columns (code, name, rate), with the trimmed
// code as the entry's value. The walk moves m_davk, so nothing may rely on its position
// afterwards. An empty table gives an empty list.
QList<ChoiceList::Entry> Siarti::tariffEntries()
{
    QList<ChoiceList::Entry> entries;
    for (bool on = m_davk->first(); on; on = m_davk->next()) {
        const QString code = m_davk->text(QStringLiteral("sif_da")).trimmed();
        entries << ChoiceList::Entry{{code, m_davk->text(QStringLiteral("naz_da")).trimmed(),
                                      m_davk->number(QStringLiteral("stopnja_da")).toString()},
                                     code};
    }
    return entries;
}

// Serves the group lists of the entry and Internet pages as well as both bounds of the price
// lists. Each call runs m_grup to its end, which is why groupChosen() must seek its group again
// before reading from it.
QList<ChoiceList::Entry> Siarti::groupEntries(bool withNone)
{
    QList<ChoiceList::Entry> entries;
    // A bound of "Izpisi" may be left open: an empty entry sets no limit.
    if (withNone)
        entries << ChoiceList::Entry{{QString()}, QString()};
    for (bool on = m_grup->first(); on; on = m_grup->next()) {
        const QString code = m_grup->text(QStringLiteral("sif_gr")).trimmed();
        entries << ChoiceList::Entry{{code, m_grup->text(QStringLiteral("naz_gr")).trimmed()}, code};
    }
    return entries;
}

// Shared by the group lists of both pages, so the list that was used is passed in. Nothing happens
// while browsing, without a row or with no entry selected, and a code not found in GRUP leaves the
// discount as it was.
void Siarti::groupChosen(ChoiceList* list)
{
    if (!isEditing() || !table().hasRow() || list->currentIndex() < 0)
        return;
    if (!m_grup->seek({engine::Value(list->valueAt(list->currentIndex()))}))
        return;
    // The rule changes the table's row and not the widgets, so only the refresh() after it makes
    // the result visible on the pages.
    domain::takeGroupDiscount(table(), m_grup->number(QStringLiteral("popust_gr")));
    refresh();
}

// Works out the internet price from the row as it stands, so the typed discount must already be in
// the table. Leaving the field while browsing changes nothing.
void Siarti::discountLeft()
{
    if (!isEditing() || !table().hasRow())
        return;
    domain::deriveInternetPrice(table());
    refresh();
}

// Goes by the check box and not by skl_ar in the table, so the box must already show the current
// row. That is why refresh() calls this after CodeListForm::refresh().
void Siarti::showPricesEnterable()
{
    // A warehouse article's prices come from the warehouse module.
    const bool held = m_warehouse->isChecked();
    for (const char* field : {"pcena_ar", "mpcena_ar"})
        if (auto* edit = qobject_cast<QLineEdit*>(fieldWidget(QString::fromLatin1(field))))
            edit->setReadOnly(held);
}

// Switches both lookups together. At most one of them can hold the focus, so when they are turned
// off the other one goes off at once and only the focused one waits for the event loop.
void Siarti::setCodeFieldsUsable(bool usable)
{
    for (IsciAr* lookup : {m_codeLookup, m_internetCode}) {
        // Left by Tab into the editing state, the field must not lose the focus under the key
        // that is moving it on: it goes off once the key is done.
        if (!usable && lookup->textBox()->hasFocus())
            QMetaObject::invokeMethod(lookup, [lookup] { lookup->setEnabled(false); }, Qt::QueuedConnection);
        else
            lookup->setEnabled(usable);
    }
}

void Siarti::newRecord()
{
    // No row yet: leaving the code field with a code offers to add it.
    pages()->setCurrentIndex(VnosPage);
    // A disabled field cannot take the focus, so enabling has to come before the setFocus() below.
    // m_code is emptied before the two load() calls because both lookups show it.
    setCodeFieldsUsable(true);
    m_code.clear();
    m_codeLookup->load();
    m_internetCode->load();
    codeEdit()->setFocus();
    // After the selection that entering the field makes, which would put the caret at the end.
    QTimer::singleShot(0, codeEdit(), [edit = codeEdit()] { edit->setCursorPosition(0); });
}

// Reads the table's row and not the widgets, so what is checked is what would be stored. The four
// values are positional: code, weight flag, tariff and group.
std::optional<domain::Refusal> Siarti::checkBeforeStore()
{
    return domain::articleSaveRefusal({table().text(QStringLiteral("sif_ar")), table().flag(QStringLiteral("vnos_teze")),
                                       table().text(QStringLiteral("sif_da")), table().text(QStringLiteral("sif_gr"))});
}

// Runs at the start and at the end of an edit, and the code fields go off in both cases; only
// newRecord() turns them on. The lists are reloaded before refresh(), so the row is shown against
// the current entries.
void Siarti::editingChanged(bool editing)
{
    // The overview does not see the row being edited; it waits until the edit ends.
    overview()->setEnabled(!editing);
    setCodeFieldsUsable(false);
    if (editing) {
        m_tariff->reload();
        m_group->reload();
        m_internetGroup->reload();
        refresh();
        // The user goes on with the name, once the key that left the code field is done
        // (the fields it would have moved to were still disabled then).
        QMetaObject::invokeMethod(this, [this] {
            // The edit may have ended before this queued call runs, so the state is asked again.
            // Queued calls run in the order they were posted, so a code field waiting to be
            // disabled goes off before the name gets the focus.
            if (isEditing())
                fieldWidget(QStringLiteral("naz_ar"))->setFocus(Qt::OtherFocusReason);
        }, Qt::QueuedConnection);
    }
}

// Shows the current row everywhere, or blanks when there is none. m_code is set before the lookups
// load it, which also means that a refresh replaces whatever was typed in the code field with the
// row's own code.
void Siarti::refresh()
{
    m_code = table().hasRow() ? table().text(QStringLiteral("sif_ar")).trimmed() : QString();
    m_codeLookup->load();
    m_internetCode->load();
    CodeListForm::refresh();
    const QString name = table().hasRow() ? table().text(QStringLiteral("naz_ar")).trimmed() : QString();
    setWindowTitle(name);
    m_internetName->setText(name);
    showPricesEnterable();
    m_smallPicture->showPicture(table().hasRow() ? table().text(QStringLiteral("slika_ar")) : QString());
    m_largePicture->showPicture(table().hasRow() ? table().text(QStringLiteral("slika_arv")) : QString());
    showColour();
}

} // namespace gk::app
