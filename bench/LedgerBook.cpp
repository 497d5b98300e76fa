/*
 * Creates an installation and fills it with the generator's chart and posting lines. writeChart()
 * and fillBook() draw on the same account table, so the accounts on the lines exist once the chart
 * is written. Each of the two writes inside a single transaction. fillBook() keeps a running
 * balance in cents, which lets it close a document that the requested count cuts short.
 */
#include "LedgerBook.h"

#include "PostingData.h"

#include "engine/Cursor.h"
#include "engine/Decimal.h"
#include "engine/Value.h"
#include "engine/Workspace.h"
#include "schema/Files.h"
#include "domain/installation/Installation.h"

#include <QDate>
#include <QDir>
#include <QSet>

using namespace gk::engine;

namespace gk::bench {

namespace {

const char* const CostCentres[] = {"01", "02", "03", "04", "05", "06", "07", "08"};

// Account 412345 belongs to synthetic account 412.
QString synthetic(const QString& account)
{
    return account.left(3);
}

// Costs (class 4) are booked by cost centre, as their accounts ask (kontostm).
bool byCostCentre(const QString& account)
{
    return account.startsWith(u'4');
}

// Two digits with a leading zero: a day in March gives "03".
QString period(int day)
{
    return QStringLiteral("%1").arg(PostingGenerator::date(day).month(), 2, 10, QLatin1Char('0'));
}

} // namespace

// `folder` may take its value from temp.path() because `temp` is declared before it and so is
// built first. The automatic removal concerns only the temporary folder; a folder passed as `dir`
// stays whatever `keep` says.
BenchInstallation::BenchInstallation(const QString& dir, bool keep, bool demoCompany)
    : folder(dir.isEmpty() ? temp.path() : dir)
{
    temp.setAutoRemove(!keep);
    QDir().mkpath(folder);
    domain::createInstallation(folder, {"ADM", "ADMINISTRATOR", "x"}, demoCompany, "1.0.0");
    gk = schema::databaseFile(QDir(folder).filePath(QString::number(QDate::currentDate().year())), schema::Database::Gk);
    sifranti = schema::databaseFile(QDir(folder).filePath("common"), schema::Database::Sifranti);
}

void writeChart(Workspace& ws)
{
    Cursor kopl(ws, QStringLiteral("SIFRANTI"), QStringLiteral("KOPL"));
    Cursor sikopl(ws, QStringLiteral("GK"), QStringLiteral("SIKOPL"));
    // seek() below looks up by this order, so it has to be set before the loop.
    sikopl.setOrder(QStringLiteral("sif_sikon"));
    ws.begin();
    QSet<QString> synthetics;
    for (const QString& code : PostingGenerator::accounts()) {
        const QString s = synthetic(code);
        // A synthetic account of the chart already there (the demo's) is kept as it is.
        if (!synthetics.contains(s) && !sikopl.seek({Value(s)}))
            sikopl.appendRow({Value(s), Value(QStringLiteral("SINTETIČNI KONTO %1").arg(s)), Value(QString()),
                              Value(QString())});
        // Many accounts share three leading digits; remembering them here avoids a second seek and
        // a second row for the same synthetic account.
        synthetics.insert(s);
        kopl.appendRow({Value(code), Value(QStringLiteral("KONTO %1").arg(code)), Value(s), Value(false),
                        Value(byCostCentre(code)),
                        Value(false), Value(false), Value(false), Value(false), Value(QString()), Value(QString())});
    }
    ws.commit();
}

// The number of rows can differ from `count`: empty closing lines are left out, and one closing
// row may be added. A count of 0 writes nothing and returns an empty string.
QString fillBook(Workspace& ws, std::int64_t count)
{
    Cursor lines(ws, QStringLiteral("GK"), QStringLiteral("PROMGK"));
    PostingGenerator gen(count);
    PostingLine line;
    const QList<QString>& accounts = PostingGenerator::accounts();
    const QList<QString>& texts = PostingGenerator::texts();
    QString document, middle;
    // Numbering goes on from the rows already there: with 10 rows in the table the first new line
    // gets 11.
    std::int64_t zap = lines.recordCount();
    std::int64_t balance = 0; // of the document being written
    const auto append = [&](const QString& account, const QString& contra, std::int64_t debit, std::int64_t credit,
                            const QString& text, int day) {
        ++zap;
        const QString costCentre = byCostCentre(account) ? QString::fromLatin1(CostCentres[zap % 8]) : QString();
        lines.appendRow({Value::integer(zap), Value(document), Value(PostingGenerator::date(day)), Value(account),
                         Value(contra), Value(Decimal(debit, 2)), Value(Decimal(credit, 2)), Value(text), Value("BNCH"),
                         Value(period(day)), Value(costCentre)});
    };
    ws.begin();
    for (std::int64_t i = 0; i < count; ++i) {
        gen.next(&line);
        if (line.documentStarts) {
            document = QString::fromLatin1(line.document, 10);
            balance = 0;
        }
        // Debits count up and credits down, so 500 debit and 300 credit leave 200 still to be
        // credited.
        balance += line.debetCents - line.kreditCents;
        // Taken by line, not by document: of 10 lines, the sixth decides. It stands before the
        // skip below, so an empty closing line can still name the middle document.
        if (i == count / 2)
            middle = document;
        if (line.debetCents == 0 && line.kreditCents == 0)
            continue; // a closing line of nothing: the document balances without it
        // The contra account is simply the next one in the table, the last wrapping round to the
        // first. A text index of -1 stands for no text and gets the fixed word instead.
        append(accounts[line.account], accounts[(line.account + 1) % accounts.size()], line.debetCents,
               line.kreditCents, line.text < 0 ? QStringLiteral("KNJIŽBA") : texts[line.text].left(30), line.day);
    }
    // The missing side takes the difference: a balance of -300 is closed by a debit of 300. Day
    // 365 is the highest the generator gives, so the closing row does not fall before the
    // document's other lines.
    if (balance != 0) // the count ended inside a document: close it
        append(accounts.first(), accounts.last(), balance < 0 ? -balance : 0, balance > 0 ? balance : 0,
               QStringLiteral("ZAKLJUČEK"), 365);
    ws.commit();
    return middle.trimmed();
}

} // namespace gk::bench
