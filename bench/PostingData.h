#pragma once

#include "engine/Field.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <cstdint>

namespace gk::bench {

// A small generator with a fixed algorithm: std's distributions differ between standard
// libraries, and the same seed must give the same ledger on every machine.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next()
    {
        // splitmix64
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1; the modulo bias is far below anything a benchmark notices.
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }
    bool chance(std::uint32_t oneIn) { return below(oneIn) == 0; }

private:
    std::uint64_t m_state;
};

// The posting-line table the benchmarks work on, shaped like the journal's lines.
engine::TableDef postingLinesDef();

// One generated line, as plain numbers and indexes into the shared tables below, so each
// consumer (the engine, raw SQLite) converts it the way it would naturally do.
struct PostingLine {
    std::int64_t zapSt = 0;  // 1, 2, 3 ... unique
    char document[11] = {}; // ASCII, exactly 10 characters
    bool documentStarts = false;
    int day = 0;     // day of the year 2024, 0 .. 365
    int account = 0; // index into accounts()
    std::int64_t debetCents = 0;
    std::int64_t kreditCents = 0;
    int text = -1; // index into texts(), -1 for none
    bool zaprta = false;
    int note = -1; // index into notes(), -1 for none
};

// Deterministic lines for a year of bookkeeping: documents of 2 to 18 lines (10 on average)
// that balance, on a few thousand accounts of which a handful carry most of the traffic,
// dated in document order through the year, Slovenian text on most lines.
class PostingGenerator {
public:
    static constexpr std::uint64_t DefaultSeed = 0x474B2024u;

    explicit PostingGenerator(std::int64_t totalLines, std::uint64_t seed = DefaultSeed);
    void next(PostingLine* line);

    // Account codes, unpadded, sorted, distinct.
    static const QList<QString>& accounts();
    static const QList<QString>& texts();
    static const QList<QString>& notes();
    static QDate date(int day) { return QDate(2024, 1, 1).addDays(day); }
    // True when the code is one of accounts() (for picking keys that are certainly missing).
    static bool isAccount(const QString& code);

private:
    void startDocument();

    Rng m_rng;
    std::int64_t m_total;
    std::int64_t m_zapSt = 0;
    std::int64_t m_document = 0;
    int m_linesLeft = 0;
    std::int64_t m_balance = 0; // debet - kredit of the document so far
    char m_code[11] = {};
    int m_day = 0;
};

// The stored forms of the shared tables, for writers that bind bytes directly: text padded
// to its field's width exactly as the engine pads it, dates as ISO text.
struct StoredForms {
    QList<QByteArray> accounts; // C(10)
    QList<QByteArray> texts;    // C(30)
    QByteArray blankText;       // C(30) for lines without text
    QList<QByteArray> notes;
    QList<QByteArray> dates; // by day
    StoredForms();
};

} // namespace gk::bench
