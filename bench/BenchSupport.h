#pragma once

#include <QList>
#include <functional>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>

namespace gk::bench {

// A benchmark's `--name value` options: whole numbers and texts into their targets. -h or
// --help calls usage(0); an unknown option, a missing value or a value that is no number calls
// usage(2).
struct OptionTargets {
    QList<std::pair<QString, int*>> numbers;
    QList<std::pair<QString, QString*>> texts;
};
void parseOptions(const QStringList& args, const OptionTargets& targets, const std::function<void(int)>& usage);

class Stopwatch {
public:
    Stopwatch() : m_start(std::chrono::steady_clock::now()) {}
    void restart() { m_start = std::chrono::steady_clock::now(); }
    double seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }

private:
    std::chrono::steady_clock::time_point m_start;
};

// The process's resident memory as the kernel reports it, in KiB.
struct Memory {
    std::int64_t hwmKiB = 0; // peak resident since start or since resetPeak()
    std::int64_t rssKiB = 0;
    static Memory now();
    // Lowers the peak to the current resident size so a later peak belongs to what follows;
    // false where the kernel does not allow it (then the peak covers the whole process).
    static bool resetPeak();
};

// What a figure should reach; a figure without one is information only.
struct Target {
    double atMost = 0;
    QString text; // as printed beside the figure, e.g. "≤ 1.3×"
    bool atLeast = false; // the limit is a floor (a speed-up over a peer), not a ceiling
    static std::optional<Target> none() { return std::nullopt; }
    static Target max(double limit, const QString& text) { return Target{limit, text}; }
    static Target min(double limit, const QString& text) { return Target{limit, text, true}; }
    bool met(double value) const { return atLeast ? value >= atMost : value <= atMost; }
};

// Collects a suite's figures, prints them as a table for people and as one
// `BENCH <suite>.<figure> <value> <unit>` line each for comparing runs.
class Reporter {
public:
    explicit Reporter(const QString& suite) : m_suite(suite) {}

    void section(const QString& title);
    void add(const QString& key, const QString& label, double value, const QString& unit,
             std::optional<Target> target = std::nullopt);
    // A bulk job's step times in seconds, to see where the time goes; information only.
    struct Step {
        const char* key;
        const char* label;
        double seconds;
    };
    void addSteps(std::initializer_list<Step> steps);
    void note(const QString& text) { m_notes << text; }
    void print() const;
    int misses() const;

private:
    struct Row {
        QString section;
        QString key;
        QString label;
        double value = 0;
        QString unit;
        std::optional<Target> target;
        bool isSection = false;
    };
    QString m_suite;
    QList<Row> m_rows;
    QStringList m_notes;
};

// Formats a number for the table: enough digits to read, no more.
QString readable(double value);

} // namespace gk::bench
