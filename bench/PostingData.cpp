/*
 * Generates reproducible posting lines for the benchmarks. A table of accounts is built once from
 * a fixed seed; a PostingGenerator then deals out documents line by line from its own seed, and
 * the last line of a document balances it. Lines refer to accounts, texts and notes by index and
 * to dates by day number, which callers resolve through the static lists or through the ready-made
 * bytes in StoredForms. The order and number of random draws are part of the result: changing them
 * changes the book a seed produces.
 */
#include "PostingData.h"

#include "engine/Value.h"

#include <QSet>
#include <algorithm>
#include <cstdio>

using namespace gk::engine;

namespace gk::bench {

namespace {

constexpr int AccountCount = 3000;
constexpr int HotAccounts = 24; // bank, customers, suppliers, VAT ... on most documents

const char* const DocumentTypes[] = {"TR", "IR", "PR", "TM", "DN", "BL"};

struct Accounts {
    QList<QString> codes;
    QSet<QString> set;
    QList<int> hot;
    // Draws six-digit numbers until 3000 different ones are found, skipping repeats. The seed is
    // fixed, so each run gets the same chart whatever seed the generator is given.
    Accounts()
    {
        Rng rng(0xACC0u);
        QSet<int> seen;
        QList<int> numbers;
        while (numbers.size() < AccountCount) {
            const int n = 100000 + static_cast<int>(rng.below(900000));
            if (!seen.contains(n)) {
                seen.insert(n);
                numbers << n;
            }
        }
        // Sorted before the codes are made, so a higher index means a higher account number. The
        // hot entries below are indexes into this sorted list, and one index may be drawn twice.
        std::sort(numbers.begin(), numbers.end());
        for (int n : numbers)
            codes << QString::number(n);
        set = QSet<QString>(codes.begin(), codes.end());
        for (int i = 0; i < HotAccounts; ++i)
            hot << static_cast<int>(rng.below(AccountCount));
    }
};

// The table is built on the first call and shared afterwards; the language makes that first
// construction happen once even with several threads.
const Accounts& accountTable()
{
    static const Accounts a;
    return a;
}

} // namespace

// The widths 10 for sif_kon and 30 for tekst are repeated in StoredForms, so a change here has to
// be made there too.
TableDef postingLinesDef()
{
    TableDef def;
    def.name = QStringLiteral("BENCHGK");
    def.fields = {FieldDef::N(QStringLiteral("zap_st"), 8), FieldDef::C(QStringLiteral("sif_nal"), 10),
                  FieldDef::D(QStringLiteral("datum_nal")), FieldDef::C(QStringLiteral("sif_kon"), 10),
                  FieldDef::N(QStringLiteral("debet"), 19, 2), FieldDef::N(QStringLiteral("kredit"), 19, 2),
                  FieldDef::C(QStringLiteral("tekst"), 30), FieldDef::L(QStringLiteral("zaprta")),
                  FieldDef::M(QStringLiteral("opombe"))};
    def.tags = {{QStringLiteral("sif_nal"), {QStringLiteral("sif_nal")}, false},
                {QStringLiteral("sif_kon"), {QStringLiteral("sif_kon")}, false},
                {QStringLiteral("zap_st"), {QStringLiteral("zap_st")}, true}};
    return def;
}

const QList<QString>& PostingGenerator::accounts()
{
    return accountTable().codes;
}

// Uses the hash set, so a check does not scan the 3000 codes.
bool PostingGenerator::isAccount(const QString& code)
{
    return accountTable().set.contains(code);
}

// The letters outside ASCII matter: "Šolnina" has 7 characters but 8 bytes in UTF-8, so widths in
// characters and in bytes differ. The length of the list enters the random draws, so adding a text
// changes the lines made from a given seed.
const QList<QString>& PostingGenerator::texts()
{
    static const QList<QString> t = {
        QStringLiteral("Plačilo računa"),
        QStringLiteral("Prejeti račun dobavitelja"),
        QStringLiteral("Izdani račun kupcu"),
        QStringLiteral("Obračun plač za mesec"),
        QStringLiteral("Prispevki za socialno varnost"),
        QStringLiteral("Vstopni DDV 22 %"),
        QStringLiteral("Izstopni DDV 9,5 %"),
        QStringLiteral("Bančni izpisek"),
        QStringLiteral("Gotovinski prejemek – blagajna"),
        QStringLiteral("Čiščenje poslovnih prostorov"),
        QStringLiteral("Šolnina in izobraževanje"),
        QStringLiteral("Žiro račun – provizija banke"),
        QStringLiteral("Amortizacija opreme"),
        QStringLiteral("Potni stroški Ljubljana–Koper"),
        QStringLiteral("Najemnina za poslovni prostor"),
        QStringLiteral("Električna energija"),
        QStringLiteral("Popravek vrednosti terjatev"),
        QStringLiteral("Zamudne obresti"),
        QStringLiteral("Kompenzacija s kupcem"),
        QStringLiteral("Avans dobavitelju"),
        QStringLiteral("Storitve računovodstva, d.o.o."),
        QStringLiteral("Material za vzdrževanje vozil"),
        QStringLiteral("Dobropis – vračilo blaga"),
        QStringLiteral("Otvoritev začetnega stanja"),
        QStringLiteral("Cestnina in parkirnina Maribor"),
        QStringLiteral("Zavarovalna premija – požar"),
        QStringLiteral("Đurđević s.p., storitve"),
        QStringLiteral("Ćevapčići za delavce – malica"),
    };
    return t;
}

const QList<QString>& PostingGenerator::notes()
{
    static const QList<QString> n = {
        QStringLiteral("Preverjeno ob zaključnem računu."),
        QStringLiteral("Knjiženo po izpisku banke; priloga v mapi 3."),
        QStringLiteral("Dogovor s kupcem o obročnem plačilu: šest obrokov, prvi ob podpisu pogodbe."),
        QStringLiteral("Opomin poslan dvakrat."),
    };
    return n;
}

// The total is raised to at least 1; it only sets how fast the dates advance and does not limit
// how many lines next() will give.
PostingGenerator::PostingGenerator(std::int64_t totalLines, std::uint64_t seed)
    : m_rng(seed), m_total(std::max<std::int64_t>(totalLines, 1))
{
}

void PostingGenerator::startDocument()
{
    ++m_document;
    // Between 2 and 18 lines, ten on average, which is where the division by 10 for the expected
    // documents below comes from.
    m_linesLeft = 2 + static_cast<int>(m_rng.below(17));
    m_balance = 0;
    // Two letters and eight digits fill the ten characters of sif_nal, for example TR00000001. The
    // modulo keeps the number from growing to nine digits.
    std::snprintf(m_code, sizeof m_code, "%s%08lld", DocumentTypes[m_rng.below(6)],
                  static_cast<long long>(m_document % 100000000));
    // Documents come in date order; the year is spread over the lines there will be.
    const std::int64_t expectedDocuments = std::max<std::int64_t>(m_total / 10, 1);
    // With 3660 lines, 366 documents are expected: document 1 falls on day 0, document 2 on day 1
    // and document 366 on day 365. If the documents turn out shorter and more numerous, the rest
    // stay on day 365.
    m_day = static_cast<int>(std::min<std::int64_t>(365, (m_document - 1) * 366 / expectedDocuments));
}

// Fills the caller's line in place, starting a new document when the current one has no lines
// left. Stopping at an arbitrary line can leave a document unbalanced, since only its last line
// evens it out.
void PostingGenerator::next(PostingLine* line)
{
    const bool starts = m_linesLeft == 0;
    if (starts)
        startDocument();
    // Counted down before the amounts are chosen, so 0 below means that this is the document's
    // last line.
    --m_linesLeft;
    line->zapSt = ++m_zapSt;
    std::copy(m_code, m_code + sizeof m_code, line->document);
    line->documentStarts = starts;
    line->day = m_day;

    const Accounts& a = accountTable();
    // Three draws in ten go to the short hot list and the rest to the whole chart, so a few
    // accounts gather far more lines than the others.
    line->account = m_rng.below(10) < 3 ? a.hot[m_rng.below(HotAccounts)] : static_cast<int>(m_rng.below(AccountCount));

    line->debetCents = 0;
    line->kreditCents = 0;
    if (m_linesLeft > 0) {
        // Mostly small amounts, now and then a large one.
        std::int64_t cents = 100 + m_rng.below(200000);
        // The base amount runs from 100 to 200099 cents, that is 1.00 to 2000.99; the large ones
        // are a hundred times that.
        if (m_rng.chance(20))
            cents *= 100;
        if (m_rng.chance(2)) {
            line->debetCents = cents;
            m_balance += cents;
        } else {
            line->kreditCents = cents;
            m_balance -= cents;
        }
    } else if (m_balance > 0) {
        line->kreditCents = m_balance; // the last line closes the document
    } else {
        // Also taken at a balance of 0, where both amounts stay 0; fillBook() leaves such a line
        // out. A balance of -500 gives a debit of 500.
        line->debetCents = -m_balance;
    }

    // -1 means no text, and likewise no note below, so the index has to be checked before it is
    // used on a list.
    line->text = m_rng.below(10) < 7 ? static_cast<int>(m_rng.below(static_cast<std::uint32_t>(texts().size()))) : -1;
    line->zaprta = m_rng.chance(3);
    line->note = m_rng.chance(50) ? static_cast<int>(m_rng.below(static_cast<std::uint32_t>(notes().size()))) : -1;
}

// Converts the strings once, so that a timed loop need not do so for each line. The lists keep the
// generator's order, so a line's account, text, note and day index them directly.
StoredForms::StoredForms()
{
    for (const QString& code : PostingGenerator::accounts())
        accounts << fitText(code, 10).toUtf8();
    for (const QString& t : PostingGenerator::texts())
        texts << fitText(t, 30).toUtf8();
    blankText = fitText(QString(), 30).toUtf8();
    for (const QString& n : PostingGenerator::notes())
        notes << n.toUtf8();
    // Day 365 is included, which makes 366 entries and covers the highest day startDocument() can
    // give.
    for (int d = 0; d <= 365; ++d)
        dates << PostingGenerator::date(d).toString(Qt::ISODate).toUtf8();
}

} // namespace gk::bench
