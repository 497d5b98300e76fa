#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace gk::app {

struct Session;

// The command window's history: a line equal to the one added last is not added again, and
// after each addition the position rests just after the newest entry.
class CommandHistory {
public:
    void add(const QString& line);
    // One entry back (Up) or forward (Down); nothing at either end or with no history.
    std::optional<QString> back();
    std::optional<QString> forward();
    const QStringList& entries() const { return m_entries; }
    int position() const { return m_position; }

private:
    QStringList m_entries;
    int m_position = 0;
};

// The command window's language: SQL over the databases of the session's default workspace,
// named by their aliases (GK.PROMGK, SIFRANTI.UPOR), DO FORM name, and "help". Values are shown and
// taken as stored: amounts are integer hundredths, text padded to its width.
class CommandInterpreter {
public:
    using Writer = std::function<void(const QString& line)>;
    // Opens a registered form; false when there is no form of that name.
    using FormOpener = std::function<bool(const QString& name)>;

    static constexpr int PrintedRows = 1000;

    // `forms`: the names DO FORM opens, which "help" lists.
    CommandInterpreter(Session& session, FormOpener openForm, QStringList forms = {});

    // QUIT and EXIT would end the program in the platform's console; here they do nothing.
    static bool isQuit(const QString& line);
    // Runs one line, writing its output line by line; returns the error text, empty when the
    // line ran. Statements before a failing one stay done.
    QString run(const QString& line, const Writer& write);

    // Splits a line into statements at semicolons outside quotes and comments, and writes
    // each alias used as a qualifier as the schema it is attached under.
    static QStringList statements(const QString& line, const QHash<QString, QString>& schemaByAlias);
    // BEGIN, COMMIT, END, ROLLBACK, SAVEPOINT, RELEASE: refused, since a transaction left open
    // here would hold every other workstation's writes for as long as the program runs.
    static bool isTransactionStatement(const QString& sql);
    // Ends what a statement left open on the connection (the window closing calls it too).
    void endOpenTransaction();

private:
    Session& m_session;
    FormOpener m_openForm;
    QStringList m_forms;
};

} // namespace gk::app
