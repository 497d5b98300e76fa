#pragma once

#include <QListWidget>
#include <QPoint>

namespace gk::app {

// One list of the two-list mover: several entries can be marked, a key marks them all, and
// its marked entries can be dragged onto its partner list, which then asks for the move.
class MoverList : public QListWidget {
    Q_OBJECT
public:
    static constexpr int DragStartDistance = 8; // pixels moved with the button held
    static constexpr const char* MimeType = "application/x-gk-mpmover";

    enum class Role { Source, Selected };
    MoverList(Role role, QWidget* parent = nullptr);
    void setPartner(MoverList* partner) { m_partner = partner; }

    // Shows only the entries that hold `text` (letter case aside); empty shows all. Entries
    // added later follow the same filter.
    void setFilter(const QString& text);
    const QString& filter() const { return m_filter; }
    // The entries in order; only those the filter shows, or all.
    QStringList entries(bool shownOnly = false) const;
    // Moves the entries (the marked ones, or all shown) to the end of `to`, in their order;
    // one rebuild of each list, however many entries a code list has.
    void moveTo(MoverList* to, bool markedOnly);
    void appendEntries(const QStringList& entries);

signals:
    // Entries of the partner list were dropped here.
    void droppedFromPartner();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool marksAll(const QKeyEvent* event) const;
    bool comesFromPartner(const QMimeData* mime) const;

    void applyFilter(int from);

    Role m_role;
    QString m_filter;
    MoverList* m_partner = nullptr;
    QPoint m_pressAt;
    bool m_pressed = false;
};

} // namespace gk::app
