#include "domain/openitems/Closing.h"

#include "engine/AuditTrail.h"
#include "engine/Connection.h"
#include "engine/StepClock.h"
#include "engine/TablesInUse.h"
#include "engine/Value.h"
#include "engine/Workspace.h"
#include "engine/WriteBehind.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gk::domain {

namespace {

using engine::Connection;
using engine::Statement;

const QString Gk = QStringLiteral("GK");
const QString Promsa = QStringLiteral("PROMSA");
const engine::FieldDef AccountField = engine::FieldDef::C(QStringLiteral("sif_kon"), 10);
const engine::FieldDef PartnerField = engine::FieldDef::C(QStringLiteral("sif_pp"), 10);
const engine::FieldDef DateField = engine::FieldDef::D(QStringLiteral("datum_nal"));

// Every statement below binds the account and the date as its first two parameters.
const QString CandidateWhere =
    QStringLiteral("\"_del\" = 0 AND \"zaprta\" = 0 AND \"sif_kon\" = ? AND \"datum_nal\" <= ?");

// How often the progress is told, in lines: often enough for the bar, rarely enough to cost nothing.
constexpr std::int64_t ProgressStep = 2048;

bool hasCandidates(const ClosingRun& run)
{
    return !run.account.trimmed().isEmpty() && run.upTo.isValid();
}

void bindRun(Statement& st, const ClosingRun& run)
{
    st.bind(1, AccountField, engine::Value(run.account.trimmed()));
    st.bind(2, DateField, engine::Value(run.upTo));
}

// Closing works on PROMSA in shared use, as a form does: a workstation that holds it
// exclusively (packing, restructuring) shuts the run out with its message.
engine::TablesInUse promsaInUse(engine::Workspace& ws)
{
    return engine::TablesInUse(ws.connection(), {{Gk, Promsa}}, engine::Use::Shared, ws.name());
}

std::int64_t countIn(Connection& c, const ClosingRun& run)
{
    Statement st = c.prepare(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(c.qualified(Gk, Promsa), CandidateWhere));
    bindRun(st, run);
    st.step();
    return st.columnInt(0);
}

// Runs `read` on a connection of its own to the ledger's GK, in a thread of its own, while the
// caller goes on: under the caller's write lock, and with nothing written yet in its
// transaction, both read the same lines.
template <typename Read>
auto beside(Connection& c, Read read)
{
    return std::async(std::launch::async, [path = c.pathOf(Gk), read] {
        Connection own(engine::Storage::folders());
        own.attach(path, Gk, engine::OpenMode::ReadOnly);
        return read(own);
    });
}

// The candidates counted on a connection of its own while the walk reads them: under the
// walker's write lock both see the same lines, so the count costs the walk no time. Only on
// folders, and only while the walker's transaction has written nothing (which another
// connection would not see); elsewhere the count runs before the walk.
class Count {
public:
    Count(Connection& c, const ClosingRun& run, bool aside)
    {
        if (!aside) {
            m_total = countIn(c, run);
            return;
        }
        m_aside = beside(c, [run](Connection& own) { return countIn(own, run); });
    }

