/*
 * Edits the text of one report layout and keeps a list of its faults up to date. A change of the
 * text runs check(), which parses it and, when the structure holds and the report's fields are
 * known, compiles it against them; the result goes to m_issues, the list widget and the status
 * line. goToIssue() and save() rely on that result matching the text. preview() works from the
 * editor's text and not from the file, and closeEvent() passes unsaved changes through save().
 */
#include "app/report/ReportDesigner.h"

#include "app/framework/ActionGuard.h"
#include "app/framework/Prompter.h"
#include "app/report/ReportPreview.h"
#include "app/report/ReportRunner.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "engine/Error.h"
#include "report/Catalog.h"
#include "report/CompanyData.h"
#include "report/CompiledLayout.h"
#include "report/LayoutLibrary.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QTextBlock>
#include <QVBoxLayout>

namespace gk::app::reports {

ReportDesigner::ReportDesigner(Session& session, Prompter& prompter, const QString& path, QMdiArea* area,
                               std::shared_ptr<ReportOutputs> outputs, QWidget* parent)
    : QWidget(parent), m_session(session), m_prompter(prompter), m_path(path), m_area(area),
      m_outputs(std::move(outputs)), m_editor(new QPlainTextEdit), m_issueList(new QListWidget), m_status(new QLabel),
      m_company(report::reportVariables(session.podaPath))
{
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowTitle(QStringLiteral("Poročila: %1[*]").arg(QFileInfo(path).fileName()));
    m_editor->setObjectName(QStringLiteral("layoutText"));
    m_editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_issueList->setObjectName(QStringLiteral("issues"));
    m_status->setObjectName(QStringLiteral("status"));

    auto* previewButton = new QPushButton(QStringLiteral("Predogled"));
    previewButton->setObjectName(QStringLiteral("preview"));
    auto* saveButton = new QPushButton(QStringLiteral("Shrani"));
    saveButton->setObjectName(QStringLiteral("save"));
    auto* closeButton = new QPushButton(QStringLiteral("Zapri"));
    closeButton->setObjectName(QStringLiteral("close"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_status, 1);
    buttons->addWidget(previewButton);
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);

    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(m_editor);
    split->addWidget(m_issueList);
    split->setStretchFactor(0, 4);
    split->setStretchFactor(1, 1);
    auto* box = new QVBoxLayout(this);
    box->addWidget(split);
    box->addLayout(buttons);

    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        m_editor->setPlainText(QString::fromUtf8(file.readAll()));
    else
        m_prompter.message(QStringLiteral("Napaka"),
                           QStringLiteral("Poročila %1 ni mogoče prebrati: %2").arg(path, file.errorString()),
                           Icon::Stop);
    // The text is loaded and marked unmodified before the signals are connected, so loading
    // neither runs check() nor marks the window as changed. That is why the constructor calls
    // check() itself at the end.
    m_editor->document()->setModified(false);

    onAction(m_editor, &QPlainTextEdit::textChanged, this, m_prompter, nullptr, &ReportDesigner::check);
    connect(m_editor->document(), &QTextDocument::modificationChanged, this, &QWidget::setWindowModified);
    connect(m_issueList, &QListWidget::currentRowChanged, this, &ReportDesigner::goToIssue);
    onAction(previewButton, &QPushButton::clicked, this, m_prompter, nullptr, [this] { preview(); });
    onAction(saveButton, &QPushButton::clicked, this, m_prompter, nullptr, [this] { save(); });
    // The designer's window is the child window that holds it, when it has one.
    connect(closeButton, &QPushButton::clicked, this, [this] {
        // Closing the child window makes Qt close the widget inside it first, so closeEvent()
        // still gets to ask about unsaved changes and can keep both open.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
    });
    resize(800, 600);
    check();
}

QString ReportDesigner::reportName(const QString& declared) const
{
    // A layout that declares no name goes by its file name without the last extension:
    // "stanje.v2.txt" gives "stanje.v2".
    return declared.isEmpty() ? QFileInfo(m_path).completeBaseName() : declared;
}

const QList<engine::FieldDef>* ReportDesigner::fieldsFor(const QString& name)
{
    // check() comes here on each edit, so the fields are looked up again only when the report's
    // name differs from the cached one. The name is stored before the lookup, which means a
    // failure is remembered too: an unknown report or a failed describe() leaves m_fields empty,
    // and the same name gives null without another query until a different name has been asked
    // for.
    if (name != m_fieldsName) {
        m_fieldsName = name;
        m_fields.reset();
        const std::optional<report::RowQuery> query = report::catalogSource(name);
        if (query && m_session.workspace) {
            try {
                m_fields = report::QuerySource::describe(m_session.workspace->connection(), *query);
            } catch (const engine::EngineError&) {
                // The data are not at hand (a table of another year): the structure is still checked.
            }
        }
    }
    // The pointer leads into m_fields, so it holds only until a call with another name resets the
    // cache.
    return m_fields ? &*m_fields : nullptr;
}

void ReportDesigner::check()
{
    const report::ParsedLayout parsed = report::parseLayout(m_editor->toPlainText());
    m_issues = parsed.issues;
    const QString name = reportName(parsed.layout.name);
    // The fields are looked up only for text that parses. While the structure is broken the
    // parser's faults stand alone; once it holds and the fields are known, the compiler's list
    // replaces the parser's.
    const QList<engine::FieldDef>* fields = parsed.ok() ? fieldsFor(name) : nullptr;
    if (fields)
        m_issues = report::compileLayout(parsed.layout, m_path, *fields, m_company).issues;
    m_issueList->clear();
    // One item is added for each fault, in the same order, so a row in the list is also the index
    // into m_issues that goToIssue() uses.
    for (const report::LayoutIssue& issue : m_issues)
        m_issueList->addItem(report::describeIssues({issue}));
    if (!m_issues.isEmpty())
        m_status->setText(QStringLiteral("Napak: %1").arg(m_issues.size()));
    else if (fields)
        m_status->setText(QStringLiteral("Poročilo je brez napak."));
    else
        m_status->setText(QStringLiteral("Zgradba je brez napak; imen polj ni mogoče preveriti, ker podatki "
                                         "poročila %1 niso znani.")
                              .arg(name));
}

QStringList ReportDesigner::issueTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_issueList->count(); ++i)
        texts << m_issueList->item(i)->text();
    return texts;
}

