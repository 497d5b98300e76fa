/*
 * Runs a modal dialog of two stacked pages: the first offers to find an existing installation or
 * make a new one, the second takes the first user's data. After acceptance the caller reads
 * wantsLocate: true means the locate button ended the dialog, false means the typed data passed
 * newInstallationFault and installation() returns it. Cancelling on either page rejects. The check
 * is a free function over plain values, so it needs no dialog to run.
 */
#include "app/shell/NewInstallationDialog.h"

#include "app/framework/EntryBehaviour.h"
#include "domain/installation/Installation.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace gk::app {

// Reports one fault at a time: what firstUserFault finds comes first, and the repeated password is
// compared only once that is empty.
QString newInstallationFault(const NewInstallation& install, const QString& repeatedPassword)
{
    const QString missing = domain::firstUserFault({install.userCode, install.userName, install.password});
    if (!missing.isEmpty())
        return missing;
    // Case and outer blanks do not count: "abc " and "ABC" are the same password here, "ABC" and
    // "AB C" are not.
    if (install.password.trimmed().toUpper() != repeatedPassword.trimmed().toUpper())
        return QStringLiteral("Ponovljeno geslo se ne ujema z geslom.");
    return {};
}

NewInstallationDialog::NewInstallationDialog(QWidget* parent, const QString& startFolder) : QDialog(parent)
{
    setObjectName(QStringLiteral("NOVA_NAMESTITEV"));
    setWindowTitle(QStringLiteral("Glavna knjiga"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);

    auto* choice = new QWidget(m_pages);
    auto* choiceLayout = new QVBoxLayout(choice);
    choiceLayout->addWidget(new QLabel(
        QStringLiteral("V mapi %1 ni nastavitvene tabele PODA.\n\nPoiščite obstoječo namestitev ali pa v tej mapi "
                       "ustvarite novo.")
            .arg(startFolder),
        choice));
    auto* locate = new QPushButton(QStringLiteral("&Poišči obstoječo ..."), choice);
    auto* create = new QPushButton(QStringLiteral("&Nova namestitev ..."), choice);
    auto* cancel = new QPushButton(QStringLiteral("P&rekliči"), choice);
    choiceLayout->addWidget(locate);
    choiceLayout->addWidget(create);
    choiceLayout->addWidget(cancel);
    m_pages->addWidget(choice);

    auto* form = new QWidget(m_pages);
    auto* formLayout = new QFormLayout(form);
    formLayout->addRow(new QLabel(QStringLiteral("Prvi uporabnik nove namestitve je administrator."), form));
    m_code = new QLineEdit(form);
    m_code->setMaxLength(4);
    upperCaseAsTyped(m_code);
    m_name = new QLineEdit(form);
    m_name->setMaxLength(20);
    upperCaseAsTyped(m_name);
    m_password = new QLineEdit(form);
    m_password->setMaxLength(10);
    m_password->setEchoMode(QLineEdit::Password);
    upperCaseAsTyped(m_password);
    m_repeat = new QLineEdit(form);
    m_repeat->setMaxLength(10);
    m_repeat->setEchoMode(QLineEdit::Password);
    upperCaseAsTyped(m_repeat);
    m_demo = new QCheckBox(QStringLiteral("Namesti tudi &demo podjetje"), form);
    m_error = new QLabel(form);
    m_error->setStyleSheet(QStringLiteral("color: #a00000"));
    formLayout->addRow(QStringLiteral("Šifra uporabnika"), m_code);
    formLayout->addRow(QStringLiteral("Naziv uporabnika"), m_name);
    formLayout->addRow(QStringLiteral("Geslo uporabnika"), m_password);
    formLayout->addRow(QStringLiteral("Ponovi geslo"), m_repeat);
    formLayout->addRow(m_demo);
    formLayout->addRow(m_error);
    auto* buttons = new QDialogButtonBox(form);
    buttons->addButton(QStringLiteral("&Ustvari"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("P&rekliči"), QDialogButtonBox::RejectRole);
    formLayout->addRow(buttons);
    m_pages->addWidget(form);

    connect(locate, &QPushButton::clicked, this, [this] {
        // Set before accept, because this flag alone tells the caller which of the two accepting
        // buttons was used.
        m_locate = true;
        accept();
    });
    connect(create, &QPushButton::clicked, this, [this] {
        // Pages are numbered in the order they were added: the choice is 0 and the entry form 1. A
        // page inserted between them would need a new index here.
        m_pages->setCurrentIndex(1);
        m_code->setFocus();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The accept button leads to tryAccept rather than straight to accept, so the dialog cannot
    // close on data that has a fault.
    connect(buttons, &QDialogButtonBox::accepted, this, &NewInstallationDialog::tryAccept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Code and name are trimmed and upper-cased, while the password is passed on as it stands in its
// field; newInstallationFault does its own trimming when it compares.
NewInstallation NewInstallationDialog::installation() const
{
    return {m_code->text().trimmed().toUpper(), m_name->text().trimmed().toUpper(), m_password->text(),
            m_demo->isChecked()};
}

// On a fault the dialog stays open with everything typed still in place, and the text under the
// fields is replaced by the new fault at each attempt.
void NewInstallationDialog::tryAccept()
{
    const QString fault = newInstallationFault(installation(), m_repeat->text());
    if (fault.isEmpty()) {
        accept();
        return;
    }
    m_error->setText(fault);
}

} // namespace gk::app
