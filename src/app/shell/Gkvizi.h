#pragma once

#include <QDialog>

class QLineEdit;

namespace gk::app {

// The about box: the program's title and version and the maker's contact lines. Centred over
// its parent, always on top, with neither a minimise nor a maximise button.
class Gkvizi : public QDialog {
    Q_OBJECT
public:
    // `version` is the program version the start-up compares with the stored one.
    explicit Gkvizi(const QString& version, QWidget* parent = nullptr);
    QString version() const;
    // The maker's logo, drawn rather than shipped as a file.
    static QPixmap logo(int size);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_version;
};

} // namespace gk::app
