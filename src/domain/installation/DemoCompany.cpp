/*
 * Writes a small sample company into a workspace: its own particulars, a chart of accounts, code
 * lists and five documents from the first two months of the given year. The steps are tied
 * together by codes alone, since the documents name accounts, periods, cost centres and partners
 * as literal text that the earlier steps have put into their tables. Each posting line also adds
 * to two running totals, which go into PROM once the documents are in, followed by the rebuild of
 * the account turnover.
 */
#include "domain/installation/DemoCompany.h"

#include "domain/posting/AccountTurnover.h"

#include "domain/common/Records.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"

#include <QDate>

namespace gk::domain {

namespace {

using engine::Cursor;
using engine::Decimal;
using engine::Value;

const QString Gk = QStringLiteral("GK");
const QString Sifranti = QStringLiteral("SIFRANTI");

// The argument counts cents: 750000 stands for 7500.00.
Value cents(std::int64_t c)
{
    return Decimal(c, 2);
}

void fillCompany(engine::Workspace& ws)
{
    Cursor poda(ws, QStringLiteral("PODA"), QStringLiteral("PODA"));
    // The company's record is overwritten, not appended, so PODA must already hold one.
    poda.first();
    const std::pair<const char*, const char*> values[] = {
        {"naz_po", "DEMO PODJETJE D.O.O."},   {"nas_po", "Trubarjeva cesta 12"},   {"posta_po", "1000"},
        {"kraj_po", "Ljubljana"},              {"zr_po", "SI56 0201 0001 2345 678"}, {"direktor_p", "Mojca Kovač"},
        {"davcna_st", "SI12345678"},           {"maticna_sr", "1234567000"},       {"srg_st", "1/12345/00"},
        {"sodisce", "Okrožno sodišče v Ljubljani"}, {"tel_st", "01 123 45 67"},    {"email", "info@demo.si"},
    };
    for (const auto& [field, text] : values)
        poda.setValue(QString::fromLatin1(field), QString::fromUtf8(text));
    // Equals the 7500.00 that document 1 posts as paid-in capital; the two literals have to be
    // changed together.
    poda.setValue(QStringLiteral("kapital"), cents(750000));
}

// Codes link three levels: an account in KOPL names its SIKOPL record, and that names a group in
// SIKOPLBS or SIKOPLBU. Account 1200 leads to 120 and on to A02, account 4000 to 400 and on to
// B02. The groups are written first and the accounts last, so a code exists before a record refers
// to it.
void fillChart(engine::Workspace& ws)
{
    Cursor bs(ws, Gk, QStringLiteral("SIKOPLBS"));
    for (const auto& [code, name] : {std::pair{"A01", "Denarna sredstva"}, {"A02", "Kratkoročne poslovne terjatve"},
                                     {"P01", "Kapital"}, {"P02", "Kratkoročne poslovne obveznosti"}})
        appendRecord(bs, {{"bs", code}, {"naz_bs", QString::fromUtf8(name)}});
    Cursor bu(ws, Gk, QStringLiteral("SIKOPLBU"));
    for (const auto& [code, name] : {std::pair{"B01", "Čisti prihodki od prodaje"},
                                     {"B02", "Stroški blaga, materiala in storitev"}})
        appendRecord(bu, {{"bu", code}, {"naz_bu", QString::fromUtf8(name)}});

    // Each entry fills either bu or bs and leaves the other empty: codes starting with 4 or 7 go
    // to a bu group, the rest to a bs group.
    struct Synthetic {
        const char *code, *name, *bu, *bs;
    };
    Cursor sikopl(ws, Gk, QStringLiteral("SIKOPL"));
    for (const Synthetic& s : {Synthetic{"100", "DENARNA SREDSTVA V BLAGAJNI", "", "A01"},
                               {"110", "DENARNA SREDSTVA NA RAČUNIH", "", "A01"},
                               {"120", "KRATKOROČNE TERJATVE DO KUPCEV", "", "A02"},
                               {"160", "TERJATVE ZA DDV", "", "A02"},
                               {"220", "OBVEZNOSTI DO DOBAVITELJEV", "", "P02"},
                               {"260", "OBVEZNOSTI ZA DDV", "", "P02"},
                               {"400", "STROŠKI MATERIALA", "B02", ""},
                               {"410", "STROŠKI STORITEV", "B02", ""},
                               {"760", "PRIHODKI OD PRODAJE", "B01", ""},
                               {"900", "VPOKLICANI KAPITAL", "", "P01"}})
        appendRecord(sikopl, {{"sif_sikon", s.code},
                              {"naz_sikon", QString::fromUtf8(s.name)},
                              {"bu", s.bu},
                              {"bs", s.bs}});

    // The synthetic code is the account code without its last digit, though nothing derives one
    // from the other. postDocument does not consult the flags, so the postings below keep to them
    // by hand: lines on 1200 and 2200 carry a partner, lines on 4000, 4100 and 7600 a cost centre.
    struct Account {
        const char *code, *name, *synthetic;
        bool openItems, costCentre, issued, received;
    };
    Cursor kopl(ws, Sifranti, QStringLiteral("KOPL"));
    for (const Account& a : {Account{"1000", "BLAGAJNA", "100", false, false, false, false},
                             {"1100", "TRANSAKCIJSKI RAČUN", "110", false, false, false, false},
                             {"1200", "KUPCI V DRŽAVI", "120", true, false, true, false},
                             {"1600", "ODBITNI DDV", "160", false, false, false, false},
                             {"2200", "DOBAVITELJI V DRŽAVI", "220", true, false, false, true},
                             {"2600", "OBRAČUNANI DDV", "260", false, false, false, false},
                             {"4000", "STROŠKI MATERIALA", "400", false, true, false, false},
                             {"4100", "STROŠKI STORITEV", "410", false, true, false, false},
                             {"7600", "PRIHODKI OD PRODAJE", "760", false, true, false, false},
                             {"9000", "OSNOVNI KAPITAL", "900", false, false, false, false}})
        appendRecord(kopl, {{"sif_kon", a.code},
                            {"naz_kon", QString::fromUtf8(a.name)},
                            {"sif_skon", a.synthetic},
                            {"kontosaldakonto", a.openItems},
                            {"kontostm", a.costCentre},
                            {"prenos_ir", a.issued},
                            {"prenos_pr", a.received}});
}

void fillCodeLists(engine::Workspace& ws, int year)
{
    static const char* const months[] = {"JANUAR", "FEBRUAR", "MAREC",     "APRIL",   "MAJ",      "JUNIJ",
                                         "JULIJ",  "AVGUST",  "SEPTEMBER", "OKTOBER", "NOVEMBER", "DECEMBER"};
    Cursor obdo(ws, Gk, QStringLiteral("OBDO"));
    // The month is padded to two digits, so 1 gives 01 with JANUAR from index 0. The documents
    // name their periods in this form.
    for (int m = 1; m <= 12; ++m)
        appendRecord(obdo, {{"sif_ob", QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'))},
                            {"naz_ob", QString::fromLatin1(months[m - 1])}});
    Cursor stm(ws, Sifranti, QStringLiteral("STM"));
    for (const auto& [code, name] : {std::pair{"01", "UPRAVA"}, {"02", "PRODAJA"}, {"03", "PROIZVODNJ"}})
        appendRecord(stm, {{"sif_sm", code}, {"naz_sm", name}});
    Cursor valu(ws, Sifranti, QStringLiteral("VALU"));
    for (const auto& [code, days] : {std::pair{"08", 8}, {"15", 15}, {"30", 30}, {"60", 60}})
        appendRecord(valu, {{"sif_va", code},
                            {"naz_va", QStringLiteral("%1 DNI").arg(days)},
                            {"dni_va", Value::integer(days)}});
    // The term must be a code from VALU above. It does not reach the open items, whose due days
    // are given in each posting.
    struct Partner {
        const char *code, *name, *street;
        int post;
        const char *town, *vat, *term;
    };
    Cursor part(ws, Sifranti, QStringLiteral("PART"));
    for (const Partner& p : {Partner{"1", "ALPINA TRGOVINA D.O.O.", "Gorenjska cesta 5", 4000, "Kranj", "SI11111111", "30"},
                             {"2", "SONČEK D.O.O.", "Prešernova ulica 3", 2000, "Maribor", "SI22222222", "15"},
                             {"3", "KOVINAR, MARKO ZUPAN S.P.", "Obrtna cona 8", 3000, "Celje", "SI33333333", "30"},
                             {"4", "GRADNJE NOVAK D.O.O.", "Cesta v Mestni log 40", 1000, "Ljubljana", "SI44444444", "60"},
                             {"5", "PEKARNA KRUŠNA D.O.O.", "Glavni trg 1", 8000, "Novo mesto", "SI55555555", "08"}})
        appendRecord(part, {{"sif_pp", p.code},
                            {"naz_pp", QString::fromUtf8(p.name)},
                            {"nas_pp", QString::fromUtf8(p.street)},
                            {"posta_pp", Value::integer(p.post)},
                            {"kraj_pp", QString::fromUtf8(p.town)},
                            {"davcna_st", p.vat},
                            {"davcni_zav", true},
                            {"sif_va", p.term}});
    Cursor obre(ws, Sifranti, QStringLiteral("OBRE"));
    appendRecord(obre, {{"datum_obr", QDate(year, 1, 1)},
                        {"realna", Decimal(8000, 3)},
                        {"revalorizacijska", Decimal(0, 3)},
                        {"vrsta", Value::integer(365)}});
    appendRecord(obre, {{"datum_obr", QDate(year, 7, 1)},
                        {"realna", Decimal(7500, 3)},
                        {"revalorizacijska", Decimal(0, 3)},
                        {"vrsta", Value::integer(365)}});
}

// One line of a document, in cents, with the amount on one side and 0 on the other. The defaults
// let a plain line stop after its text; an empty partner also means that no open item is written.
struct Posting {
    const char* account;
    const char* contra;
    std::int64_t debit;
    std::int64_t credit;
    const char* text;
    const char* costCentre = "";
    const char* partner = ""; // on open-item accounts
    int linkedDocument = 0;
    int dueDays = 0;
};

// One balanced document: its lines in PROMGK, the open items of partner lines in PROMSA.
void postDocument(Cursor& lines, Cursor& items, const char* document, const QDate& date, const char* period,
                  std::initializer_list<Posting> postings, Decimal& debit, Decimal& credit)
{
    // Nothing here tests the balance: the caller's postings must add up to the same debit and
    // credit.
    for (const Posting& p : postings) {
        // Numbers run on across documents, as the count covers the whole table: from an empty
        // PROMGK, document 1 takes 1 and 2, and document 2 starts at 3.
        const Value zap = Value::integer(lines.recordCount() + 1);
        const std::pair<const char*, Value> common[] = {
            {"zap_st", zap},           {"sif_nal", document},          {"datum_nal", date},
            {"sif_kon", p.account},    {"sif_protikon", p.contra},    {"debet", cents(p.debit)},
            {"kredit", cents(p.credit)}, {"tekst", QString::fromUtf8(p.text)}, {"sif_up", "DEMO"},
            {"sif_ob", period},        {"sif_sm", p.costCentre}};
        // Both tables take their values from common entry by entry, so a field added to the array
        // is stored only once it is also listed here and in the call below.
        appendRecord(lines, {common[0], common[1], common[2], common[3], common[4], common[5], common[6], common[7],
                             common[8], common[9], common[10]});
        debit += Decimal(p.debit, 2);
        credit += Decimal(p.credit, 2);
        if (!*p.partner)
            continue;
        // common[0] is left out because PROMSA has its own numbering: the first open item gets 1
        // though its posting line is number 5. That item, dated 15 January with 30 days, falls due
        // on 14 February.
        appendRecord(items, {{"zap_st", Value::integer(items.recordCount() + 1)},
                             common[1], common[2], common[3], common[4], common[5], common[6], common[7], common[8],
                             common[9], common[10],
                             {"sif_pp", p.partner},
                             {"veznidok", Value::integer(p.linkedDocument)},
                             {"datum_dur", date},
                             {"datum_val", date.addDays(p.dueDays)},
                             {"zaprta", false}});
    }
}

void fillDocuments(engine::Workspace& ws, int year)
{
    Cursor lines(ws, Gk, QStringLiteral("PROMGK"));
    Cursor items(ws, Gk, QStringLiteral("PROMSA"));
    Decimal debit(0, 2), credit(0, 2);
    postDocument(lines, items, "1", QDate(year, 1, 2), "01",
                 {{"1100", "9000", 750000, 0, "VPLAČILO OSNOVNEGA KAPITALA"},
                  {"9000", "1100", 0, 750000, "VPLAČILO OSNOVNEGA KAPITALA"}},
                 debit, credit);
    postDocument(lines, items, "2", QDate(year, 1, 15), "01",
                 {{"4000", "2200", 100000, 0, "MATERIAL PO RAČUNU 101", "03"},
                  {"1600", "2200", 20000, 0, "DDV PO RAČUNU 101"},
                  {"2200", "4000", 0, 120000, "RAČUN 101 KOVINAR", "", "3", 101, 30}},
                 debit, credit);
    // Partner 1 owes 2400.00 against 2000.00 of sales and 400.00 DDV. No later document settles
    // it, so the sample keeps an unpaid item.
    postDocument(lines, items, "3", QDate(year, 1, 20), "01",
                 {{"1200", "7600", 240000, 0, "RAČUN 5001 ALPINA", "", "1", 5001, 30},
                  {"7600", "1200", 0, 200000, "PRODAJA PO RAČUNU 5001", "02"},
                  {"2600", "1200", 0, 40000, "DDV PO RAČUNU 5001"}},
                 debit, credit);
    // Partner 3 and linked document 101 repeat those of document 2, which lets its 1200.00 credit
    // be matched with this debit. Both items are still written with zaprta false.
    postDocument(lines, items, "4", QDate(year, 2, 14), "02",
                 {{"2200", "1100", 120000, 0, "PLAČILO RAČUNA 101", "", "3", 101, 0},
                  {"1100", "2200", 0, 120000, "PLAČILO RAČUNA 101"}},
                 debit, credit);
    postDocument(lines, items, "5", QDate(year, 2, 20), "02",
                 {{"4100", "1000", 15000, 0, "STORITEV ČIŠČENJA", "01"},
                  {"1000", "4100", 0, 15000, "GOTOVINSKO PLAČILO"}},
                 debit, credit);

    Cursor prom(ws, Gk, QStringLiteral("PROM"));
    prom.first();
    // The twelve lines have added up to 12450.00 on each side. PROM's first record is overwritten,
    // so it must exist beforehand.
    prom.setValue(QStringLiteral("salddebet"), debit);
    prom.setValue(QStringLiteral("saldkredit"), credit);
    // Comes after the last document, so that the rebuild finds all the posting lines in place.
    rebuildAccountTurnover(ws);
}

} // namespace

// Meant for tables that do not hold these records yet, since none of the steps looks for an
// existing code before it appends. No transaction is opened here, so undoing a half-finished fill
// is up to the caller.
void fillDemoCompany(engine::Workspace& ws, int year)
{
    fillCompany(ws);
    fillChart(ws);
    fillCodeLists(ws, year);
    fillDocuments(ws, year);
}

} // namespace gk::domain
