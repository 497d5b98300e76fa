#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// The fixed parts of an XLSX package and the XML helpers of its sheets.
namespace gk::report::xlsx {

// `text` as XML character data (for an attribute too): markup escaped, and the control
// characters XML cannot hold written as Excel's _xHHHH_ escapes.
void appendEscaped(QByteArray& out, QStringView text);

// A sheet's column letters: 0 -> "A", 26 -> "AA".
QByteArray columnName(int column);

// Excel's sheet name for the `sheet`th sheet (from 1) of a table titled `title`.
QString sheetName(const QString& title, int sheet);

QByteArray contentTypes(int sheets);
QByteArray packageRels();
QByteArray workbook(const QStringList& sheetNames);
QByteArray workbookRels(int sheets);
// Styles: 0 plain, 1 the bold heading, then one per number format in `formats` from 2 on.
QByteArray styles(const QList<QByteArray>& formats);

// A sheet up to its first row: the heading row frozen, and columns of `widths` each shown
// in its style (0 for none).
QByteArray sheetHead(const QList<double>& widths, const QList<int>& columnStyles, bool selected);
QByteArray sheetTail();

} // namespace gk::report::xlsx
