/*
 * Describes the five VAT books as data, so that one form class can serve them all. Small helpers
 * make the field records, one function per book strings them together in display order and adds
 * the save check, the total and the posting options, and vatBookSetup hands out the finished
 * setups by enum value or by form name. The setups are built together on the first request and are
 * not changed afterwards. The options have to agree with the field list: a check, a total or a
 * computed pair refers to columns the book must contain.
 */
#include "app/vat/VatBookSetup.h"

namespace gk::app {

namespace {

using F = VatBookField;
using domain::VatBook;
using domain::VatRate;
using Check = VatBookSetup::Check;
using TotalTax = VatBookSetup::TotalTax;

// The fields every book opens with.
QList<VatBookField> entryHead(bool bookingDateEditable = true)
{
    // The entry number is read-only in every book. The last member of a field is readOnly, so the
    // parameter is inverted: import() passes false and gets a booking date that is shown but not
    // typed.
    return {{QStringLiteral("zap_st"), QStringLiteral("Zaporedna številka"), F::Number, {}, 0, false, true},
            {QStringLiteral("datum_knj"), QStringLiteral("Datum knjiženja"), F::Date, {}, 0, false,
             !bookingDateEditable}};
}

VatBookField party(const QString& field, const QString& caption, int width)
{
    // The trailing true is upperCase. The width limits what can be typed: 30 characters for the
    // name, 13 for the ID number.
    return {field, caption, F::Text, {}, width, true};
}

VatBookField amount(const QString& field, const QString& caption, const QString& heading = {})
{
    // Fields belong to one group by carrying the same heading text, which is why the book
    // functions pass a shared constant instead of repeating the literal.
    return {field, caption, F::Amount, heading};
}

VatBookField date(const QString& field, const QString& caption)
{
    return {field, caption, F::Date};
}

// Several captions repeat, such as "Osnova" for promet_nz and promet_pa, and just the heading
// tells these boxes apart on the form. The column suffixes do not name the rate shown: _19 goes
// with the 20% caption and _8 with 8,5%. The total davek is read-only because it is computed, not
// typed.
VatBookSetup received()
{
    const QString bare = QStringLiteral("VREDNOST BREZ DDV");
    const QString domestic = QStringLiteral("OD NABAV NA DOMAČEM TRGU ");
    const QString foreign = QStringLiteral("DAVČNI ZAVEZANCI, KI NIMAJO SEDEŽA V SLOVENIJI");
    const QString flat = QStringLiteral("PAVŠALNO NADOMESTILO");
    QList<VatBookField> fields = entryHead();
    fields << VatBookField{QStringLiteral("sif_dok"), QStringLiteral("Številka računa"), F::Number}
           << date(QStringLiteral("datum_dok"), QStringLiteral("Datum računa"))
           << date(QStringLiteral("datum_pre"), QStringLiteral("Datum prejema "))
           << date(QStringLiteral("datum_dob"), QStringLiteral("Datum dobave"))
           << party(QStringLiteral("naz_pp"), QStringLiteral("Podjetje"), 30)
           << party(QStringLiteral("davcna_st"), QStringLiteral("ID številka"), 13)
           << amount(QStringLiteral("promet"), QStringLiteral("Vrednost z DDV"))
           << amount(QStringLiteral("promet_bre"), QStringLiteral("Nabava obdavčljiva"), bare)
           << amount(QStringLiteral("promet_os"), QStringLiteral("Nabava osnovnih sredstev"), bare)
           << amount(QStringLiteral("promet_ne"), QStringLiteral("Oproščene nabave"), bare)
           << amount(QStringLiteral("davek_dz_19"), QStringLiteral("Znesek DDV 20%"), domestic)
           << amount(QStringLiteral("davek_dz_8"), QStringLiteral("Znesek DDV 8,5%"), domestic)
           << amount(QStringLiteral("promet_nz"), QStringLiteral("Osnova"), foreign)
           << amount(QStringLiteral("davek_nz_19"), QStringLiteral("DDV 20%"), foreign)
           << amount(QStringLiteral("davek_nz_8"), QStringLiteral("DDV 8,5%"), foreign)
           << amount(QStringLiteral("promet_pa"), QStringLiteral("Osnova"), flat)
           << amount(QStringLiteral("davek_pa"), QStringLiteral("Znesek 4%"), flat)
           << amount(QStringLiteral("davek_ne"), QStringLiteral("Znesek vstopnega davka, ki se ne sme odbijati"))
           << VatBookField{QStringLiteral("davek"), QStringLiteral("Skupni znesek davka"), F::Amount, {}, 0, false, true};
    // The empty fifth value is the browsing order, so this book is browsed as stored.
    // TotalTax::Received belongs with the read-only davek field above. No computed pairs are
    // given, so the VAT amounts are typed by the user.
    return {VatBook::Received, QStringLiteral("KNJIGAPR"), QStringLiteral("Knjiga prejetih računov"), fields, {},
            QStringLiteral("datum_knj"), Check::ReceivedBalance, TotalTax::Received};
}

// Each taxable base stands directly before its VAT box, for taxable persons and for final
// consumers, at both rates. There is no davek field here, so the total tax keeps its default of
// None.
VatBookSetup issued()
{
    const QString taxable = QStringLiteral("OBDAVČEN PROMET DAVČNIM ZAVEZANCEM ");
    const QString consumers = QStringLiteral("OBDAVČEN PROMET KONČNIM POTROŠNIKOM");
    QList<VatBookField> fields = entryHead();
    fields << VatBookField{QStringLiteral("sif_dok"), QStringLiteral("Številka računa"), F::Number}
           << date(QStringLiteral("datum_dok"), QStringLiteral("Datum računa"))
           << date(QStringLiteral("datum_dob"), QStringLiteral("Datum dobave blaga "))
           << party(QStringLiteral("naz_pp"), QStringLiteral("Podjetje"), 30)
           << party(QStringLiteral("davcna_st"), QStringLiteral("ID številka"), 13)
           << VatBookField{QStringLiteral("opombe"), QStringLiteral("Opombe"), F::Memo, {}, 0, true}
           << amount(QStringLiteral("promet"), QStringLiteral("Vrednost z DDV"))
           << amount(QStringLiteral("promet_bre"), QStringLiteral("Oproščen promet brez pravice do odbitka"))
           << amount(QStringLiteral("promet_izv"), QStringLiteral("Izvoz blaga"))
           << amount(QStringLiteral("promet_dru"), QStringLiteral("Drug promet s pravico do odbitka"))
           << amount(QStringLiteral("promet_dz_19"), QStringLiteral("Osnova 20%"), taxable)
           << amount(QStringLiteral("davek_dz_19"), QStringLiteral("DDV 20%"), taxable)
           << amount(QStringLiteral("promet_dz_8"), QStringLiteral("Osnova 8,5%"), taxable)
           << amount(QStringLiteral("davek_dz_8"), QStringLiteral("DDV 8,5%"), taxable)
           << amount(QStringLiteral("promet_nz_19"), QStringLiteral("Osnova 20%"), consumers)
           << amount(QStringLiteral("davek_nz_19"), QStringLiteral("DDV 20%"), consumers)
           << amount(QStringLiteral("promet_nz_8"), QStringLiteral("Osnova 8,5%"), consumers)
           << amount(QStringLiteral("davek_nz_8"), QStringLiteral("DDV 8,5%"), consumers);
    VatBookSetup s{VatBook::Issued, QStringLiteral("KNJIGAIR"), QStringLiteral("Knjiga izdanih računov"), fields, {},
                   QStringLiteral("datum_knj"), Check::IssuedBalance};
    // Each row names the base, the VAT box it fills and the rate. Leaving promet_dz_8, for
    // example, fills davek_dz_8 at the reduced rate. A row must pair columns with the same suffix
    // and group, or the VAT lands under the wrong heading or rate.
    s.computed = {{QStringLiteral("promet_dz_19"), QStringLiteral("davek_dz_19"), VatRate::General},
                  {QStringLiteral("promet_dz_8"), QStringLiteral("davek_dz_8"), VatRate::Reduced},
                  {QStringLiteral("promet_nz_19"), QStringLiteral("davek_nz_19"), VatRate::General},
                  {QStringLiteral("promet_nz_8"), QStringLiteral("davek_nz_8"), VatRate::Reduced}};
    return s;
}

// Used by the two EU books and the import book, which are also the ones saved under
// Check::PeriodGiven; a book with that check needs this field so the user can fill it.
VatBookField period()
{
    return {QStringLiteral("sif_ob"), QStringLiteral("Šifra obdobja"), F::Period};
}

// The digits in the VAT columns run against the display order: ddv2 and ddv_ne2 are the 20%
// amounts and stand first, ddv1 and ddv_ne1 the 8,5% ones.
VatBookSetup receivedEu()
{
    const QString charged = QStringLiteral("SKUPNI ZNESEK OBRAČUNANEGA DDV");
    const QString deductible = QStringLiteral("ZNESEK VSTOPNEGA DDV, KI SE SME ODBITI");
    QList<VatBookField> fields = entryHead();
    fields << VatBookField{QStringLiteral("sif_dok"), QStringLiteral("Številka računa"), F::Number}
           << date(QStringLiteral("datum_dok"), QStringLiteral("Datum računa"))
           << date(QStringLiteral("datum_pre"), QStringLiteral("Datum prejema "))
           << date(QStringLiteral("datum_dob"), QStringLiteral("Datum dobave"))
           << party(QStringLiteral("naz_pp"), QStringLiteral("Podjetje"), 30)
           << party(QStringLiteral("davcna_st"), QStringLiteral("ID številka"), 13) << period()
           << amount(QStringLiteral("promet"), QStringLiteral("Vrednost"))
           << amount(QStringLiteral("promet_op"), QStringLiteral("Oproščene pridobitve blaga znotraj EU"))
           << amount(QStringLiteral("promet_tr"), QStringLiteral("Tristranske pridobitve blaga znotraj EU"))
           << amount(QStringLiteral("ddv2"), QStringLiteral("Znesek DDV 20%"), charged)
           << amount(QStringLiteral("ddv1"), QStringLiteral("Znesek DDV 8,5%"), charged)
           << amount(QStringLiteral("ddv_ne2"), QStringLiteral("DDV 20%"), deductible)
           << amount(QStringLiteral("ddv_ne1"), QStringLiteral("DDV 8,5%"), deductible);
    VatBookSetup s{VatBook::ReceivedEu, QStringLiteral("KNJIGAPREU"), QStringLiteral("Knjiga prejetih računov"),
                   fields, QStringLiteral("zap_st"), QStringLiteral("datum_knj"), Check::PeriodGiven};
    // The book does have a promet box, yet opening from a posting leaves it to the user, and the
    // date of supply is not taken from the invoice date either.
    s.takesAmount = false;
    s.supplyDateFromInvoice = false;
    return s;
}

VatBookSetup issuedEu()
{
    QList<VatBookField> fields = entryHead();
    fields << VatBookField{QStringLiteral("sif_dok"), QStringLiteral("Številka računa"), F::Number}
           << date(QStringLiteral("datum_dok"), QStringLiteral("Datum računa"))
           << date(QStringLiteral("datum_dob"), QStringLiteral("Datum dobave blaga "))
           << party(QStringLiteral("naz_pp"), QStringLiteral("Podjetje"), 30)
           << party(QStringLiteral("davcna_st"), QStringLiteral("ID številka"), 13) << period()
           << amount(QStringLiteral("promet_op"), QStringLiteral("Oproščena dobava blaga znotraj EU"))
           << amount(QStringLiteral("promet_dr"), QStringLiteral("Druga dobava blaga znotraj EU"))
           << amount(QStringLiteral("promet_tr"), QStringLiteral("Tristranske dobave blaga znotraj EU"));
    VatBookSetup s{VatBook::IssuedEu, QStringLiteral("KNJIGAIREU"), QStringLiteral("Knjiga izdanih računov"), fields,
                   QStringLiteral("zap_st"), QStringLiteral("datum_knj"), Check::PeriodGiven};
    // This book has no promet column among its fields, so a posting's amount has no box to go to.
    s.takesAmount = false;
    s.supplyDateFromInvoice = false;
    return s;
}

// naz_pp carries the customs procedure here instead of a company, and promet_u19 is captioned as
// 20% VAT although its prefix elsewhere marks a value or base. The read-only davek goes with
// TotalTax::Import.
VatBookSetup import()
{
    const QString bare = QStringLiteral("VREDNOST BREZ DDV");
    const QString uvoz = QStringLiteral("UVOZ");
    QList<VatBookField> fields = entryHead(false);
    fields << VatBookField{QStringLiteral("sif_dok"), QStringLiteral("Številka dokumenta"), F::Number}
           << date(QStringLiteral("datum_dok"), QStringLiteral("Datum dokumenta"))
           << party(QStringLiteral("naz_pp"), QStringLiteral("Carinski postopek"), 30)
           << date(QStringLiteral("datum_pre"), QStringLiteral("Datum prejema "))
           << date(QStringLiteral("datum_dob"), QStringLiteral("Datum dobave blaga ")) << period()
           << amount(QStringLiteral("promet_uvo"), QStringLiteral("Nabava uvoz"), bare)
           << amount(QStringLiteral("promet_ne"), QStringLiteral("Oproščene nabave"), bare)
           << amount(QStringLiteral("davek_uv"), QStringLiteral("DDV od uvoza 8,5%"), uvoz)
           << amount(QStringLiteral("promet_u19"), QStringLiteral("DDV od uvoza 20%"), uvoz)
           << amount(QStringLiteral("davek_ne"), QStringLiteral("Znesek vstopnega davka, ki se ne sme odbijati"))
           << VatBookField{QStringLiteral("davek"), QStringLiteral("Skupni znesek davka"), F::Amount, {}, 0, false, true};
    // A new entry starts in datum_pre, since the booking date that the other books start in is
    // read-only here.
    VatBookSetup s{VatBook::Import, QStringLiteral("KNJIGAUV"), QStringLiteral("Knjiga DDV pri uvozu blaga"), fields,
                   {}, QStringLiteral("datum_pre"), Check::PeriodGiven, TotalTax::Import};
    // The other four books keep the default and allow deleting.
    s.deletable = false;
    return s;
}

} // namespace

const VatBookSetup& vatBookSetup(domain::VatBook book)
{
    // The enum value is the index, so this list must stand in the numeric order of
    // domain::VatBook; a new book needs its setup at the matching place. The static list lives
    // until the program ends, so the references and pointers handed out stay valid and callers
    // must not delete them.
    static const QList<VatBookSetup> setups{received(), issued(), receivedEu(), issuedEu(), import()};
    return setups[static_cast<int>(book)];
}

const VatBookSetup* vatBookSetup(const QString& name)
{
    // The whole name is compared after trimming and without regard to case: " knjigapr " finds
    // KNJIGAPR, while KNJIGAPREU does not match it. An empty or unknown name gives null, which
    // openHandedBooks takes as a line to skip.
    for (VatBook book : {VatBook::Received, VatBook::Issued, VatBook::ReceivedEu, VatBook::IssuedEu, VatBook::Import})
        if (vatBookSetup(book).name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return &vatBookSetup(book);
    return nullptr;
}

} // namespace gk::app
