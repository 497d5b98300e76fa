#pragma once

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace gk::test {

// Runs `work` in a child process and kills it as soon as the database's rollback journal
// `journal` has content, as a power cut in the middle of the write would. Fails when the work
// never began writing or finished before it could be killed; the caller then checks that
// nothing of the write is left. The parent must have closed its own connections first.
// `began` tells when the work has begun writing (a server keeps no journal beside the file).
inline ::testing::AssertionResult killedWhileWriting(const std::function<bool()>& began,
                                                     const std::function<void()>& work, int polls = 40000)
{
    const pid_t child = fork();
    if (child == 0) {
        work();
        _exit(0);
    }
    bool seen = false;
    for (int i = 0; i < polls && !seen; ++i) {
        seen = began();
        if (!seen)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (!seen)
        return ::testing::AssertionFailure() << "the work never began writing";
    if (!WIFSIGNALED(status))
        return ::testing::AssertionFailure() << "the work finished before it was killed";
    return ::testing::AssertionSuccess();
}

// SQLite's rollback journal of a database has content: a write has begun.
inline std::function<bool()> journalHasContent(const QString& journal)
{
    return [journal] { return QFile::exists(journal) && QFile(journal).size() > 0; };
}

inline ::testing::AssertionResult killedWhileWriting(const QString& journal, const std::function<void()>& work,
                                                     int polls = 40000)
{
    return killedWhileWriting(journalHasContent(journal), work, polls);
}

} // namespace gk::test
