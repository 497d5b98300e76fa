/*
 * Reads the file, checks its header, then turns each row into a line draft that passes the domain
 * checks before it is appended to buffered cursors. Open items are appended beside the lines they
 * belong to. After the last row the documents are checked as a whole and both tables are stored
 * together, so a refusal at any row leaves nothing of the file posted. The code list cursors keep
 * their position between the steps of a row, and later steps read from the record found earlier.
 */
#include "domain/common/DisplayFormat.h"
#include "domain/common/EntryParse.h"
#include "domain/posting/Document.h"
#include "domain/posting/LineRules.h"
#include "domain/posting/OpenItemCopy.h"
#include "domain/posting/PendingDocuments.h"
#include "domain/posting/VatHandOver.h"
#include "engine/Cursor.h"
#include "engine/Error.h"
#include "tools/Arguments.h"
#include "tools/Commands.h"
#include "tools/CsvFile.h"
#include "tools/ToolSession.h"

#include <QSet>
#include <algorithm>

// Journal documents from a CSV file, one row per posting line, through the rules of the entry
// dialog and of the journal form's save: every row checked as "Zapiši" checks it, every
// document balanced, then all lines and open items stored in one transaction.

namespace gk::tools {

namespace {

// Names under which the cursors find their tables: the first holds the postings, open items and
// periods, the second the accounts, partners and cost centres.
const QString Gk = QStringLiteral("GK");
const QString Sifranti = QStringLiteral("SIFRANTI");

// The columns, named after the fields they fill.
const QStringList& columns()
{
    // Fields are looked up by name, so the file may hold these columns in any order; a header
    // naming anything else is refused before a row is read.
    static const QStringList c{"sif_nal", "datum_nal", "sif_ob",    "sif_kon",   "sif_protikon", "tekst",  "debet",
                               "kredit",  "sif_pp",    "veznidok",  "datum_dur", "datum_val",    "sif_sm"};
    return c;
}

// A refusal's field, by the dialog's caption, to the column that fed it.
QString columnOf(const QString& field)
{
    static const QHash<QString, QString> byCaption{
        {"Konto", "sif_kon"},         {"Protikonto", "sif_protikon"},      {"Tekst", "tekst"},
        {"Obdobje knjiženja", "sif_ob"}, {"Debet", "debet"},              {"Šifra PP", "sif_pp"},
        {"Vezni dokument", "veznidok"}, {"Šifra SM", "sif_sm"}};
    // A caption that is not in the map is shown unchanged, so the message still names a field.
    return byCaption.value(field, field);
}

// Being noreturn, it lets callers go on to use a reading after the check without an else branch.
[[noreturn]] void refuse(int line, const QString& column, const QString& text)
{
    // Column and text are filled in by one call, so a percent sign followed by a digit in the
    // user's text is not taken for a place marker.
    throw Refused{QStringLiteral("Vrstica %1, %2: %3").arg(line).arg(column, text)};
}

// On success the cursor stays on the record, and callers read its other fields from there. An
// empty code returns false without moving the cursor, which may still stand on an earlier row's
// record, so those fields may be read only when this returned true.
bool found(engine::Cursor& table, const QString& code)
{
    return !code.isEmpty() && table.seek({engine::Value(code)});
}

// A text longer than its field is refused, as the entry field takes no more characters: the
// engine would cut it when it stores it.
void checkWidths(const CsvTable& csv, int row, const engine::TableDef& lines, const engine::TableDef& openItems)
{
    for (const QString& column : csv.header) {
        // A column that both tables have is measured against the posting lines; the others are
        // looked up in the open items.
        const engine::TableDef& def = lines.fieldIndex(column) >= 0 ? lines : openItems;
        const int i = def.fieldIndex(column);
        if (i < 0 || def.fields[i].type != engine::FieldType::Char)
            continue;
        // The line text has a limit of its own, taken from the domain and not from the table's
        // field. Lengths are those of the trimmed text.
        const int width = column == QStringLiteral("tekst") ? domain::LineTextWidth : def.fields[i].width;
        if (csv.field(row, column).size() > width)
            refuse(csv.lineNumbers[row], column, QStringLiteral("Besedilo je daljše od %1 znakov").arg(width));
    }
}

engine::Decimal amount(const CsvTable& csv, int row, const char* column, const engine::FieldDef& field)
{
    const QString text = csv.field(row, QString::fromLatin1(column));
    // A blank amount counts as zero with two decimals, so a row may fill just one of debet and
    // kredit.
    if (text.isEmpty())
        return engine::Decimal(0, 2);
    // The digits before the decimal point are bounded by the smaller of the domain's limit and
    // what the field's width leaves after its decimals.
    const domain::NumberReading reading = domain::readNumber(
        text, domain::NumberLimits{std::min(domain::AmountIntegerDigits, field.width - field.scale), field.scale, true});
    if (!reading.ok())
        refuse(csv.lineNumbers[row], QString::fromLatin1(column), reading.refusal);
    return reading.value;
}

// An empty field gives an invalid QDate and no refusal; unlike parseDate, text that cannot be read
// stops the run with its line and column named.
QDate date(const CsvTable& csv, int row, const char* column)
{
    const QString text = csv.field(row, QString::fromLatin1(column));
    if (text.isEmpty())
        return {};
    const domain::DateReading reading = domain::readDate(text);
    if (!reading.ok())
        refuse(csv.lineNumbers[row], QString::fromLatin1(column), reading.refusal);
    return reading.date;
}

// The entry dialog hands a line on a VAT account over to the book's form, where the bookkeeper
// splits it into bases and VAT; nothing here can split it, so each such entry is named.
QStringList vatNoticesOf(int line, const engine::Cursor& accounts, const engine::Cursor& partners,
                         const domain::LineDraft& draft, const domain::DocumentHeader& header)
{
    // The cursor is read only for an account that was found, since otherwise it does not stand on
    // this row's account.
    const auto flag = [&](const char* name) {
        return draft.accountFound && accounts.flag(QString::fromLatin1(name));
    };
    const domain::VatFlags flags{flag("prenos_ir"), flag("prenos_pr"), flag("prenos_ireu"), flag("prenos_preu")};
    // The partner's name and tax number come from the record on which the partners cursor was
    // left, so this must run before the next row seeks again.
    std::optional<domain::HandedOpenItem> item;
    if (draft.openItemGroup)
        item = domain::HandedOpenItem{draft.linkedDocument, partners.text(QStringLiteral("naz_pp")).trimmed(),
                                      partners.text(QStringLiteral("davcna_st")).trimmed()};
    QStringList notices;
    // One line may yield several entries or none, and each becomes a notice of its own.
    for (const domain::VatBookEntry& e : domain::vatHandOver(
             flags, domain::LineOrigin::Add, {header.date, draft.debit, draft.credit, draft.period}, item))
        notices << QStringLiteral("Vrstica %1: vnos v %2 (dokument %3, %4) ni narejen, vnesite ga v knjigi.")
                       .arg(line)
                       .arg(e.form)
                       .arg(e.invoice)
                       .arg(domain::formatAmount(e.amount));
    return notices;
}

} // namespace

int postCsv(ToolSession& s, const Arguments& args, QTextStream& out)
{
    s.require(domain::formGate(QStringLiteral("PROM")), QStringLiteral("Knjiženje"));
    if (args.words.size() != 1)
        throw Refused{usageText(), 2};
    const CsvTable csv = readCsv(args.words.first());
    // These two columns must be in the header; the others may be left out and then read as empty
    // in every row.
    for (const QString& c : {QStringLiteral("sif_nal"), QStringLiteral("sif_kon")})
        if (!csv.header.contains(c))
            throw Refused{QStringLiteral("V glavi datoteke manjka stolpec %1").arg(c)};
    for (const QString& h : csv.header)
        if (!columns().contains(h))
            throw Refused{QStringLiteral("Neznan stolpec %1").arg(h)};
    if (csv.rows.isEmpty())
        throw Refused{QStringLiteral("Ni knjižbe")};

    auto ws = s.workspace(QStringLiteral("Knjiženje"));
    engine::Cursor lines(*ws, Gk, QStringLiteral("PROMGK"));
    engine::Cursor openItems(*ws, Gk, QStringLiteral("PROMSA"));
    for (engine::Cursor* c : {&lines, &openItems}) {
        // Appended rows wait in the buffer until storeDocument, which is what lets the loop append
        // before the whole file has been checked.
        c->setBuffering(engine::Buffering::Table);
        c->setOrder(QStringLiteral("sif_nal"));
        c->setPositionField(QStringLiteral("zap_st"));
    }
    engine::Cursor accounts(*ws, Sifranti, QStringLiteral("KOPL"));
    // Each code list is ordered by its code because found() seeks by that key.
    accounts.setOrder(QStringLiteral("sif_kon"));
    engine::Cursor partners(*ws, Sifranti, QStringLiteral("PART"));
    partners.setOrder(QStringLiteral("sif_pp"));
    engine::Cursor costCentres(*ws, Sifranti, QStringLiteral("STM"));
    costCentres.setOrder(QStringLiteral("sif_sm"));
    engine::Cursor periods(*ws, Gk, QStringLiteral("OBDO"));
    periods.setOrder(QStringLiteral("sif_ob"));

    QSet<QString> documents;
    QStringList vatNotices;
    for (int row = 0; row < csv.rows.size(); ++row) {
        const int line = csv.lineNumbers[row];
        const auto text = [&](const char* column) { return csv.field(row, QString::fromLatin1(column)); };
        // Widths are checked first, on the row as written, so an overlong text is refused even in
        // a column that the account's kind would leave unused.
        checkWidths(csv, row, lines.def(), openItems.def());
        const domain::DocumentHeader header{text("sif_nal"), date(csv, row, "datum_nal"), text("sif_ob")};
        if (const auto refusal = domain::checkDocumentHeader(header))
            refuse(line, refusal->field, refusal->text);

        domain::LineDraft draft;
        draft.account = text("sif_kon");
        draft.accountFound = found(accounts, draft.account);
        draft.contra = text("sif_protikon");
        draft.text = text("tekst").toUpper(); // as the dialog's text field turns it
        draft.period = header.period;
        draft.debit = amount(csv, row, "debet", lines.def().fields[lines.def().fieldIndex(QStringLiteral("debet"))]);
        draft.credit = amount(csv, row, "kredit", lines.def().fields[lines.def().fieldIndex(QStringLiteral("kredit"))]);
        // The account decides which further fields count. Without the open item flag the row's
        // partner is dropped, and without the cost centre flag its cost centre is, with no
        // message.
        draft.openItemGroup = draft.accountFound && accounts.flag(QStringLiteral("kontosaldakonto"));
        draft.costCentreGroup = draft.accountFound && accounts.flag(QStringLiteral("kontostm"));
        draft.partner = draft.openItemGroup ? text("sif_pp") : QString();
        draft.partnerFound = found(partners, draft.partner);
        const QString linked = text("veznidok");
        bool linkedOk = true;
        // An empty field means 0 and leaves linkedOk true; a text such as 12a fails the conversion
        // and is refused below, before the draft is checked.
        draft.linkedDocument = linked.isEmpty() ? 0 : linked.toLongLong(&linkedOk);
        if (!linkedOk)
            refuse(line, QStringLiteral("veznidok"), QStringLiteral("Napačna številka: %1").arg(linked));
        draft.costCentre = draft.costCentreGroup ? text("sif_sm") : QString();
        if (const auto refusal = domain::checkLine(draft))
            refuse(line, columnOf(refusal->field), refusal->text);
        // The dialog offers only the periods and cost centres of their code lists.
        if (!found(periods, draft.period))
            refuse(line, QStringLiteral("sif_ob"), QStringLiteral("Obdobje %1 ne obstaja").arg(draft.period));
        if (draft.costCentreGroup && !found(costCentres, draft.costCentre))
            refuse(line, QStringLiteral("sif_sm"),
                   QStringLiteral("Stroškovno mesto %1 ne obstaja").arg(draft.costCentre));

        // The number is taken before the new row is appended, while the cursor holds just the
        // earlier lines.
        const std::int64_t zapSt = domain::nextLineNumber(lines);
        lines.append();
        lines.setValue(QStringLiteral("zap_st"), engine::Value::integer(zapSt));
        lines.setValue(QStringLiteral("sif_nal"), engine::Value(header.document));
        lines.setValue(QStringLiteral("datum_nal"), engine::Value(header.date));
        lines.setValue(QStringLiteral("sif_kon"), engine::Value(draft.account));
        lines.setValue(QStringLiteral("sif_protikon"), engine::Value(draft.contra));
        lines.setValue(QStringLiteral("tekst"), engine::Value(draft.text));
        lines.setValue(QStringLiteral("debet"), engine::Value(draft.debit));
        lines.setValue(QStringLiteral("kredit"), engine::Value(draft.credit));
        lines.setValue(QStringLiteral("sif_ob"), engine::Value(draft.period));
        lines.setValue(QStringLiteral("sif_sm"), engine::Value(draft.costCentre));
        // The ledger reports filter on the user who posted the line.
        lines.setValue(QStringLiteral("sif_up"), engine::Value(s.sif_up));
        // Must follow the setValue calls: the lines cursor is handed over standing on the row just
        // filled. The two dates are read here, so a bad one is refused only for a line that makes
        // an open item.
        if (draft.openItemGroup)
            domain::appendOpenItem(lines, openItems,
                                   {draft.partner, draft.linkedDocument, date(csv, row, "datum_dur"),
                                    date(csv, row, "datum_val")});
        // A set, because a document usually spans several rows: three rows of two documents are
        // reported as 3 and 2.
        documents.insert(header.document);
        vatNotices << vatNoticesOf(line, accounts, partners, draft, header);
    }
    // Balance can be judged only now, as the rows of a document need not be adjacent: a debit of
    // 100 in the second line may be met by a credit of 100 in the last. The refusal therefore
    // names no line.
    if (const auto refusal = domain::checkPendingDocuments(lines, QString()))
        throw Refused{refusal->text};
    engine::StoreResult result;
    // The callback returns whether the store succeeded, and the full result is kept outside it for
    // the check that follows.
    ws->atomically([&] {
        result = domain::storeDocument(*ws, openItems, lines);
        return result.ok();
    });
    if (!result.ok())
        throw Refused{domain::storeConflictMessage()};
    out << "Knjiženih vrstic: " << csv.rows.size() << ", nalogov: " << documents.size() << '\n';
    // Printed after the store, so nobody is asked to enter VAT for lines that were not posted.
    for (const QString& notice : vatNotices)
        out << notice << '\n';
    return 0;
}

} // namespace gk::tools
