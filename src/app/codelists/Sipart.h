#pragma once

#include "app/codelists/CodeListForm.h"

#include <memory>

class QPushButton;

namespace gk::app {

namespace reports {
class ReportOutputs;
struct ReportRequest;
}

class ChoiceList;
class EnvelopePage;
class IsciPp;

// SIPART, the business partners (PART). Besides the three pages of every code list it has
// "Kuverte", where the envelope marks and bank accounts are written at once. What is typed
// on "Vnos" waits in the row buffer for save, so undo brings the earlier values back. Its code
// is a partner lookup bound to the form's variable, usable while browsing: an existing code
// jumps to that partner, a new one is offered for adding; New proposes the next free code there.
class Sipart : public CodeListForm {
    Q_OBJECT
public:
    static constexpr int KuvertePage = 3;

    explicit Sipart(MainWindow& main);

    void newRecord() override;
    void refresh() override;

    ChoiceList* sectorList() const { return m_sector; }
    ChoiceList* termList() const { return m_term; }
    QPushButton* kopirajButton() const { return m_kopiraj; }
    IsciPp* codeLookup() const { return m_codeLookup; }
    EnvelopePage* envelopes() const { return m_envelopes; }
    // "Kopiraj": the partner's name and address become the payer's.
    void kopiraj();
    // "Pregled" and "Tisk" of page "Kuverte": an envelope layout the user picks, over every
    // partner whose mark is set.
    void previewEnvelopes();
    void printEnvelopes();
    // Where printing asks for the printer (the program's dialog unless a test says otherwise).
    void setReportOutputs(std::shared_ptr<reports::ReportOutputs> outputs) { m_outputs = std::move(outputs); }

protected:
    void editingChanged(bool editing) override;
    void pageShown(int index) override;

private:
    void buildEntryPage();
    void fillTerms();
    // The layout file the user picks; empty when cancelled.
    QString pickEnvelopeLayout();
    reports::ReportRequest envelopeRequest(const QString& path) const;

    void setCodeUsable(bool usable);

    QString m_code; // what the code lookup shows
    IsciPp* m_codeLookup = nullptr;
    engine::Cursor* m_codes = nullptr;
    engine::Cursor* m_valu = nullptr;
    ChoiceList* m_sector = nullptr;
    ChoiceList* m_term = nullptr;
    QPushButton* m_kopiraj = nullptr;
    EnvelopePage* m_envelopes = nullptr;
    std::shared_ptr<reports::ReportOutputs> m_outputs;
};

} // namespace gk::app
