#pragma once

#include "app/framework/EntryParse.h"

#include <QObject>

class QLineEdit;

namespace gk::app {

class Prompter;

// A line edit that holds a date or a number. What is typed is read when the field is left
// (Tab, Enter, the mouse): a text that does not read is refused through the prompter ("Napaka",
// stop icon), and the cursor stays in the field with the text selected, so no later check
// takes the field for empty. A text that reads is rewritten in the form the field shows.
// The input belongs to its line edit and lives as long as it does.
class EntryInput : public QObject {
    Q_OBJECT
public:
    QLineEdit* edit() const { return m_edit; }
    // Why the field's text is refused; empty when it reads.
    virtual QString refusal() const = 0;
    // Refuses a text that does not read, as leaving the field would; false then.
    bool accept();
    static EntryInput* of(const QWidget* edit);

protected:
    EntryInput(QLineEdit* edit, Prompter& prompter);
    // The text as the field shows it once read.
    virtual QString shownForm() const = 0;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void tidy();
    void keepCursor();

    QLineEdit* m_edit;
    Prompter& m_prompter;
    // Refused on the way out by the mouse; the action the click started then says nothing more.
    bool m_refusedOnLeave = false;
};

class DateInput final : public EntryInput {
    Q_OBJECT
public:
    DateInput(QLineEdit* edit, Prompter& prompter);
    QString refusal() const override;
    QDate date() const; // the empty date while refused
    void setDate(const QDate& date);

private:
    QString shownForm() const override;
};

class NumberInput final : public EntryInput {
    Q_OBJECT
public:
    NumberInput(QLineEdit* edit, Prompter& prompter, NumberLimits limits);
    QString refusal() const override;
    engine::Decimal number() const; // zero while refused
    // Zero shows as an empty field.
    void setNumber(const engine::Decimal& value);

private:
    QString shownForm() const override;
    NumberLimits m_limits;
};

// Refuses the first date or number field under `root` whose text does not read (each form's
// "save" and its buttons that use the fields ask this first, since a click on a button takes
// the focus before the field's refusal has brought it back). False when one was refused.
bool acceptEntries(QWidget* root);

} // namespace gk::app