    // The count once it is known.
    std::optional<std::int64_t> known()
    {
        if (!m_total && m_aside.valid() && m_aside.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            m_total = m_aside.get();
        return m_total;
    }

    std::int64_t total()
    {
        if (!m_total)
            m_total = m_aside.get();
        return *m_total;
    }

private:
    std::optional<std::int64_t> m_total;
    std::future<std::int64_t> m_aside;
};

// The partners a walk takes: codes from `from` on, below `below`; an empty end is open.
struct Partners {
    QString from;
    QString below;
};

// Walks the candidate lines of `partners` in the vezni tag's order (partner, linked document,
// then entry) and returns the lines of the groups whose debet - kredit sums to zero; counts
// the lines read in `visited`, and calls `step` every ProgressStep lines.
std::vector<std::int64_t> balancedLines(Connection& c, const ClosingRun& run, const Partners& partners,
                                        std::atomic<std::int64_t>& visited, const std::function<void()>& step = {})
{
    QString where = CandidateWhere;
    if (!partners.from.isEmpty())
        where += QStringLiteral(" AND \"sif_pp\" >= ?3");
    if (!partners.below.isEmpty())
        where += QStringLiteral(" AND \"sif_pp\" < ?4");
    Statement walk = c.prepare(QStringLiteral("SELECT \"sif_pp\", \"veznidok\", \"debet\" - \"kredit\", \"_recno\" "
                                              "FROM %1 WHERE %2 ORDER BY \"sif_pp\", \"veznidok\", \"_recno\"")
                                   .arg(c.qualified(Gk, Promsa), where));
    bindRun(walk, run);
    // As stored, compared byte for byte as the tag orders them.
    if (!partners.from.isEmpty())
        walk.bindText(3, partners.from);
    if (!partners.below.isEmpty())
        walk.bindText(4, partners.below);
    std::vector<std::int64_t> lines;
    std::string partner; // as stored: no text made of it for every line
    std::int64_t link = 0;
    std::int64_t sum = 0;
    std::size_t groupStart = 0; // the group's first line in lines
    const auto endGroup = [&] {
        if (sum != 0)
            lines.resize(groupStart);
        groupStart = lines.size();
        sum = 0;
    };
    std::int64_t read = 0;
    while (walk.step()) {
        const std::string_view rowPartner = walk.columnUtf8(0);
        const std::int64_t rowLink = walk.columnInt(1);
        if (lines.size() == groupStart || rowLink != link || rowPartner != partner) {
            endGroup();
            partner.assign(rowPartner);
            link = rowLink;
        }
        sum += walk.columnInt(2);
        lines.push_back(walk.columnInt(3));
        if (++read % ProgressStep == 0) {
            visited += ProgressStep;
            if (step)
                step();
        }
    }
    walk.reset();
    endGroup();
    visited += read % ProgressStep;
    return lines;
}

// A partner's code near the middle of the table in code order, where two walks can part: a
// group never spans partners. Empty when the table has too few lines to be worth it.
QString middlePartner(Connection& c)
{
    constexpr std::int64_t WorthParting = 20000;
    const QString promsa = c.qualified(Gk, Promsa);
    Statement last = c.prepare(QStringLiteral("SELECT ifnull(max(\"_recno\"), 0) FROM %1").arg(promsa));
    last.step();
    const std::int64_t rows = last.columnInt(0);
    last.reset();
    if (rows < WorthParting)
        return {};
    Statement middle = c.prepare(QStringLiteral("SELECT \"sif_pp\" FROM %1 ORDER BY \"sif_pp\" LIMIT 1 OFFSET ?").arg(promsa));
    middle.bindInt(1, rows / 2);
    const QString code = middle.step() ? middle.columnText(0) : QString();
    middle.reset();
    return code;
}

void tell(const ClosingProgress& progress, std::int64_t visited, std::int64_t total, bool always = false)
{
    if (progress && (always || visited % ProgressStep == 0))
        progress(visited, total);
}

// One candidate line as automatic closing read it.
struct OpenLine {
    std::int64_t recno = 0;
    QString document; // sif_nal as stored
    std::int64_t link = 0;
    std::int64_t debit = 0; // hundredths
    std::int64_t credit = 0;
    std::int64_t amount() const { return debit - credit; }
};

struct Pair {
    QString partner;
    OpenLine first;
    OpenLine second;
};

// The pairs of one partner's candidate lines, in the order of the questions: the first lines
// in entry order, for each the later open lines of the opposite amount in entry order. The
// later lines are kept by amount, so a long partner is not walked again for every line.
void pairPartner(const QString& partner, const std::vector<OpenLine>& lines, const PairQuestion& ask,
                 std::vector<Pair>& pairs, std::int64_t& visited, std::int64_t total, const ClosingProgress& progress)
{
    std::unordered_map<std::int64_t, std::set<std::size_t>> byAmount;
    for (std::size_t i = 0; i < lines.size(); ++i)
        byAmount[lines[i].amount()].insert(i);
    std::vector<bool> closed(lines.size(), false);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ++visited;
        tell(progress, visited, total);
        if (closed[i])
            continue; // closed as the second line of a pair
        // A line whose turn has come is never offered again: only later lines are.
        byAmount[lines[i].amount()].erase(i);
        const auto match = byAmount.find(-lines[i].amount());
        if (match == byAmount.end())
            continue;
        std::set<std::size_t>& later = match->second;
        for (auto it = later.begin(); it != later.end(); ++it) {
            if (!ask(lines[i].document, lines[*it].document))
                continue;
            closed[i] = closed[*it] = true;
            pairs.push_back({partner, lines[i], lines[*it]});
            later.erase(it);
            break;
        }
    }
}

// Closes one line of a pair, only where it still holds what was read; false when it does not.
bool closeLine(Connection& c, Statement& update, const QString& partner, const ClosingRun& run, const OpenLine& line,
               std::int64_t newLink)
{
    update.reset();
    update.bindInt(1, newLink);
    update.bindInt(2, line.recno);
    update.bind(3, PartnerField, engine::Value(partner));
    update.bind(4, AccountField, engine::Value(run.account.trimmed()));
    update.bindInt(5, line.link);
    update.bindInt(6, line.debit);
    update.bindInt(7, line.credit);
    update.run();
    return c.changes() == 1;
}

} // namespace

