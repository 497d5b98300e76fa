#pragma once

#include <QLabel>

namespace gk::app {

// An article's picture, scaled into a square of `side` pixels; a click on it asks for another.
// It shows what its path names, resolved against the current folder, or nothing.
class PictureBox : public QLabel {
    Q_OBJECT
public:
    PictureBox(int side, const QString& tip, QWidget* parent = nullptr);
    void showPicture(const QString& path);
    const QString& shownPath() const { return m_path; }

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_side;
    QString m_path;
};

} // namespace gk::app
