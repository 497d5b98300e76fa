/*
 * Runs one line of the command window: it opens a form, prints the help, or executes SQL on the
 * workspace's connection. The line is tested in that order, and what remains is split into
 * statements, checked for transaction commands and run statement by statement. Output goes through
 * the caller's writer as it is made, while an error comes back as the returned text. After the
 * SQL, endOpenTransaction() clears what was left open. The history kept for the Up and Down keys
 * is separate and shares no state with the interpreter.
 */
#include "app/shell/CommandInterpreter.h"

#include "app/shell/CommandHelp.h"
#include "app/shell/Session.h"
#include "engine/AuditTrail.h"
#include "engine/Error.h"
#include "engine/Workspace.h"

#include <QRegularExpression>

namespace gk::app {

void CommandHistory::add(const QString& line)
{
    if (m_entries.isEmpty() || m_entries.constLast() != line)
        m_entries << line;
    // The position moves to the end even when a repeated line was not stored, so the next back()
    // gives the newest entry.
    m_position = static_cast<int>(m_entries.size());
}

std::optional<QString> CommandHistory::back()
{
    // With entries A and B the position starts at 2: the first call gives B, the second A, and the
    // third nothing, leaving the position at 0.
    if (m_position <= 0)
        return std::nullopt;
    return m_entries.at(--m_position);
}

std::optional<QString> CommandHistory::forward()
{
    // The newest entry is the last stop, so the position does not return to the place after it
    // until the next add(). An empty history gives 0 >= -1 and stops here too.
    if (m_position >= m_entries.size() - 1)
        return std::nullopt;
    return m_entries.at(++m_position);
}

namespace {

// Slovene picks the noun's form by the last two digits: 1 and 101 take "vrstica", 2 "vrstici", 3
// and 204 "vrstice", while 11 and 25 take "vrstic".
QString rowsWord(qint64 n)
{
    switch (n % 100) {
    case 1:
        return QStringLiteral("vrstica");
    case 2:
        return QStringLiteral("vrstici");
    case 3:
    case 4:
        return QStringLiteral("vrstice");
    default:
        return QStringLiteral("vrstic");
    }
}

QString cell(const engine::Statement& st, int column)
{
    if (st.columnIsNull(column))
        return QStringLiteral("NULL");
    // Stored text is padded to its field's width; the padding says nothing.
    QString text = st.columnText(column);
    while (text.endsWith(u' '))
        text.chop(1);
    // A line break inside a value would split the row over two output lines and spoil the columns.
    return text.replace(u'\n', u' ');
}

qint64 totalChanges(engine::Connection& c)
{
    return c.totalChanges();
}

// Rows must not have more cells than the header, since the widths are indexed by the header's
// columns. The caller guarantees this by building its rows from the header's size.
void printTable(const QStringList& header, const QList<QStringList>& rows, const CommandInterpreter::Writer& write)
{
    QList<int> widths;
    for (const QString& h : header)
        widths << static_cast<int>(h.size());
    for (const QStringList& row : rows)
        for (int i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], static_cast<int>(row[i].size()));
    const auto format = [&widths](const QStringList& cells) {
        QStringList padded;
        for (int i = 0; i < cells.size(); ++i)
            padded << cells[i].leftJustified(widths[i]);
        QString text = padded.join(QStringLiteral(" | "));
        while (text.endsWith(u' '))
            text.chop(1);
        return text;
    };
    write(format(header));
    QStringList rules;
    // The rule's "-+-" is as long as the " | " between cells, so the crosses fall under the bars:
    // widths 3 and 5 give "----+------".
    for (int w : widths)
        rules << QString(w, u'-');
    write(rules.join(QStringLiteral("-+-")));
    for (const QStringList& row : rows)
        write(format(row));
}

void runStatement(engine::Connection& c, const QString& sql, const CommandInterpreter::Writer& write)
{
    // Taken before the statement runs, since the difference afterwards shows whether it changed
    // anything. If the total has not moved, 0 is reported and changes() is not consulted.
    const qint64 before = totalChanges(c);
    engine::Statement st = c.prepare(sql);
    // No result columns means there is nothing to fetch, so the statement is run once and its
    // count of changes is reported.
    if (st.columnCount() == 0) {
        st.run();
        // The statement's own rows: the triggers that forget a renamed row's sort key do not count.
        const qint64 changed = totalChanges(c) - before > 0 ? c.changes() : 0;
        write(QStringLiteral("Število spremenjenih vrstic: %1").arg(changed));
        return;
    }
    QStringList header;
    for (int i = 0; i < st.columnCount(); ++i)
        header << st.columnName(i);
    // Rows past the printed ones are only counted, so a large table costs no memory.
    QList<QStringList> rows;
    qint64 more = 0;
    while (st.step()) {
        // The limit is tested before the row is read: of 1203 rows, 1000 are kept and 203 counted,
        // and the closing line reads "… in še 203 vrstice, skupaj 1203".
        if (rows.size() == CommandInterpreter::PrintedRows) {
            ++more;
            continue;
        }
        QStringList row;
        for (int i = 0; i < header.size(); ++i)
            row << cell(st, i);
        rows << row;
    }
    printTable(header, rows, write);
    if (more > 0)
        write(QStringLiteral("… in še %1 %2, skupaj %3").arg(more).arg(rowsWord(more)).arg(rows.size() + more));
    else
        write(QStringLiteral("Število vrstic: %1").arg(rows.size()));
}

} // namespace

