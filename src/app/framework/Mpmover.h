#pragma once

#include <QStringList>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace gk::app {

class MoverList;

// The two-list mover `mpmover` of the printout pages: the owner fills the source list, the
// user moves entries into the selected list, and the owner reads that list in its order.
// It keeps its state when its record form switches between browsing and editing, since the
// printouts are made while the form browses.
class Mpmover : public QWidget {
    Q_OBJECT
public:
    explicit Mpmover(QWidget* parent = nullptr);

    // Fills the source list and empties the selected one.
    void setSource(const QStringList& entries);
    QStringList source() const;
    QStringList selected() const;

    MoverList* sourceList() const { return m_source; }
    MoverList* selectedList() const { return m_selected; }
    QPushButton* addSelectedButton() const { return m_add; }
    QPushButton* addAllButton() const { return m_addAll; }
    QPushButton* removeSelectedButton() const { return m_remove; }
    QPushButton* removeAllButton() const { return m_removeAll; }
    // Typing here shows only the source entries that hold the text.
    QLineEdit* filterField() const { return m_filter; }

    void addSelected();
    void addAll();
    void removeSelected();
    void removeAll();

private:
    MoverList* m_source;
    MoverList* m_selected;
    QPushButton* m_add;
    QPushButton* m_addAll;
    QPushButton* m_remove;
    QPushButton* m_removeAll;
    QLineEdit* m_filter;
};

} // namespace gk::app
