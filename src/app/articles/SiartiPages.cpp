/*
 * Builds the Internet page and the page of price lists, adds the three printout buttons to the
 * base form's mover page, and carries out what their controls do. Picture and colour choices are
 * written to the table's row, only while an article is being edited, and refresh() then shows
 * them. The price lists take their range from two article lookups and two group lists, whereas the
 * other printouts take the names selected in the mover. The builders are run by the constructor,
 * after the cursors and the second binder exist.
 */
#include "app/articles/Siarti.h"

#include "app/articles/PictureBox.h"
#include "app/framework/ActionGuard.h"
#include "app/framework/ControlSwitch.h"
#include "app/framework/Mpmover.h"
#include "app/framework/Prompter.h"
#include "app/lookups/LookupField.h"
#include "app/report/CodeListReports.h"
#include "app/report/ReportRunner.h"
#include "domain/articles/ArticleRules.h"
#include "engine/Cursor.h"
#include "report/ArticleReports.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace gk::app {

namespace {

// The table and column that go with mover()->selected() in the printouts of Cenik. The mover works
// with article names, so the column has to be naz_ar and not the code.
const QString Arti = QStringLiteral("ARTI");
const QString ChosenField = QStringLiteral("naz_ar");

} // namespace

// ---------------------------------------------------------------- "Internet"

QWidget* Siarti::buildInternetPage()
{
    // Made without a parent: the tab widget takes the page over when the constructor inserts it.
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    m_internetCode = codeField(page);
    // Fields that also stand on the entry page get the suffix _internet here, so that no two
    // widgets of the form share an object name.
    m_internetCode->setObjectName(QStringLiteral("sif_ar_internet"));
    form->addRow(QStringLiteral("Šifra artikla"), m_internetCode);
    m_internetName = new QLabel(page);
    form->addRow(QStringLiteral("Naziv artikla"), m_internetName);

    m_internetGroup = new ChoiceList(page);
    m_internetGroup->setObjectName(QStringLiteral("sif_gr_internet"));
    m_internetGroup->setSource([this] { return groupEntries(false); });
    // sif_gr and sta_ar are already bound on the entry page through binder(), so their second
    // widgets go through m_internetBinder. Fields that stand only on this page, such as popust_ar,
    // use binder().
    m_internetBinder->bind(m_internetGroup, QStringLiteral("sif_gr"));
    onAction(m_internetGroup, &QComboBox::activated, this, [this] { groupChosen(m_internetGroup); });
    form->addRow(QStringLiteral("Šifra glavne grupe"), m_internetGroup);

    auto* stock = new QLineEdit(page);
    stock->setObjectName(QStringLiteral("sta_ar_internet"));
    stock->setReadOnly(true);
    m_internetBinder->bind(stock, QStringLiteral("sta_ar"));
    form->addRow(QStringLiteral("Zaloga"), stock);

    const auto flagBox = [this, page, form](const QString& caption, const QString& field) {
        auto* box = new QCheckBox(caption, page);
        box->setObjectName(field);
        binder().bind(box, field);
        form->addRow(box);
    };
    flagBox(QStringLiteral("Cenik za Web"), QStringLiteral("prenos_ce"));
    flagBox(QStringLiteral("Akcija"), QStringLiteral("akcija_ar"));
    auto* discount = new QLineEdit(page);
    discount->setObjectName(QStringLiteral("popust_ar"));
    // Bound before discountLeft() is connected below. Qt runs slots in the order of their
    // connection, so turning the two round would work out the internet price from the old
    // discount.
    binder().bind(discount, QStringLiteral("popust_ar"), FieldBinder::Options{0, false, true, 2, false});
    // After the binder has written what was typed.
    onAction(discount, &QLineEdit::editingFinished, this, [this] { discountLeft(); });
    form->addRow(QStringLiteral("Privzeti popust za internet"), discount);
    auto* webPrice = new QLineEdit(page);
    webPrice->setObjectName(QStringLiteral("webcena_ar"));
    binder().bind(webPrice, QStringLiteral("webcena_ar"), FieldBinder::Options{0, false, true, 0, false});
    form->addRow(QStringLiteral("Privzeta internetna cena"), webPrice);

    auto* pictures = new QWidget(page);
    auto* grid = new QGridLayout(pictures);
    grid->setContentsMargins(0, 0, 0, 0);
    m_smallPicture = new PictureBox(50, QStringLiteral("Velikost 50x50"), pictures);
    m_smallPicture->setObjectName(QStringLiteral("slika_ar"));
    m_largePicture = new PictureBox(200, QStringLiteral("Velikost 200x200"), pictures);
    m_largePicture->setObjectName(QStringLiteral("slika_arv"));
    m_browseSmall = new QPushButton(QStringLiteral("Prebrskaj"), pictures);
    m_browseSmall->setObjectName(QStringLiteral("prebrskaj_ar"));
    m_browseLarge = new QPushButton(QStringLiteral("Prebrskaj"), pictures);
    m_browseLarge->setObjectName(QStringLiteral("prebrskaj_arv"));
    grid->addWidget(m_smallPicture, 0, 0, Qt::AlignTop);
    grid->addWidget(m_largePicture, 0, 1);
    grid->addWidget(m_browseSmall, 1, 0);
    grid->addWidget(m_browseLarge, 1, 1);
    form->addRow(pictures);
    // A click on the picture and a click on its button do the same for one field. The field name
    // is captured by value because the handlers run long after the tuples of this loop are gone.
    for (auto [box, button, field] : {std::tuple{m_smallPicture, m_browseSmall, QStringLiteral("slika_ar")},
                                      std::tuple{m_largePicture, m_browseLarge, QStringLiteral("slika_arv")}}) {
        onAction(box, &PictureBox::clicked, this, [this, field] { choosePicture(field); });
        onAction(button, &QPushButton::clicked, this, [this, field] { choosePicture(field); });
    }

    flagBox(QStringLiteral("Pokaži barvo artikla"), QStringLiteral("barva_ar"));
    auto* colourRow = new QWidget(page);
    auto* h = new QHBoxLayout(colourRow);
    h->setContentsMargins(0, 0, 0, 0);
    m_swatch = new QLabel(colourRow);
    m_swatch->setObjectName(QStringLiteral("barva"));
    m_swatch->setFixedSize(40, 20);
    m_swatch->setFrameShape(QFrame::Box);
    // A label paints its palette's Window colour only with this set; without it the colour set by
    // showColour() would not be sure to appear.
    m_swatch->setAutoFillBackground(true);
    m_colourButton = new QPushButton(QStringLiteral("Izberi barvo"), colourRow);
    h->addWidget(m_swatch);
    h->addWidget(m_colourButton);
    h->addStretch(1);
    form->addRow(colourRow);
    onAction(m_colourButton, &QPushButton::clicked, this, [this] { chooseColour(); });
    return page;
}