std::int64_t countClosingCandidates(engine::Workspace& ws, const ClosingRun& run)
{
    if (!hasCandidates(run))
        return 0;
    const engine::TablesInUse tables = promsaInUse(ws);
    return countIn(ws.connection(), run);
}

QString pairQuestion(const QString& firstDocument, const QString& secondDocument)
{
    return QStringLiteral("Zaprem nalog ") + engine::fitText(firstDocument, 10) + QStringLiteral(" in nalog ")
           + engine::fitText(secondDocument, 10) + u'?';
}

ClosingResult closeByLinkedDocument(engine::Workspace& ws, const ClosingRun& run, const ClosingProgress& progress)
{
    ClosingResult result;
    if (!hasCandidates(run))
        return result;
    Connection& c = ws.connection();
    const engine::TablesInUse tables = promsaInUse(ws);
    ClosingSteps& steps = result.steps;
    std::optional<engine::StepClock> committing;
    std::optional<engine::WriteBehind> behind;
    ws.atomically([&] {
        // The walk and the writes under one write lock: what the walk found balanced is what
        // gets closed, with no other workstation's change in between.
        const bool aside = !c.onServer() && !c.inTransaction();
        ws.ensureWriting();
        std::optional<Count> count;
        {
            const engine::StepClock clock(steps.count);
            count.emplace(c, run, aside);
            if (count->known() == 0)
                return true;
        }
        // The lines of the balanced groups. Under the write lock they are exactly the lines the
        // walk read, so they are closed by record number, in storage order: each page of the
        // table is written once however the groups lie in it, and the trail records them in bulk.
        std::vector<std::int64_t> toClose;
        {
            const engine::StepClock clock(steps.walk);
            // On folders the partners from the middle on are walked beside, on a connection of
            // their own, as the count is.
            const QString middle = aside ? middlePartner(c) : QString();
            std::atomic<std::int64_t> visited{0};
            std::future<std::vector<std::int64_t>> later;
            if (!middle.isEmpty())
                later = beside(c, [&run, &visited, middle](Connection& own) {
                    return balancedLines(own, run, {middle, {}}, visited);
                });
            toClose = balancedLines(c, run, {{}, middle}, visited, [&] {
                // The bar moves once its end is known.
                if (progress)
                    if (const std::optional<std::int64_t> total = count->known())
                        progress(visited.load(), *total);
            });
            if (later.valid()) {
                const std::vector<std::int64_t> rest = later.get();
                toClose.insert(toClose.end(), rest.begin(), rest.end());
            }
            result.candidates = count->total();
            tell(progress, visited, result.candidates, true);
        }
        result.linesClosed = std::int64_t(toClose.size());
        if (toClose.empty())
            return true;
        std::sort(toClose.begin(), toClose.end());
        // The disk takes the written pages until the commit has synced them, so that the
        // commit's own writing of hundreds of megabytes leaves it less to wait for.
        behind.emplace(c);
        engine::audit::BulkSteps bulk;
        engine::audit::setRecorded(c, Gk, Promsa, toClose, QStringLiteral("zaprta"), engine::Value(true), &bulk);
        steps.trail = bulk.trail;
        steps.close = bulk.change;
        committing.emplace(steps.commit);
        return true;
    });
    committing.reset();
    return result;
}

