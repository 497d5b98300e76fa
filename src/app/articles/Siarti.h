#pragma once

#include "app/codelists/ChoiceList.h"
#include "app/codelists/CodeListForm.h"

#include <functional>
#include <memory>

class QCheckBox;
class QColorDialog;
class QLabel;
class QPushButton;

namespace gk::app {

namespace reports {
class ReportOutputs;
}

class IsciAr;
class PictureBox;

// SIARTI, the articles (ARTI), browsed in name order. Besides the code-list pages it has
// "Internet" (discount, internet price, pictures, colour), "Izpisi" (the price lists over a
// range of codes and groups) and "Cenik" (the mover of names with three printouts). The code
// is an article lookup on "Vnos" and on "Internet", usable only from New on: a code found
// shows that article, a new one is offered for adding ("Želiš dodati zapis ?").
class Siarti : public CodeListForm {
    Q_OBJECT
public:
    // The pages in their order; "Pregled" and "Izpisi" stand elsewhere than in other code lists.
    static constexpr int InternetPage = 1;
    static constexpr int PregledPage = 2;
    static constexpr int IzpisiPage = 3;
    static constexpr int CenikPage = 4;

    explicit Siarti(MainWindow& main);

    void newRecord() override;
    void refresh() override;

    IsciAr* codeLookup() const { return m_codeLookup; }
    IsciAr* internetCodeLookup() const { return m_internetCode; }
    ChoiceList* tariffList() const { return m_tariff; }
    ChoiceList* groupList() const { return m_group; }
    ChoiceList* internetGroupList() const { return m_internetGroup; }
    PictureBox* smallPicture() const { return m_smallPicture; }
    PictureBox* largePicture() const { return m_largePicture; }
    QPushButton* browseSmallButton() const { return m_browseSmall; }
    QPushButton* browseLargeButton() const { return m_browseLarge; }
    QPushButton* colourButton() const { return m_colourButton; }
    QLabel* colourSwatch() const { return m_swatch; }
    IsciAr* articleFrom() const { return m_articleFromLookup; }
    IsciAr* articleTo() const { return m_articleToLookup; }
    ChoiceList* groupFrom() const { return m_groupFrom; }
    ChoiceList* groupTo() const { return m_groupTo; }
    QPushButton* retailListButton() const { return m_retailList; }
    QPushButton* wholesaleListButton() const { return m_wholesaleList; }
    QPushButton* cenikButton() const { return m_cenik; }
    QPushButton* articlesButton() const { return m_articles; }
    QPushButton* minimumButton() const { return m_minimum; }

    // "Poišči sliko" for the small (slika_ar) or large (slika_arv) picture.
    void choosePicture(const QString& field);
    // "Izberi barvo".
    void chooseColour();
    // The price lists of "Izpisi": cenik_e (retail) or cenik_ev (wholesale).
    void previewPriceList(const QString& report);
    // The printouts of "Cenik" over the chosen names; nothing while none is chosen.
    void previewChosen(const QString& report);
    void printMinimumStock();

    // How "Izberi barvo" runs the colour dialog: exec() unless told otherwise.
    using ColourRunner = std::function<void(QColorDialog&)>;
    void setColourRunner(ColourRunner runner) { m_colourRunner = std::move(runner); }
    // Where printing asks for the printer (the program's dialog unless a test says otherwise).
    void setReportOutputs(std::shared_ptr<reports::ReportOutputs> outputs) { m_outputs = std::move(outputs); }

protected:
    std::optional<domain::Refusal> checkBeforeStore() override;
    void editingChanged(bool editing) override;

private:
    void buildEntryPage();
    QWidget* buildInternetPage();
    QWidget* buildPrintoutsPage();
    void buildCenikButtons();
    IsciAr* codeField(QWidget* parent);
    QList<ChoiceList::Entry> groupEntries(bool withNone);
    QList<ChoiceList::Entry> tariffEntries();
    void groupChosen(ChoiceList* list);
    void discountLeft();
    void showPricesEnterable();
    void showColour();
    void setCodeFieldsUsable(bool usable);

    QString m_code; // what both code lookups show
    QString m_articleFrom, m_articleTo;
    engine::Cursor* m_grup = nullptr;
    engine::Cursor* m_davk = nullptr;
    engine::Cursor* m_rangeArti = nullptr;
    FieldBinder* m_internetBinder = nullptr;
    IsciAr* m_codeLookup = nullptr;
    IsciAr* m_internetCode = nullptr;
    ChoiceList* m_tariff = nullptr;
    ChoiceList* m_group = nullptr;
    ChoiceList* m_internetGroup = nullptr;
    QCheckBox* m_warehouse = nullptr;
    QLabel* m_internetName = nullptr;
    PictureBox* m_smallPicture = nullptr;
    PictureBox* m_largePicture = nullptr;
    QPushButton* m_browseSmall = nullptr;
    QPushButton* m_browseLarge = nullptr;
    QPushButton* m_colourButton = nullptr;
    QLabel* m_swatch = nullptr;
    IsciAr* m_articleFromLookup = nullptr;
    IsciAr* m_articleToLookup = nullptr;
    ChoiceList* m_groupFrom = nullptr;
    ChoiceList* m_groupTo = nullptr;
    QPushButton* m_retailList = nullptr;
    QPushButton* m_wholesaleList = nullptr;
    QPushButton* m_cenik = nullptr;
    QPushButton* m_articles = nullptr;
    QPushButton* m_minimum = nullptr;
    ColourRunner m_colourRunner;
    std::shared_ptr<reports::ReportOutputs> m_outputs;
};

} // namespace gk::app
