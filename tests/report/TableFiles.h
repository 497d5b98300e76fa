#pragma once

// Readers for the exported tables, written apart from the writers so that a test reads a file
// the way a spreadsheet does: CSV by RFC 4180 with semicolons, XLSX as the zip of XML it is.

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <zlib.h>

#include <cstring>
#include <optional>

namespace gk::test {

// The records of a CSV file; fails (nullopt) on a quote that is never closed.
inline std::optional<QList<QStringList>> parseCsv(const QByteArray& bytes)
{
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"' && field.isEmpty()) {
            quoted = true;
            any = true;
        } else if (c == u';') {
            record << field;
            field.clear();
            any = true;
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            record << field;
            records << record;
            record.clear();
            field.clear();
            any = false;
            ++i;
        } else {
            field += c;
            any = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (any) {
        record << field;
        records << record;
    }
    return records;
}

// The named members of a zip archive, inflated; what it cannot read is left out.
inline QHash<QString, QByteArray> unzip(const QByteArray& zip)
{
    QHash<QString, QByteArray> out;
    const auto u16 = [&](qsizetype at) { return quint16(quint8(zip[at]) | quint8(zip[at + 1]) << 8); };
    const auto u32 = [&](qsizetype at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0)
        return out;
    qsizetype entry = u32(end + 16);
    const int entries = u16(end + 10);
    for (int n = 0; n < entries && entry + 46 <= zip.size(); ++n) {
        const int method = u16(entry + 10);
        const quint32 packed = u32(entry + 20);
        const quint32 size = u32(entry + 24);
        const int nameLength = u16(entry + 28);
        const qsizetype next = entry + 46 + nameLength + u16(entry + 30) + u16(entry + 32);
        const QString name = QString::fromUtf8(zip.mid(entry + 46, nameLength));
        const qsizetype local = u32(entry + 42);
        const qsizetype data = local + 30 + u16(local + 26) + u16(local + 28);
        const QByteArray raw = zip.mid(data, packed);
        if (method == 0) {
            out.insert(name, raw);
        } else if (method == 8) {
            QByteArray plain(static_cast<qsizetype>(size), '\0');
            z_stream z;
            std::memset(&z, 0, sizeof z);
            inflateInit2(&z, -MAX_WBITS);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.constData()));
            z.avail_in = static_cast<uInt>(raw.size());
            z.next_out = reinterpret_cast<Bytef*>(plain.data());
            z.avail_out = static_cast<uInt>(plain.size());
            const int rc = inflate(&z, Z_FINISH);
            inflateEnd(&z);
            if (rc == Z_STREAM_END)
                out.insert(name, plain);
        }
        entry = next;
    }
    return out;
}

// One cell of a sheet as a spreadsheet reads it.
struct SheetCell {
    bool number = false;
    QString text;     // a string cell's text
    double value = 0; // a number cell's value
    QString format;   // the number format its style shows it in; empty for none
};

// Column letters of a cell reference to a 0-based index: "C7" -> 2.
inline int columnIndex(QStringView ref)
{
    int n = 0;
    for (QChar c : ref) {
        if (!c.isLetter())
            break;
        n = n * 26 + (c.unicode() - 'A' + 1);
    }
    return n - 1;
}

// Number formats by style index, from styles.xml (built-in 0 is General, 14 a date).
inline QList<QString> cellFormats(const QByteArray& styles)
{
    QHash<int, QString> codes{{0, QString()}, {14, QStringLiteral("dd.mm.yyyy")}};
    QList<QString> formats;
    QXmlStreamReader xml(styles);
    bool inXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"numFmt")
            codes.insert(xml.attributes().value("numFmtId").toInt(), xml.attributes().value("formatCode").toString());
        else if (xml.isStartElement() && xml.name() == u"cellXfs")
            inXfs = true;
        else if (xml.isEndElement() && xml.name() == u"cellXfs")
            inXfs = false;
        else if (inXfs && xml.isStartElement() && xml.name() == u"xf")
            formats << codes.value(xml.attributes().value("numFmtId").toInt());
    }
    return formats;
}

// The rows of one worksheet, each as its cells by column (missing cells are empty text).
inline QList<QList<SheetCell>> readSheet(const QByteArray& sheet, const QByteArray& styles, const QStringList& shared)
{
    const QList<QString> formats = cellFormats(styles);
    QList<QList<SheetCell>> rows;
    QXmlStreamReader xml(sheet);
    SheetCell cell;
    QString type;
    int column = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"row") {
            const int r = xml.attributes().value("r").toInt();
            while (rows.size() < r)
                rows << QList<SheetCell>();
        } else if (xml.name() == u"c") {
            column = columnIndex(xml.attributes().value("r"));
            type = xml.attributes().value("t").toString();
            cell = SheetCell();
            cell.format = formats.value(xml.attributes().value("s").toInt());
            QList<SheetCell>& row = rows.last();
            while (row.size() <= column)
                row << SheetCell();
        } else if (xml.name() == u"v" || xml.name() == u"t") {
            const QString text = xml.readElementText();
            QList<SheetCell>& row = rows.last();
            SheetCell& c = row[column];
            c.format = cell.format;
            if (type == u"s")
                c.text = shared.value(text.toInt());
            else if (type == u"inlineStr" || type == u"str")
                c.text = text;
            else {
                c.number = true;
                c.value = text.toDouble();
            }
        }
    }
    return rows;
}

// Every worksheet of an XLSX file in order (sheet1, sheet2, ...), with the workbook's sheet
// names; empty when the file is no readable workbook.
struct Workbook {
    QStringList names;
    QList<QList<QList<SheetCell>>> sheets;
};

inline Workbook readXlsx(const QString& path)
{
    Workbook book;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return book;
    const QHash<QString, QByteArray> files = unzip(f.readAll());
    QStringList shared;
    QXmlStreamReader strings(files.value(QStringLiteral("xl/sharedStrings.xml")));
    while (!strings.atEnd())
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == u"t")
            shared << strings.readElementText();
    QXmlStreamReader workbook(files.value(QStringLiteral("xl/workbook.xml")));
    while (!workbook.atEnd())
        if (workbook.readNext() == QXmlStreamReader::StartElement && workbook.name() == u"sheet")
            book.names << workbook.attributes().value("name").toString();
    const QByteArray styles = files.value(QStringLiteral("xl/styles.xml"));
    for (int i = 1; files.contains(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i)); ++i)
        book.sheets << readSheet(files.value(QStringLiteral("xl/worksheets/sheet%1.xml").arg(i)), styles, shared);
    return book;
}

} // namespace gk::test
