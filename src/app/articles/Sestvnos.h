#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace gk::engine {
class Cursor;
}

namespace gk::app {

class ChoiceList;
class FieldBinder;
class Prompter;

// SESTVNOS, "Vnos artiklov": one component of a composed article, for the modules that
// compose articles. It writes into its caller's `sest` (sif_ar, naz_ar, kolicina), on the
// component being entered, choosing the article from the caller's `kopija_arti` (in code order); "Zapiši"
// sets the caller's `shrani` and closes. The caller keeps or drops what was written, as with
// every entry dialog; closing the dialog otherwise leaves `shrani` as it was.
class Sestvnos : public QDialog {
    Q_OBJECT
public:
    Sestvnos(engine::Cursor& sest, engine::Cursor& kopijaArti, bool& shrani, Prompter& prompter,
             QWidget* parent = nullptr);

    ChoiceList* articleList() const { return m_article; }
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* quantityEdit() const { return m_quantity; }
    QPushButton* zapisiButton() const { return m_zapisi; }

private:
    void articleChosen();
    void zapisi();

    engine::Cursor& m_sest;
    engine::Cursor& m_kopija;
    bool& m_shrani;
    Prompter& m_prompter;
    FieldBinder* m_binder;
    ChoiceList* m_article;
    QLineEdit* m_name;
    QLineEdit* m_quantity;
    QPushButton* m_zapisi;
};

} // namespace gk::app
