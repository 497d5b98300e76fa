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

    Role m_role;
    MoverList* m_partner = nullptr;
    QPoint m_pressAt;
    bool m_pressed = false;
};

} // namespace gk::app
