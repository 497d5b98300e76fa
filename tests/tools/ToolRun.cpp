/*
 * Runs the command-line tool as a child process and gives tests an installation to work on. The
 * constructor has the tool create that installation in a temporary folder and then derives the
 * ledger and common paths, on which the database helpers depend. Tests drive the tool through run,
 * while addUser, rows and exec go straight to the database files, each through a workspace of its
 * own.
 */
#include "ToolRun.h"

#include "domain/users/Password.h"
#include "engine/Connection.h"
#include "engine/Cursor.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace gk::test {

ToolResult runTool(const QStringList& args, const QByteArray& input)
{
    // Input is written whole and the channel closed, so a tool reading standard input meets end of
    // file instead of waiting for more. A crash yields -1, which keeps it apart from a normal exit
    // with code 0.
    QProcess p;
    p.start(QStringLiteral(GK_ORODJA), args);
    p.waitForStarted();
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

ToolInstallation::ToolInstallation()
{
    folder = dir.filePath(QStringLiteral("namestitev"));
    // The password file must exist before the install command, which is given its path; run passes
    // the same file at each login.
    passwordFile = file(QStringLiteral("geslo"), "skrivnost\n");
    const ToolResult r = runTool({folder, QStringLiteral("namesti"), QStringLiteral("--demo"),
                                  QStringLiteral("--uporabnik"), QStringLiteral("ADM"),
                                  QStringLiteral("--geslo-datoteka"), passwordFile});
    if (r.code != 0)
        qFatal("namesti: %s", qPrintable(r.err));
    ledger = QDir(folder).filePath(QString::number(QDate::currentDate().year()));
    common = QDir(folder).filePath(QStringLiteral("common"));
}

ToolResult ToolInstallation::run(const QStringList& args, bool login, const QByteArray& input) const
{
    // The folder goes first and the login options last, around the caller's arguments.
    QStringList all{folder};
    all << args;
    if (login)
        all << QStringLiteral("--uporabnik") << QStringLiteral("ADM") << QStringLiteral("--geslo-datoteka")
            << passwordFile;
    return runTool(all, input);
}

QString ToolInstallation::file(const QString& name, const QByteArray& text) const
{
    const QString path = dir.filePath(name);
    // WriteOnly truncates, so reusing a name replaces the earlier content.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void ToolInstallation::addUser(const QString& code, int level, const QString& password) const
{
    auto ws = workspace();
    engine::Cursor upor(*ws, QStringLiteral("SIFRANTI"), QStringLiteral("UPOR"));
    upor.append();
    upor.setValue(QStringLiteral("sif_up"), engine::Value(code));
    upor.setValue(QStringLiteral("naz_up"), engine::Value(code));
    upor.setValue(QStringLiteral("sto_up"), engine::Value::integer(level));
    upor.setValue(QStringLiteral("ges_up"), engine::Value(domain::hashPassword(password)));
}

std::unique_ptr<engine::Workspace> ToolInstallation::workspace() const
{
    auto ws = std::make_unique<engine::Workspace>(QStringLiteral("test"));
    ws->attach(QDir(ledger).filePath(QStringLiteral("GK.db")), QStringLiteral("GK"));
    ws->attach(QDir(common).filePath(QStringLiteral("SIFRANTI.db")), QStringLiteral("SIFRANTI"));
    return ws;
}

namespace {

QString qualifiedSql(engine::Connection& c, const QString& sql)
{
    // Matching is case-sensitive and ignores SQL quoting, so an alias and table name inside a
    // string literal are replaced too.
    static const QRegularExpression name(QStringLiteral("\\b(GK|SIFRANTI)\\.(\\w+)"));
    QString out;
    qsizetype at = 0;
    for (auto it = name.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // For SELECT * FROM SIFRANTI.UPOR the match starts at 14: those 14 characters are copied,
        // the qualified name follows, and at moves to 27.
        out += sql.mid(at, m.capturedStart() - at) + c.qualified(m.captured(1), m.captured(2));
        at = m.capturedEnd();
    }
    return out + sql.mid(at);
}

} // namespace

void ToolInstallation::exec(const QString& sql) const
{
    auto ws = workspace();
    ws->connection().prepare(qualifiedSql(ws->connection(), sql)).run();
}

QList<QStringList> ToolInstallation::rows(const QString& sql) const
{
    auto ws = workspace();
    engine::Statement st = ws->connection().prepare(qualifiedSql(ws->connection(), sql));
    QList<QStringList> result;
    while (st.step()) {
        QStringList row;
        for (int i = 0; i < st.columnCount(); ++i)
            row << (st.columnIsNull(i) ? QStringLiteral("NULL") : st.columnText(i).trimmed());
        result << row;
    }
    return result;
}

} // namespace gk::test
