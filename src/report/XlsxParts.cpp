/*
 * Builds the XML parts of an xlsx workbook as byte arrays, keeping no state between calls. The
 * parts refer to one another by number, so contentTypes and workbookRels need the same sheet count
 * as the list of names given to workbook. A worksheet is sheetHead, then the caller's rows, then
 * sheetTail. The column styles passed to sheetHead are positions in the cell format list that
 * styles writes, so both must come from the same list of formats.
 */
#include "report/XlsxParts.h"

namespace gk::report::xlsx {

namespace {

const char* const Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char* const MainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Also the stem of the relationship types: the builders append /officeDocument, /worksheet or
// /styles to it.
const char* const RelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const PackageRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";

// Writes the low 16 bits as four digits, highest first: 0x0B gives 000B.
void hex4(QByteArray& out, unsigned v)
{
    static const char digits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4)
        out.append(digits[(v >> shift) & 0xF]);
}

} // namespace

// The result fits element content and double-quoted attribute values alike, which is why the quote
// is escaped too.
void appendEscaped(QByteArray& out, QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80) {
            // A run of non-ASCII text goes through the UTF-8 conversion at once, pairs whole.
            qsizetype end = i + 1;
            // Both halves of a surrogate pair lie above 0x80, so a run cannot end between them;
            // converted singly, they would be lost.
            while (end < text.size() && text[end].unicode() >= 0x80)
                ++end;
            out.append(text.mid(i, end - i).toUtf8());
            // The loop's own increment then lands on the first character not yet written.
            i = end - 1;
        } else if (c == u'&') {
            out.append("&amp;");
        } else if (c == u'<') {
            out.append("&lt;");
        } else if (c == u'>') {
            out.append("&gt;");
        } else if (c == u'"') {
            out.append("&quot;");
        } else if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') {
            // XML 1.0 does not admit these control characters even as references, so they take the
            // spreadsheet form: 0x0B becomes _x000B_.
            out.append("_x");
            hex4(out, c);
            out.append('_');
        } else {
            out.append(static_cast<char>(c));
        }
    }
}

// Takes a column counted from 0. Letters have no zero digit, hence the n - 1 at each step: 25
// gives Z, and 26 starts with n = 27, yields A, goes on with n = 1 and yields AA.
QByteArray columnName(int column)
{
    QByteArray name;
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        name.prepend(static_cast<char>('A' + (n - 1) % 26));
    return name;
}

QString sheetName(const QString& title, int sheet)
{
    // Excel's sheet names: at most 31 characters, none of []:*?/\ and no apostrophe first or last.
    QString name = title;
    for (QChar bad : {u'[', u']', u':', u'*', u'?', u'/', u'\\'})
        name.replace(bad, u' ');
    name = name.simplified();
    while (name.startsWith(u'\''))
        name.remove(0, 1);
    // A title of nothing but forbidden characters, blanks or apostrophes has become empty here.
    if (name.isEmpty())
        name = QStringLiteral("Poročilo");
    const QString suffix = sheet > 1 ? QStringLiteral(" (%1)").arg(sheet) : QString();
    // The suffix counts towards the 31 characters: for sheet 2 it takes four, leaving 27 for the
    // title.
    name = name.left(31 - suffix.size());
    // Comes after the cut, which can itself leave an apostrophe at the end. With a suffix the name
    // ends in a parenthesis, so nothing needs removing. The loop cannot empty the name, as its
    // first character is no apostrophe.
    while (suffix.isEmpty() && name.endsWith(u'\''))
        name.chop(1);
    return name + suffix;
}

QByteArray contentTypes(int sheets)
{
    QByteArray out(Declaration);
    out += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/xl/workbook.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
           "<Override PartName=\"/xl/styles.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
    // Part names count from 1 and must match the targets in workbookRels.
    for (int i = 1; i <= sheets; ++i)
        out += "<Override PartName=\"/xl/worksheets/sheet" + QByteArray::number(i)
               + ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    out += "</Types>";
    return out;
}

QByteArray packageRels()
{
    return QByteArray(Declaration) + "<Relationships xmlns=\"" + PackageRelNs
           + "\"><Relationship Id=\"rId1\" Type=\"" + RelNs
           + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
}