// Lets the user pick a file and puts its path into the given field, slika_ar or slika_arv. The row
// changes only after the choice has passed storedPicturePath(); a cancelled dialog or a refusal
// leaves the old picture in place.
void Siarti::choosePicture(const QString& field)
{
    // A picture belongs to the article being edited; while browsing a click shows, not asks.
    if (!isEditing() || !table().hasRow())
        return;
    const QString chosen = prompter().openFile(QStringLiteral("Poišči sliko"), QDir::currentPath(),
                                               QStringLiteral("Slike (*.jpg *.jpeg *.gif *.png)"));
    if (chosen.isEmpty())
        return;
    // The folder the dialog opened in is also the one the path is judged against, and the field is
    // passed on because the rule is told which picture it is for.
    const domain::PicturePath stored = domain::storedPicturePath(chosen, QDir::currentPath(), field);
    if (stored.refusal) {
        prompter().message(QStringLiteral("Napaka"), stored.refusal->text, Icon::Stop);
        return;
    }
    // The path goes into the table first, since refresh() reads slika_ar and slika_arv from there
    // to fill the picture boxes.
    table().setValue(field, engine::Value(stored.path));
    refresh();
}

// Opens the colour dialog on the article's present colour and writes the choice back as three
// separate fields, red, green and blue, which belong together and must be set together.
void Siarti::chooseColour()
{
    if (!isEditing() || !table().hasRow())
        return;
    const QColor current(int(table().number(QStringLiteral("barva_ar_r")).units()),
                         int(table().number(QStringLiteral("barva_ar_g")).units()),
                         int(table().number(QStringLiteral("barva_ar_b")).units()));
    QColorDialog dialog(current, this);
    // A runner takes the place of exec() and has to finish the dialog itself. A dialog that nobody
    // accepts keeps the result Rejected, so the check below then leaves the row alone.
    if (m_colourRunner)
        m_colourRunner(dialog);
    else
        dialog.exec();
    if (dialog.result() != QDialog::Accepted)
        return;
    const QColor chosen = dialog.selectedColor();
    // Kept the way the suite's other modules read it: the parts of one colour value.
    const domain::Rgb rgb =
        domain::rgbOfColourValue(domain::colourValue({chosen.red(), chosen.green(), chosen.blue()}));
    table().setValue(QStringLiteral("barva_ar_r"), engine::Value::integer(rgb.red));
    table().setValue(QStringLiteral("barva_ar_g"), engine::Value::integer(rgb.green));
    table().setValue(QStringLiteral("barva_ar_b"), engine::Value::integer(rgb.blue));
    refresh();
}

// Paints the swatch from the three colour fields. The flag barva_ar plays no part here, so the
// swatch shows the colour even when that box is not ticked. Without a row each part is 255, which
// gives white (255, 255, 255).
void Siarti::showColour()
{
    const auto part = [this](const char* field) {
        return table().hasRow() ? int(table().number(QString::fromLatin1(field)).rescaled(0).units()) : 255;
    };
    // Starts from the label's own palette and changes just the Window role, so its other colours
    // stay as they are.
    QPalette palette = m_swatch->palette();
    palette.setColor(QPalette::Window, QColor(part("barva_ar_r"), part("barva_ar_g"), part("barva_ar_b")));
    m_swatch->setPalette(palette);
}

// ---------------------------------------------------------------- "Izpisi" and "Cenik"

