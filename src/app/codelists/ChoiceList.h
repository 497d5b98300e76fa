#pragma once

#include <QComboBox>
#include <QList>
#include <QStringList>
#include <functional>

class QStandardItemModel;

namespace gk::app {

// A drop-down list of a code list's rows shown in columns (code, name, days ...), of which
// the closed box shows the first. Each entry carries the value its field stores, in
// FieldBinder::ValueRole, so a FieldBinder binds it like any other widget.
class ChoiceList : public QComboBox {
    Q_OBJECT
public:
    explicit ChoiceList(QWidget* parent = nullptr);

    struct Entry {
        QStringList columns;
        QString value;
    };
    // Replaces the entries; no entry is chosen afterwards.
    void setEntries(const QList<Entry>& entries);
    // Where the entries come from. They are read again whenever the list is entered or opened
    // (and by reload()), so that rows added meanwhile, in another form or at another
    // workstation, are offered; the choice shown stays.
    void setSource(std::function<QList<Entry>()> source);
    void reload();
    // The value of entry `row`.
    QString valueAt(int row) const;
    // The entry carrying `value`, compared without trailing blanks; -1 when none does.
    int indexOfValue(const QString& value) const;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void showPopup() override;

private:
    QStandardItemModel* m_model;
    std::function<QList<Entry>()> m_source;
};

} // namespace gk::app