void ReportDesigner::goToIssue(int row)
{
    // The row is -1 when the list has no current item, and a fault with a line below 1 has no
    // place in the text to go to.
    if (row < 0 || row >= m_issues.size() || m_issues[row].line < 1)
        return;
    const QTextBlock block = m_editor->document()->findBlockByNumber(m_issues[row].line - 1);
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    m_editor->setTextCursor(cursor);
    m_editor->setFocus();
}

bool ReportDesigner::isModified() const
{
    return m_editor->document()->isModified();
}

bool ReportDesigner::save()
{
    // m_issues describes the text being saved, because check() has run after the last edit.
    // Refusing here returns false with the file untouched, which closeEvent() treats like a failed
    // write.
    if (!m_issues.isEmpty()
        && !m_prompter.ask(QStringLiteral("Opozorilo"),
                           QStringLiteral("Poročilo ima napake in se ne bo izpisalo. Ga vseeno shranim?"),
                           Icon::Exclamation, false))
        return false;
    QSaveFile file(m_path);
    const QByteArray bytes = m_editor->toPlainText().toUtf8();
    // QSaveFile writes to a temporary file and puts it in place of the old one only in commit(),
    // so a failure in any of the three steps leaves the previous layout as it was. The order
    // matters: a short write must stop the chain before commit() is reached.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        m_prompter.message(QStringLiteral("Napaka"),
                           QStringLiteral("Poročila %1 ni mogoče shraniti: %2").arg(m_path, file.errorString()),
                           Icon::Stop);
        return false;
    }
    // The text counts as saved only after commit() has succeeded; after a failure it stays
    // modified, and closing asks again.
    m_editor->document()->setModified(false);
    return true;
}

ReportPreview* ReportDesigner::preview()
{
    const QString text = m_editor->toPlainText();
    // The layout is parsed here just for its declared name, which picks the query from the
    // catalogue. Faults do not stop the preview at this point, as the text is handed on to the
    // runner as it stands.
    const QString name = reportName(report::parseLayout(text).layout.name);
    const std::optional<report::RowQuery> query = report::catalogSource(name);
    if (!query) {
        m_prompter.message(QStringLiteral("Napaka"),
                           QStringLiteral("Za poročilo %1 ni znanih podatkov za predogled.").arg(name), Icon::Stop);
        return nullptr;
    }
    ReportRunner runner(m_session, m_prompter, m_area, m_outputs);
    return runner.previewText(text, m_path, {name, *query, {}, report::Form::Detailed});
}

void ReportDesigner::closeEvent(QCloseEvent* event)
{
    // The conditions run in order. Unmodified text closes at once, and answering no to the
    // question closes and drops the changes. Answering yes calls save(), and the window stays open
    // if that fails or if the user declines to save a layout with faults.
    if (isModified()
        && m_prompter.ask(QStringLiteral("Opozorilo"), QStringLiteral("Shranim spremembe poročila?"), Icon::Question,
                          true)
        && !save()) {
        event->ignore();
        return;
    }
    event->accept();
}

ReportDesigner* openReportDesigner(MainWindow& window)
{
    const QString path = window.prompter().openFile(QStringLiteral(" Poročilo"),
                                                    ReportRunner(window).layoutFolderOnDisk(), report::layoutFilter());
    if (path.isEmpty())
        return nullptr;
    auto* designer = new ReportDesigner(window.session(), window.prompter(), path, window.workspace());
    // Closing deletes the designer, so the caller must not use the returned pointer after that.
    designer->setAttribute(Qt::WA_DeleteOnClose);
    window.workspace()->addSubWindow(designer)->show();
    return designer;
}

} // namespace gk::app::reports
