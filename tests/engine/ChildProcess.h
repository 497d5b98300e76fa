#pragma once

#include <QStringList>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace gk::test {

// A test's helper program (engine_child, posting_child) in a process of its own, its stdin
// and stdout on pipes.
class ChildProcess {
public:
    ChildProcess(const char* program, const QStringList& args)
    {
        std::signal(SIGPIPE, SIG_IGN); // a child that died must not take the tests with it
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2 failed");
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&files, out[1], STDOUT_FILENO);
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
        std::vector<std::string> strings{program};
        for (const QString& a : args)
            strings.push_back(a.toStdString());
        std::vector<char*> argv;
        for (std::string& s : strings)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&m_pid, program, &files, &attr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attr);
        ::close(in[0]);
        ::close(out[1]);
        m_in = in[1];
        m_out = out[0];
        if (rc != 0) {
            m_pid = -1;
            throw std::runtime_error(std::string("cannot start ") + program);
        }
    }
    ~ChildProcess()
    {
        if (m_pid > 0)
            kill();
        ::close(m_in);
        ::close(m_out);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next whole line, or nothing at EOF or when the time runs out.
    std::optional<std::string> line(int timeoutMs = 20000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (const auto nl = m_buffer.find('\n'); nl != std::string::npos) {
                std::string l = m_buffer.substr(0, nl);
                m_buffer.erase(0, nl + 1);
                return l;
            }
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd p{m_out, POLLIN, 0};
            const int r = ::poll(&p, 1, static_cast<int>(left.count()));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return std::nullopt;
            char chunk[4096];
            const ssize_t n = ::read(m_out, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return std::nullopt;
            m_buffer.append(chunk, static_cast<size_t>(n));
        }
    }
    // Every whole line still to come, until the child's stdout closes.
    std::vector<std::string> rest(int timeoutMs)
    {
        std::vector<std::string> lines;
        while (auto l = line(timeoutMs))
            lines.push_back(*l);
        return lines;
    }
    bool send(const std::string& line)
    {
        const std::string bytes = line + '\n';
        return ::write(m_in, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    // The exit code once the child has ended by itself; nothing (and the child killed) when it
    // is still running after `timeoutMs`, or was killed by a signal.
    std::optional<int> wait(int timeoutMs = 20000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        int status = 0;
        for (;;) {
            const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
            if (r == m_pid)
                break;
            if (r < 0 && errno != EINTR)
                return std::nullopt;
            if (std::chrono::steady_clock::now() > deadline) {
                kill();
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        m_pid = -1;
        return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
    }
    void signal(int sig) { ::kill(m_pid, sig); }
    // SIGKILL and reap: when this returns the kernel has closed every file of the child.
    // Returns the wait status.
    int kill()
    {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
        return status;
    }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    std::string m_buffer;
};

} // namespace gk::test