CommandInterpreter::CommandInterpreter(Session& session, FormOpener openForm, QStringList forms)
    : m_session(session), m_openForm(std::move(openForm)), m_forms(std::move(forms))
{
}

bool CommandInterpreter::isQuit(const QString& line)
{
    // The start of the line decides, so "quit;" counts as well as "QUIT". Leading blanks are not
    // trimmed.
    const QString upper = line.toUpper();
    return upper.startsWith(QLatin1String("QUIT")) || upper.startsWith(QLatin1String("EXIT"));
}

QString CommandInterpreter::run(const QString& line, const Writer& write)
{
    // The name is optional in the pattern, so a bare "DO FORM" still matches and gets the message
    // about the missing name instead of reaching the database as SQL.
    static const QRegularExpression doForm(QStringLiteral("^\\s*DO\\s+FORM(?:\\s+(.*))?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (const auto m = doForm.match(line); m.hasMatch()) {
        const QString name = m.captured(1).trimmed().toUpper();
        if (name.isEmpty())
            return QStringLiteral("Manjka ime forme.");
        return m_openForm(name) ? QString() : QStringLiteral("Forma %1 ne obstaja.").arg(name);
    }
    if (line.trimmed().isEmpty())
        return {};
    if (isHelpRequest(line)) {
        QStringList aliases = m_session.workspace ? m_session.workspace->connection().aliases() : QStringList();
        // The audit trail comes with the books; it is read in "Revizijska sled", not named here.
        aliases.removeIf([](const QString& a) { return engine::audit::isTrailAlias(a); });
        for (const QString& text : commandHelp(aliases, m_forms))
            write(text);
        return {};
    }
    if (!m_session.workspace)
        return QStringLiteral("Nobena baza ni odprta.");
    engine::Connection& c = m_session.workspace->connection();
    // statements() looks words up in upper case, so an alias is found through this map when its
    // key is in upper case.
    QHash<QString, QString> schemas;
    for (const QString& alias : c.aliases())
        schemas.insert(alias, c.schemaOf(alias));
    const QStringList sqls = statements(line, schemas);
    // All statements are checked before the first one runs, so "UPDATE ...; COMMIT" is refused
    // whole and the update does not happen.
    for (const QString& sql : sqls)
        if (isTransactionStatement(sql))
            return QStringLiteral("Ukazi za transakcije (BEGIN, COMMIT, ROLLBACK, SAVEPOINT, RELEASE) tu niso "
                                  "dovoljeni: vsak ukaz je svoja transakcija, da nobena ne ostane odprta in ne "
                                  "ustavi drugih delovnih postaj.");
    QString error;
    // The first failing statement ends the loop; its message is kept so that the cleanup below
    // still runs before returning.
    try {
        for (const QString& sql : sqls)
            runStatement(c, sql, write);
    } catch (const engine::EngineError& e) {
        error = e.message();
    }
    endOpenTransaction();
    return error;
}

void CommandInterpreter::endOpenTransaction()
{
    // Nothing the window ran may keep a lock: a transaction of the workspace's own forms is
    // theirs, anything else open on the connection is the window's and ends here.
    if (m_session.workspace && m_session.workspace->transactionLevel() == 0
        && m_session.workspace->connection().inTransaction())
        m_session.workspace->connection().exec(QStringLiteral("ROLLBACK"));
}

bool CommandInterpreter::isTransactionStatement(const QString& sql)
{
    static const QRegularExpression leading(QStringLiteral("^(?:\\s+|--[^\\n]*\\n?|/\\*.*?\\*/)*([A-Za-z]+)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QStringList words{QStringLiteral("BEGIN"), QStringLiteral("COMMIT"), QStringLiteral("END"),
                                   QStringLiteral("ROLLBACK"), QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE")};
    const auto m = leading.match(sql);
    return m.hasMatch() && words.contains(m.captured(1).toUpper());
}

// Copies the line piece by piece into the current statement. Quoted parts and comments are copied
// whole, which hides their semicolons and words from the splitting and the alias lookup. Pieces
// that are blank after trimming are dropped, so ";;" yields no statement.
QStringList CommandInterpreter::statements(const QString& line, const QHash<QString, QString>& schemaByAlias)
{
    QStringList out;
    QString current;
    const auto finish = [&] {
        if (!current.trimmed().isEmpty())
            out << current.trimmed();
        current.clear();
    };
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = line[i];
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            qsizetype j = i + 1;
            // In 'it''s; x' the doubled quote is stepped over as a pair and the scan ends at the
            // last quote. A closing bracket has no doubled form, and an unclosed quote runs to the
            // end of the line.
            while (j < n && !(line[j] == close && !(close != u']' && j + 1 < n && line[j + 1] == close)))
                j += (line[j] == close) ? 2 : 1; // a doubled quote stands for itself
            current += line.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == u'-' && i + 1 < n && line[i + 1] == u'-') {
            current += line.mid(i);
            i = n;
        } else if (c == u'/' && i + 1 < n && line[i + 1] == u'*') {
            const qsizetype end = line.indexOf(QStringLiteral("*/"), i + 2);
            // An unclosed comment takes the rest of the line.
            const qsizetype j = end < 0 ? n : end + 2;
            current += line.mid(i, j - i);
            i = j;
        } else if (c == u';') {
            finish();
            ++i;
        } else if (c.isLetter() || c == u'_') {
            qsizetype j = i;
            while (j < n && (line[j].isLetterOrNumber() || line[j] == u'_' || line[j] == u'$'))
                ++j;
            const QString word = line.mid(i, j - i);
            qsizetype k = j;
            while (k < n && line[k].isSpace())
                ++k;
            // A word counts as a qualifier if a dot follows, blanks allowed, and no dot precedes
            // it. In A.B.C just A can be replaced, so a table that shares its name with an alias
            // stays as typed.
            const bool qualifies = k < n && line[k] == u'.' && !current.trimmed().endsWith(u'.');
            const auto schema = schemaByAlias.constFind(word.toUpper());
            current += (qualifies && schema != schemaByAlias.constEnd()) ? *schema : word;
            i = j;
        } else {
            current += c;
            ++i;
        }
    }
    // The last statement needs no semicolon after it.
    finish();
    return out;
}

} // namespace gk::app
