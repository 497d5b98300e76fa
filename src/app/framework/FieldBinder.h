#pragma once

#include <QHash>
#include <cstdint>
#include <QObject>
#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace gk::engine {
class Cursor;
}

namespace gk::app {

class Prompter;

// Connects entry widgets to a cursor's fields: fills them from the current row, limits entry
// to the field's entry width, turns letters to upper case as typed where asked, selects the
// whole content on entry, and writes a value to the cursor when its widget is left. Date and
// number fields are read by the framework's DateInput and NumberInput, and a text longer than
// a multi-line field's width is refused, so nothing is written other than what is shown.
// Whether a write reaches the table at once or waits in a buffer is the cursor's buffering.
class FieldBinder : public QObject {
    Q_OBJECT
public:
    struct Options {
        int entryWidth = 0; // 0: the field's own width
        bool upperCase = false;
        bool selectAllOnEntry = true;
        // Numbers: the digits allowed before the decimal mark (0: as many as the field
        // holds), and whether a negative number is allowed.
        int integerDigits = 0;
        bool negative = true;
    };

    FieldBinder(engine::Cursor& cursor, Prompter& prompter, QObject* parent = nullptr);

    void bind(QLineEdit* edit, const QString& field, Options options);
    void bind(QLineEdit* edit, const QString& field) { bind(edit, field, Options{}); }
    void bind(QPlainTextEdit* edit, const QString& field);
    // A drop-down list whose entries carry the value they store in ValueRole. A stored value
    // no entry carries shows as no choice and stays stored until the user picks an entry.
    static constexpr int ValueRole = Qt::UserRole;
    void bind(QComboBox* combo, const QString& field);
    // A check box on a logical field, written when the user clicks it.
    void bind(QCheckBox* box, const QString& field);
    // Fills every bound widget from the cursor's current row.
    void load();
    // Writes the widget that has the focus, as leaving it would (a form closing by its close
    // box does not move the focus first); false when its text is refused, which is then said.
    bool commitFocused();
    QWidget* widgetFor(const QString& field) const;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void write(QWidget* widget);
    bool refusedAsTooLong(QPlainTextEdit* edit);
    QString shownText(const QString& field) const;
    QString widgetText(QWidget* widget) const;
    int entryOfStored(const QComboBox* combo, const QString& field) const;

    engine::Cursor& m_cursor;
    std::int64_t m_shownRecno = 0; // the row the widgets were filled from
    Prompter& m_prompter;
    QHash<QWidget*, QString> m_fields;
    QHash<QWidget*, QString> m_lastWritten;
};

} // namespace gk::app
