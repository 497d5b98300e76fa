/*
 * Checks how database files are opened, created, refused and shared between operating-system
 * users. Tests prepare a file or its permissions, attach it through a Workspace, and look at the
 * error text or at the rows that can be read. The permission tests do their second half in a
 * forked child running as another user, which reports back through its exit code alone.
 */
#include "TestDb.h"
#include "engine/DatabaseFile.h"
#include "engine/Error.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace gk::engine;
using gk::test::TestDb;

namespace {

// Returns the message of the first EngineError, or an empty string when opening and reading both
// succeed. It goes on to read a row, so trouble that shows up after attach() is caught as well.
QString attachError(const QString& path, OpenMode mode = OpenMode::Existing)
{
    try {
        Workspace ws(QStringLiteral("odpiranje"));
        ws.attach(path, QStringLiteral("GK"), mode);
        Cursor c(ws, QStringLiteral("GK"), QStringLiteral("PROMGK"));
        c.first();
    } catch (const EngineError& e) {
        return e.message();
    }
    return {};
}

// A separate void function because ASSERT_TRUE returns from the function it stands in, without a
// value. A failed open therefore ends this helper, not the calling test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

void appendLine(Workspace& ws)
{
    Cursor c(ws, QStringLiteral("GK"), QStringLiteral("PROMGK"));
    // Counts from recordCount(), which includes deleted rows, so a new zap_st doesn't repeat the
    // number of a deleted row: the first line gets 1, the second 2.
    const std::int64_t n = c.recordCount() + 1;
    c.append();
    c.setValue(QStringLiteral("zap_st"), Value::integer(n));
    c.setValue(QStringLiteral("sif_nal"), Value(QString::number(n)));
}

// Runs `work` in a child process under another operating-system user (nobody); returns its
// exit code, or -1 where this machine cannot change users (not run as root).
int asOtherUser(const std::function<int()>& work)
{
    // Changing user needs root. The -1 can't be confused with a child's result, since exit codes
    // run from 0 to 255.
    if (::geteuid() != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group must change first: once setuid has given up root, setgid would be refused.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(90);
        // Codes from 90 up belong to this helper and small ones to the work itself. No exception
        // may leave this block, or the child would carry on with the test run as a second copy;
        // for the same reason it ends with _exit, which skips the exit handlers and buffers
        // inherited from the parent.
        int rc = 91;
        try {
            rc = work();
        } catch (const EngineError& e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
            rc = 92;
        } catch (...) {
            rc = 94;
        }
        ::_exit(rc);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code, so it is reported as 93.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 93;
}

} // namespace

TEST(DatabaseOpen, OpeningNeverCreatesAndRefusesWhatIsNotADatabase)
{
    GK_FOLDERS_ONLY("files that are not databases");
    TestDb db;
    QByteArray real;
    {
        QFile f(db.path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The whole valid file is kept in memory so that damaged copies can be cut from it,
        // leaving the database itself untouched for the check at the end.
        real = f.readAll();
    }
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        const char* says;
    };
    const QList<Case> cases{
        {"missing", [](const QString&) {}, "ne obstaja"},
        {"empty", [](const QString& p) { writeFile(p, {}); }, "je prazna"},
        {"foreign", [](const QString& p) { writeFile(p, "Ime;Priimek\nJanez;Novak\n"); }, "ni baza podatkov"},
        {"truncated", [&](const QString& p) { writeFile(p, real.left(real.size() / 2)); }, "je okrnjena"},
        {"header only", [&](const QString& p) { writeFile(p, real.left(40)); }, "je okrnjena"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = db.file(QStringLiteral("%1.db").arg(QString::fromLatin1(c.name)));
        c.make(path);
        const QString error = attachError(path);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
        EXPECT_TRUE(error.contains(path)) << "the message names the file";
        // Just the "missing" case must still have no file afterwards; the others must still have
        // theirs.
        EXPECT_EQ(QFileInfo::exists(path), QString::fromLatin1(c.name) != u"missing") << "nothing is created";
    }
    // The counter-check: the intact database opens without an error and no problem is reported for
    // it.
    EXPECT_EQ(attachError(db.path), QString());
    EXPECT_FALSE(databaseFileProblem(db.path).has_value());
}

TEST(DatabaseOpen, CreateMakesANewFileWhereOpeningWouldRefuse)
{
    GK_FOLDERS_ONLY("database files");
    TestDb db;
    const QString path = db.file(QStringLiteral("NOVA.db"));
    Workspace ws(QStringLiteral("nova"));
    ws.attach(path, QStringLiteral("GK"), OpenMode::Create);
    createTable(ws.connection(), QStringLiteral("GK"), TestDb::linesDef());
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST(DatabaseOpen, ReadOnlyDataCanBeViewedAndEveryWriteIsRefusedPlainly)
{
    TestDb db;
    {
        // The inner block closes the writing workspace before the same file is attached read-only.
        auto ws = db.workspace();
        appendLine(*ws);
    }
    Workspace ws(QStringLiteral("arhiv"));
    ws.attach(db.path, QStringLiteral("GK"), OpenMode::ReadOnly);
    EXPECT_TRUE(ws.connection().isReadOnly(QStringLiteral("GK")));
    Cursor c(ws, QStringLiteral("GK"), QStringLiteral("PROMGK"));
    EXPECT_EQ(c.count(), 1);
    // Either call may be the one that refuses; the test asks just that the write doesn't get
    // through both and that the message begins in plain words.
    try {
        c.append();
        c.setValue(QStringLiteral("sif_nal"), Value(QStringLiteral("2")));
        FAIL() << "a write to read-only data went through";
    } catch (const EngineError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Podatki so samo za branje"))) << e.message().toStdString();
    }
}

TEST(DatabaseOpen, DamageFoundWhileReadingNamesTheFileAndWhatToDo)
{
    TestDb db;
    // The message is built directly from a path and an SQLite text, so no file has to be damaged.
    // The original SQLite wording must stay at the end, in brackets.
    const QString message = damageMessage({db.path}, QStringLiteral("database disk image is malformed"));
    EXPECT_TRUE(message.contains(db.path));
    EXPECT_TRUE(message.contains(QStringLiteral("varnostne kopije")));
    EXPECT_TRUE(message.contains(QStringLiteral("Indeksiranje")));
    EXPECT_TRUE(message.endsWith(QStringLiteral("(SQLite: database disk image is malformed)")));
}

TEST(DatabaseOpen, ASecondUserOfASharedFolderCanWorkInIt)
{
    GK_FOLDERS_ONLY("file permissions of a shared folder");
    TestDb db;
    // The folder needs write permission too, since SQLite creates its journal files next to the
    // database.
    ASSERT_EQ(::chmod(QFile::encodeName(db.dir.path()).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(db.path).constData(), 0666), 0);
    {
        // The first user works first, so the lock file is theirs.
        auto ws = db.workspace();
        appendLine(*ws);
    }
    struct stat lock;
    ASSERT_EQ(::stat(QFile::encodeName(TableLock::lockFilePath(db.path)).constData(), &lock), 0);
    // Under a common umask of 022 a new file would be 0644, and the second user could not open it
    // for writing. The mask 0777 leaves out the file-type bits of st_mode.
    EXPECT_EQ(lock.st_mode & 0777, 0666u) << "the lock file takes the database's permissions";
    const int rc = asOtherUser([&] {
        auto ws = db.workspace(QStringLiteral("drugi"));
        appendLine(*ws);
        Cursor c(*ws, QStringLiteral("GK"), QStringLiteral("PROMGK"));
        // One line from each user makes 2, which shows that the second user both read the first
        // line and added their own.
        return c.count() == 2 ? 0 : 1;
    });
    if (rc == -1)
        GTEST_SKIP() << "not run as root: no second user to be";
    EXPECT_EQ(rc, 0);
}

TEST(DatabaseOpen, AFolderTheUserMayNotWriteIsOpenedForViewing)
{
    GK_FOLDERS_ONLY("file permissions of a folder");
    TestDb db;
    {
        auto ws = db.workspace();
        appendLine(*ws);
    }
    // Removes the lock file left by the first user, so the other user finds none and, with the
    // folder at 0555, can't create one either.
    QFile::remove(TableLock::lockFilePath(db.path));
    ASSERT_EQ(::chmod(QFile::encodeName(db.path).constData(), 0444), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(db.dir.path()).constData(), 0555), 0);
    const int rc = asOtherUser([&] {
        Workspace ws(QStringLiteral("arhiv"));
        // No read-only mode is asked for, so the refusal expected below has to come from the
        // permissions.
        ws.attach(db.path, QStringLiteral("GK"));
        Cursor c(ws, QStringLiteral("GK"), QStringLiteral("PROMGK"));
        // Exit codes tell the failures apart: 1 for a wrong count, 2 for a refusal with another
        // message, 3 for a write that went through.
        if (c.count() != 1)
            return 1;
        try {
            appendLine(ws);
        } catch (const EngineError& e) {
            return e.message().startsWith(QStringLiteral("Podatki so samo za branje")) ? 0 : 2;
        }
        return 3;
    });
    ::chmod(QFile::encodeName(db.dir.path()).constData(), 0755);
    // Tested after the folder is writable again, because GTEST_SKIP leaves the test at once and
    // the temporary folder could not be emptied.
    if (rc == -1)
        GTEST_SKIP() << "not run as root: no second user to be";
    EXPECT_EQ(rc, 0);
}