QWidget* Siarti::buildPrintoutsPage()
{
    // The page only collects the bounds; previewPriceList() reads them when one of the two buttons
    // is pressed.
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    // Both article bounds search on m_rangeArti and not on table(), so looking up a bound does not
    // move the form away from the article it shows. The codes are kept apart in m_articleFrom and
    // m_articleTo. Unlike in codeField(), no offer to add an article is set up.
    m_articleFromLookup = new IsciAr(mainWindow(), *m_rangeArti, page);
    m_articleFromLookup->setObjectName(QStringLiteral("artikel_od"));
    m_articleFromLookup->setPolje(m_articleFrom, 13);
    m_articleToLookup = new IsciAr(mainWindow(), *m_rangeArti, page);
    m_articleToLookup->setObjectName(QStringLiteral("artikel_do"));
    m_articleToLookup->setPolje(m_articleTo, 13);
    m_groupFrom = new ChoiceList(page);
    m_groupFrom->setObjectName(QStringLiteral("grupa_od"));
    m_groupFrom->setSource([this] { return groupEntries(true); });
    m_groupTo = new ChoiceList(page);
    m_groupTo->setObjectName(QStringLiteral("grupa_do"));
    m_groupTo->setSource([this] { return groupEntries(true); });
    grid->addWidget(new QLabel(QStringLiteral("Artikel"), page), 0, 0);
    grid->addWidget(m_articleFromLookup, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Do"), page), 0, 2);
    grid->addWidget(m_articleToLookup, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Grupa"), page), 1, 0);
    grid->addWidget(m_groupFrom, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Do"), page), 1, 2);
    grid->addWidget(m_groupTo, 1, 3);
    m_retailList = new QPushButton(QStringLiteral("Izpis Maloprodajnega cenika"), page);
    m_wholesaleList = new QPushButton(QStringLiteral("Izpis Veleprodajnega cenika"), page);
    grid->addWidget(m_retailList, 2, 1);
    grid->addWidget(m_wholesaleList, 2, 3);
    // The empty row and column take up the spare space, which keeps the controls together at the
    // top left.
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(4, 1);
    onAction(m_retailList, &QPushButton::clicked, this, [this] { previewPriceList(QStringLiteral("cenik_e")); });
    onAction(m_wholesaleList, &QPushButton::clicked, this, [this] { previewPriceList(QStringLiteral("cenik_ev")); });
    // Printouts are made while the form browses.
    keepStateOnSwitch(page);
    return page;
}

// Needs the base form's printout page with its layout already in place, as the new row is appended
// to that layout. The base form's own button is hidden and not deleted, so izpisButton() stays
// valid.
void Siarti::buildCenikButtons()
{
    izpisButton()->hide();
    auto* row = new QWidget(printoutsPage());
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    m_cenik = new QPushButton(QStringLiteral("Izpis cenika"), row);
    m_articles = new QPushButton(QStringLiteral("Izpis artiklov"), row);
    m_minimum = new QPushButton(QStringLiteral("Izpis minimalne zaloge"), row);
    h->addStretch(1);
    for (QPushButton* b : {m_cenik, m_articles, m_minimum})
        h->addWidget(b);
    // Set on the row, the parent of the three buttons, so they are left as they are when the form
    // switches between browsing and editing.
    keepStateOnSwitch(row);
    printoutsPage()->layout()->addWidget(row);
    onAction(m_cenik, &QPushButton::clicked, this, [this] { previewChosen(QStringLiteral("CENIK")); });
    onAction(m_articles, &QPushButton::clicked, this, [this] { previewChosen(QStringLiteral("ARTI")); });
    onAction(m_minimum, &QPushButton::clicked, this, [this] { printMinimumStock(); });
}

// Both price lists use the same query and the same range and differ only in the report's name.
void Siarti::previewPriceList(const QString& report)
{
    reports::ReportRequest request;
    request.name = report;
    request.data = report::priceListQuery();
    // An index below 0 means nothing was ever chosen and gives the same empty text as the empty
    // entry, so both leave the bound open. With articles 100 to 200 and no groups, the condition
    // is built from "100", "200", "" and "".
    const QString groupFrom = m_groupFrom->currentIndex() < 0 ? QString() : m_groupFrom->valueAt(m_groupFrom->currentIndex());
    const QString groupTo = m_groupTo->currentIndex() < 0 ? QString() : m_groupTo->valueAt(m_groupTo->currentIndex());
    request.condition = report::priceListCondition({m_articleFrom, m_articleTo, groupFrom, groupTo});
    reports::ReportRunner(mainWindow(), m_outputs).preview(request);
}

// CENIK and ARTI cover the same selected names; only the report differs.
void Siarti::previewChosen(const QString& report)
{
    reports::previewCodeList(mainWindow(), report, Arti, ChosenField, mover()->selected());
}

// Prints directly, without a preview first. That is why m_outputs is handed over here and not in
// previewChosen().
void Siarti::printMinimumStock()
{
    reports::printCodeList(mainWindow(), QStringLiteral("ARTIMINI"), Arti, ChosenField, mover()->selected(), m_outputs);
}

} // namespace gk::app