QByteArray workbook(const QStringList& sheetNames)
{
    QByteArray out(Declaration);
    out += QByteArray("<workbook xmlns=\"") + MainNs + "\" xmlns:r=\"" + RelNs
           + "\"><bookViews><workbookView/></bookViews><sheets>";
    for (int i = 0; i < sheetNames.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        out += "<sheet name=\"";
        // Names come from report titles, so they may hold characters that would end the attribute
        // or break the XML.
        appendEscaped(out, sheetNames[i]);
        out += "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    }
    out += "</sheets></workbook>";
    return out;
}

QByteArray workbookRels(int sheets)
{
    QByteArray out(Declaration);
    out += QByteArray("<Relationships xmlns=\"") + PackageRelNs + "\">";
    for (int i = 1; i <= sheets; ++i)
        out += "<Relationship Id=\"rId" + QByteArray::number(i) + "\" Type=\"" + RelNs
               + "/worksheet\" Target=\"worksheets/sheet" + QByteArray::number(i) + ".xml\"/>";
    // The styles take the id after the last sheet, so that rId1 to rId of the sheet count stay in
    // step with the ids in workbook.
    out += "<Relationship Id=\"rId" + QByteArray::number(sheets + 1) + "\" Type=\"" + RelNs
           + "/styles\" Target=\"styles.xml\"/></Relationships>";
    return out;
}

// Cell formats are addressed by position: 0 is the plain one, 1 the bold one, and formats[i] is 2
// + i. With two formats the list holds four entries, and the second format is style 3 with number
// format 165.
QByteArray styles(const QList<QByteArray>& formats)
{
    // Custom number formats are numbered from 164, above Excel's built-in ones.
    QByteArray out(Declaration);
    out += QByteArray("<styleSheet xmlns=\"") + MainNs + "\"><numFmts count=\"" + QByteArray::number(formats.size())
           + "\">";
    for (int i = 0; i < formats.size(); ++i) {
        out += "<numFmt numFmtId=\"" + QByteArray::number(164 + i) + "\" formatCode=\"";
        appendEscaped(out, QString::fromLatin1(formats[i]));
        out += "\"/>";
    }
    // Excel reserves the first two fills for none and gray125, so both are written though the cell
    // formats use only the first.
    out += "</numFmts>"
           "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
           "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
           "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
           "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
           "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
           "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
           "<cellXfs count=\""
           + QByteArray::number(2 + formats.size())
           + "\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
             "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>";
    // Must run in the order of the numFmt loop above, as both derive the id 164 + i from the
    // position.
    for (int i = 0; i < formats.size(); ++i)
        out += "<xf numFmtId=\"" + QByteArray::number(164 + i)
               + "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>";
    out += "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
           "</styleSheet>";
    return out;
}

// Leaves sheetData open for the rows. The first row is frozen, so the headings belong there and
// the data starts at A2.
QByteArray sheetHead(const QList<double>& widths, const QList<int>& columnStyles, bool selected)
{
    QByteArray out(Declaration);
    out += QByteArray("<worksheet xmlns=\"") + MainNs + "\" xmlns:r=\"" + RelNs + "\"><sheetViews><sheetView"
           + (selected ? " tabSelected=\"1\"" : "")
           + " workbookViewId=\"0\"><pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
             "<selection pane=\"bottomLeft\" activeCell=\"A2\" sqref=\"A2\"/></sheetView></sheetViews>"
             "<sheetFormatPr defaultRowHeight=\"15\"/><cols>";
    for (int i = 0; i < widths.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        out += "<col min=\"" + n + "\" max=\"" + n + "\" width=\"" + QByteArray::number(widths[i], 'f', 2)
               + "\" customWidth=\"1\"";
        // value() gives 0 for a column beyond the end of columnStyles, so a shorter list is
        // allowed; style 0 is the default and needs no attribute.
        if (columnStyles.value(i) > 0)
            out += " style=\"" + QByteArray::number(columnStyles[i]) + "\"";
        out += "/>";
    }
    out += "</cols><sheetData>";
    return out;
}

// Closes the sheetData and worksheet elements that sheetHead opened, so it must follow the last
// row.
QByteArray sheetTail()
{
    return "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
           "footer=\"0.3\"/></worksheet>";
}

} // namespace gk::report::xlsx
