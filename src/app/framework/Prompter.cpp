/*
 * Puts the program's questions on screen as modal Qt dialogs and turns what the user does into
 * plain values. Each DialogPrompter method opens its dialog over m_parent, blocks until it closes
 * and maps the result; where there is a choice, closing the box counts as the cautious answer.
 * locateOrInstall() chains two dialogs, going on to openFile() when the user wants to point at an
 * existing file.
 */
#include "app/framework/Prompter.h"

#include "app/shell/NewInstallationDialog.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

namespace gk::app {

namespace {

QMessageBox::Icon qtIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Exclamation:
        return QMessageBox::Warning;
    case Icon::Stop:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Closes on the first key press or click anywhere in it.
class WaitWindow : public QDialog {
public:
    WaitWindow(QWidget* parent, const QString& text) : QDialog(parent)
    {
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(text, this);
        label->setMargin(16);
        layout->addWidget(label);
    }

protected:
    // Overriding the key handler makes Escape accept as well, where QDialog would reject. A plain
    // label ignores mouse presses, so a click on the text arrives in the handler below too.
    void keyPressEvent(QKeyEvent*) override { accept(); }
    void mousePressEvent(QMouseEvent*) override { accept(); }
};

} // namespace

void DialogPrompter::message(const QString& title, const QString& text, Icon icon)
{
    QMessageBox box(qtIcon(icon), title, text, QMessageBox::Ok, m_parent);
    box.exec();
}

bool DialogPrompter::ask(const QString& title, const QString& text, Icon icon, bool defaultYes)
{
    QMessageBox box(qtIcon(icon), title, text, QMessageBox::Yes | QMessageBox::No, m_parent);
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    // Escape or closing the box gives No even when Yes is the default button.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

Choice DialogPrompter::abortRetryIgnore(const QString& title, const QString& text, Icon icon)
{
    QMessageBox box(qtIcon(icon), title, text, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, m_parent);
    box.setDefaultButton(QMessageBox::Abort);
    box.setEscapeButton(QMessageBox::Abort);
    switch (box.exec()) {
    case QMessageBox::Retry:
        return Choice::Retry;
    case QMessageBox::Ignore:
        return Choice::Ignore;
    // Abort itself and a closed box both end here, because Abort is also the escape button.
    default:
        return Choice::Abort;
    }
}

bool DialogPrompter::okCancel(const QString& title, const QString& text, Icon icon)
{
    QMessageBox box(qtIcon(icon), title, text, QMessageBox::Ok | QMessageBox::Cancel, m_parent);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

std::optional<QString> DialogPrompter::password(const QString& title, const QString& prompt)
{
    bool ok = false;
    // An empty password confirmed with OK returns an empty string, not nullopt. Only `ok` tells it
    // from a cancel, since getText() returns an empty string then as well.
    const QString text = QInputDialog::getText(m_parent, title, prompt, QLineEdit::Password, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

QString DialogPrompter::openFile(const QString& prompt, const QString& folder, const QString& filter)
{
    QFileDialog dialog(m_parent, prompt, folder, filter);
    // The native dialog cannot carry our file-name prompt.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setLabelText(QFileDialog::FileName, prompt);
    // The selection is checked too because constFirst() must not be called on an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString DialogPrompter::chooseFolder(const QString& title, const QString& folder)
{
    return QFileDialog::getExistingDirectory(m_parent, title, folder);
}

void DialogPrompter::waitWindow(const QString& text)
{
    WaitWindow window(m_parent, text);
    window.exec();
}

LocateAnswer DialogPrompter::locateOrInstall(const QString& prompt, const QString& startFolder)
{
    NewInstallationDialog dialog(m_parent, startFolder);
    // kind starts as Cancelled, so closing the dialog returns the answer untouched.
    LocateAnswer answer;
    if (dialog.exec() != QDialog::Accepted)
        return answer;
    if (dialog.wantsLocate()) {
        // The empty filter leaves the file types unrestricted. Cancelling here ends the whole
        // question as Cancelled; the first dialog is not shown again.
        answer.path = openFile(prompt, startFolder, QString());
        answer.kind = answer.path.isEmpty() ? LocateAnswer::Cancelled : LocateAnswer::Located;
        return answer;
    }
    answer.kind = LocateAnswer::Install;
    answer.install = dialog.installation();
    return answer;
}

} // namespace gk::app