ClosingResult closeAutomatically(engine::Workspace& ws, const ClosingRun& run, const PairQuestion& ask,
                                 const ClosingProgress& progress)
{
    ClosingResult result;
    if (!hasCandidates(run))
        return result;
    Connection& c = ws.connection();
    const engine::TablesInUse tables = promsaInUse(ws);
    const QString promsa = c.qualified(Gk, Promsa);
    result.candidates = countIn(c, run);
    if (result.candidates == 0)
        return result;

    std::vector<Pair> pairs;
    {
        Statement nextPartner = c.prepare(QStringLiteral("SELECT \"sif_pp\" FROM %1 WHERE %2 AND \"sif_pp\" > ? "
                                                         "ORDER BY \"sif_pp\" LIMIT 1")
                                              .arg(promsa, CandidateWhere));
        Statement partnerLines = c.prepare(QStringLiteral("SELECT \"_recno\", \"sif_nal\", \"veznidok\", \"debet\", \"kredit\" "
                                                          "FROM %1 WHERE %2 AND \"sif_pp\" = ? ORDER BY \"_recno\"")
                                               .arg(promsa, CandidateWhere));
        std::int64_t visited = 0;
        QString after; // below every code: the first partner comes first
        bool first = true;
        while (true) {
            nextPartner.reset();
            bindRun(nextPartner, run);
            if (first)
                nextPartner.bindText(3, QString());
            else
                nextPartner.bind(3, PartnerField, engine::Value(after));
            first = false;
            if (!nextPartner.step())
                break;
            const QString partner = nextPartner.columnText(0);
            nextPartner.reset();
            std::vector<OpenLine> lines;
            partnerLines.reset();
            bindRun(partnerLines, run);
            partnerLines.bind(3, PartnerField, engine::Value(partner));
            while (partnerLines.step())
                lines.push_back({partnerLines.columnInt(0), partnerLines.columnText(1), partnerLines.columnInt(2),
                                 partnerLines.columnInt(3), partnerLines.columnInt(4)});
            // Done reading before the first question: no read lock stays while the user thinks.
            partnerLines.reset();
            pairPartner(partner, lines, ask, pairs, visited, result.candidates, progress);
            after = partner;
        }
        tell(progress, visited, result.candidates, true);
    }
    if (pairs.empty())
        return result;

    ws.atomically([&] {
        ws.ensureWriting();
        Statement update = c.prepare(QStringLiteral("UPDATE %1 SET \"zaprta\" = 1, \"veznidok\" = ? WHERE \"_recno\" = ? "
                                                    "AND \"_del\" = 0 AND \"zaprta\" = 0 AND \"sif_pp\" = ? AND "
                                                    "\"sif_kon\" = ? AND \"veznidok\" = ? AND \"debet\" = ? AND \"kredit\" = ?")
                                         .arg(promsa));
        for (const Pair& p : pairs) {
            const bool closed = ws.atomically([&] {
                ws.ensureWriting(); // the pair's own savepoint, so a half-closed pair goes back
                return closeLine(c, update, p.partner, run, p.first, p.first.link)
                       && closeLine(c, update, p.partner, run, p.second, p.first.link);
            });
            if (closed)
                result.linesClosed += 2;
            else
                ++result.pairsChangedElsewhere;
        }
        return true;
    });
    return result;
}

} // namespace gk::domain
