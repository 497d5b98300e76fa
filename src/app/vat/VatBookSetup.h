#pragma once

#include "domain/vat/VatBook.h"
#include "domain/vat/VatBookRules.h"

#include <QList>
#include <QString>

namespace gk::app {

// What makes one VAT book's form: its table, its fields with their captions and headings,
// the check its save makes and what it computes. The form itself (VatBookForm) is the same
// for all five books.
struct VatBookField {
    enum Kind { Number, Date, Text, Amount, Period, Memo };
    QString field;
    QString caption;
    Kind kind;
    QString heading{};  // the group the box stands in; empty: the entry's own fields
    int entryWidth = 0; // text: characters the box accepts (0: the field's width)
    bool upperCase = false;
    bool readOnly = false; // shown, never typed: the number, the total tax
};

// A base whose VAT is computed when the user leaves its box.
struct VatOfBase {
    QString base;
    QString vat;
    domain::VatRate rate;
};

struct VatBookSetup {
    enum class Check { ReceivedBalance, IssuedBalance, PeriodGiven };
    enum class TotalTax { None, Received, Import };

    domain::VatBook book;
    QString name;    // KNJIGAPR
    QString caption; // "Knjiga prejetih računov"
    QList<VatBookField> fields;
    QString order;      // the tag the form browses in; empty: stored order
    QString focusOnNew; // the field a new entry starts in
    Check check;
    TotalTax totalTax = TotalTax::None;
    QList<VatOfBase> computed{};
    bool deletable = true;
    // Opening from a posting: whether the amount is written into `promet`, and whether the
    // date of supply takes the invoice date.
    bool takesAmount = true;
    bool supplyDateFromInvoice = true;
};

// The setup of each book; one per domain::VatBook.
const VatBookSetup& vatBookSetup(domain::VatBook book);
// By the form's name (KNJIGAPR ...); null for another name.
const VatBookSetup* vatBookSetup(const QString& name);

} // namespace gk::app
