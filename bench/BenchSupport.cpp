/*
 * Gives the benchmarks their common tools: option parsing, memory readings from /proc and a report
 * of figures. A Reporter gathers rows in the order they are added, with section rows among them,
 * and judges a figure against its target only when misses() or print() is called. print() walks
 * the rows once for the column width, once for the table and once more for the machine-readable
 * lines.
 */
#include "BenchSupport.h"

#include <QFile>
#include <cmath>
#include <cstdio>

namespace gk::bench {

// Starts at index 1 to pass over the program name. Parsing ends after usage() is called, even if
// that callback returns, and targets filled before then keep their new values.
void parseOptions(const QStringList& args, const OptionTargets& targets, const std::function<void(int)>& usage)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("-h") || a == QLatin1String("--help"))
            return usage(0);
        if (i + 1 >= args.size())
            return usage(2);
        // The value is consumed together with its name, so a text option may take a value that
        // begins with a dash, even -h.
        const QString& v = args[++i];
        bool known = false;
        bool ok = true;
        // A text that is no number stores 0 in the target and clears ok, which leads to usage(2)
        // below.
        for (const auto& [name, target] : targets.numbers)
            if (a == name) {
                *target = v.toInt(&ok);
                known = true;
            }
        for (const auto& [name, target] : targets.texts)
            if (a == name) {
                *target = v;
                known = true;
            }
        if (!known || !ok)
            return usage(2);
    }
}

namespace {

// Reads the digits after the name and stops at the first other character: "VmRSS:   5120 kB" gives
// 5120. A name that does not occur gives -1.
std::int64_t statusField(const QByteArray& status, const char* name)
{
    const int at = status.indexOf(name);
    if (at < 0)
        return -1;
    int i = at + static_cast<int>(qstrlen(name));
    while (i < status.size() && (status[i] == ':' || status[i] == ' ' || status[i] == '\t'))
        ++i;
    std::int64_t v = 0;
    while (i < status.size() && status[i] >= '0' && status[i] <= '9')
        v = v * 10 + (status[i++] - '0');
    return v;
}

// Padding counts characters, not bytes: labels and targets carry "≤" and "×".
QString padded(const QString& s, int width)
{
    // A text wider than the column is returned whole rather than cut, and pushes the rest of its
    // line to the right.
    return s.size() >= width ? s : s + QString(width - s.size(), u' ');
}

QString padLeft(const QString& s, int width)
{
    return s.size() >= width ? s : QString(width - s.size(), u' ') + s;
}

void out(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

} // namespace

// Both sizes stay 0 if the status file cannot be opened, whereas a field absent from it reads as
// -1.
Memory Memory::now()
{
    QFile f(QStringLiteral("/proc/self/status"));
    Memory m;
    if (!f.open(QIODevice::ReadOnly))
        return m;
    const QByteArray status = f.readAll();
    m.hwmKiB = statusField(status, "VmHWM");
    m.rssKiB = statusField(status, "VmRSS");
    return m;
}

bool Memory::resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write("5") == 1;
}

QString readable(double value)
{
    const double a = std::fabs(value);
    if (a == 0)
        return QStringLiteral("0");
    if (a >= 1000 || std::fabs(value - std::round(value)) < 1e-9)
        return QString::number(value, 'f', 0);
    if (a >= 100)
        return QString::number(value, 'f', 1);
    if (a >= 10)
        return QString::number(value, 'f', 2);
    return QString::number(value, 'f', 3);
}

void Reporter::section(const QString& title)
{
    Row r;
    r.section = title;
    r.isSection = true;
    m_rows << r;
}

void Reporter::addSteps(std::initializer_list<Step> steps)
{
    for (const Step& s : steps)
        add(QLatin1String(s.key), QLatin1String(s.label), s.seconds, QStringLiteral("s"));
}

void Reporter::add(const QString& key, const QString& label, double value, const QString& unit,
                   std::optional<Target> target)
{
    Row r;
    r.key = key;
    r.label = label;
    r.value = value;
    r.unit = unit;
    r.target = target;
    m_rows << r;
}

// Counts figures outside their target; rows without a target, such as those from addSteps(),
// cannot miss.
int Reporter::misses() const
{
    int n = 0;
    for (const Row& r : m_rows)
        if (!r.isSection && r.target && !r.target->met(r.value))
            ++n;
    return n;
}

void Reporter::print() const
{
    int labelWidth = 10;
    for (const Row& r : m_rows)
        if (!r.isSection)
            labelWidth = std::max(labelWidth, static_cast<int>(r.label.size()));
    // The columns after the label take 38 characters (2+12+1+5+1+12+1+4), so the rule runs two
    // past them.
    const QString rule(labelWidth + 40, u'-');
    out(QString());
    out(padded(QStringLiteral("figure"), labelWidth) + QStringLiteral("  ") + padLeft(QStringLiteral("value"), 12)
        + QStringLiteral(" unit  ") + padded(QStringLiteral("target"), 12) + QStringLiteral(" mark"));
    for (const Row& r : m_rows) {
        if (r.isSection) {
            out(rule);
            out(r.section);
            continue;
        }
        QString line = padded(r.label, labelWidth) + QStringLiteral("  ") + padLeft(readable(r.value), 12) + u' '
                       + padded(r.unit, 5);
        if (r.target)
            line += u' ' + padded(r.target->text, 12) + u' '
                    + (r.target->met(r.value) ? QStringLiteral("pass") : QStringLiteral("MISS"));
        out(line);
    }
    out(rule);
    for (const QString& n : m_notes)
        out(n);
    if (!m_notes.isEmpty())
        out(QString());
    // These lines carry up to eight significant digits rather than the rounded text of the table,
    // so that small differences between runs survive.
    for (const Row& r : m_rows)
        if (!r.isSection)
            out(QStringLiteral("BENCH %1.%2 %3 %4")
                    .arg(m_suite, r.key, QString::number(r.value, 'g', 8), r.unit));
    std::fflush(stdout);
}

} // namespace gk::bench
