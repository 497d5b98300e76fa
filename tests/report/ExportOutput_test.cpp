// What the exports write, kept as golden files: the CSV's bytes, the workbook's parts and the
// PDF's objects and page streams, over a journal of the cells that are hard to write (quotes,
// separators and line breaks in a text, Slovenian letters, blanks at either end, amounts of
// thousands and negative, an empty amount, a date and an empty one). A writer made faster
// must write the same.

#include "ReportFixture.h"
#include "TableFiles.h"

#include "report/Catalog.h"
#include "report/CompanyData.h"
#include "report/CsvTableWriter.h"
#include "report/LayoutLibrary.h"
#include "report/PageRenderer.h"
#include "report/TableExport.h"
#include "report/XlsxTableWriter.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>

using namespace gk;
using engine::Value;
using report::Form;

namespace {

// Six lines in three documents of two lines each. The last document's number, N3;"A", holds a
// semicolon and quotes as well, so the hard characters also occur outside the text column. Amounts
// are given in hundredths: 123456 stands for 1.234,56, -1 for -0,01 and 10000000000 for a hundred
// million.
struct HardJournal : test::Ledger {
    HardJournal()
    {
        using test::money;
        const QDate march(2024, 3, 31);
        add("GK", "PROMGK",
            {{{"zap_st", Value::integer(1)}, {"sif_nal", "N1"}, {"datum_nal", march}, {"sif_kon", "1000"},
              {"sif_protikon", "2200"}, {"debet", money(123456)}, {"tekst", "Dvig; \"gotovina\""}, {"sif_ob", "03"},
              {"sif_sm", "SM1"}},
             {{"zap_st", Value::integer(2)}, {"sif_nal", "N1"}, {"datum_nal", march}, {"sif_kon", "2200"},
              {"kredit", money(123456)}, {"tekst", "Vrstica 1\nVrstica 2"}, {"sif_ob", "03"}},
             {{"zap_st", Value::integer(3)}, {"sif_nal", "N2"}, {"datum_nal", QDate()}, {"sif_kon", "1200"},
              {"debet", money(-123456)}, {"tekst", "Čšž ČŠŽ ćđ"}, {"sif_up", "ANA"}},
             {{"zap_st", Value::integer(4)}, {"sif_nal", "N2"}, {"datum_nal", QDate(2024, 12, 1)}, {"sif_kon", "1200"},
              {"kredit", money(-1)}, {"tekst", "  zamik in konec  "}},
             {{"zap_st", Value::integer(5)}, {"sif_nal", "N3;\"A\""}, {"datum_nal", march}, {"sif_kon", "9999"},
              {"debet", money(10000000000)}, {"kredit", money(1)}, {"tekst", "Vrnitev\r"}},
             {{"zap_st", Value::integer(6)}, {"sif_nal", "N3;\"A\""}, {"datum_nal", march}, {"sif_kon", "9999"},
              {"tekst", ""}}});
    }
};

// Hands out its own copy of the catalogue's query. The result is dereferenced without a check, so
// gkdnev has to stay in the catalogue.
report::RowQuery journal()
{
    return *report::catalogSource(QStringLiteral("gkdnev"));
}

// Loads the built-in gkdnev layout bound to the fields the source delivers, so the source must
// exist before its layout. The company's name is set before loading, because the layout is bound
// to these variables, and its Š letters put non-ASCII text outside the journal's rows too.
std::shared_ptr<const report::CompiledLayout> layout(report::QuerySource& source)
{
    report::Variables company = report::reportVariables({});
    company.set(QStringLiteral("naz_po"), QStringLiteral("VZOREC D.O.O. ŠIŠKA"));
    return report::loadLayout(report::findLayout({report::builtInLayoutFolder()}, QStringLiteral("gkdnev")),
                              source.fields(), company);
}

// A fixed day instead of the current one, so that nothing that depends on the date can change the
// golden files from one run to the next.
const report::RunOptions Options{Form::Detailed, QDate(2024, 12, 31)};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// Runs one export through the given writer type and returns the file's bytes. The form comes from
// the caller, while the day is that of Options.
template <typename Writer>
QByteArray exported(test::Ledger& db, const QString& path, Form form)
{
    report::QuerySource source(db.connection(), journal());
    Writer writer(path);
    EXPECT_TRUE(report::exportTable(*layout(source), source, {form, Options.today}, writer));
    // The file is read while the writer still exists, so exportTable itself must have finished it:
    // bytes written only by the writer's destructor would be missing here.
    return readAll(path);
}

// Unpacks a zlib stream of unknown unpacked size in chunks of 64 KB. The loop goes on only while
// inflate reports Z_OK; a stream cut short ends in an error code once no progress is possible, so
// it fails the check below instead of looping for ever.
QByteArray inflated(const QByteArray& packed)
{
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    QByteArray out;
    char chunk[65536];
    // zlib declares its input pointer without const, although inflate only reads from it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    z.avail_in = static_cast<uInt>(packed.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        // avail_out is the room left over, so the difference is what was written: 100 bytes of
        // output leave 65436 free and append 100.
        out.append(chunk, static_cast<qsizetype>(sizeof chunk - z.avail_out));
    }
    EXPECT_EQ(rc, Z_STREAM_END);
    inflateEnd(&z);
    return out;
}

// A PDF's objects by number: the dictionary, and the stream inflated (empty when none).
struct PdfObject {
    QByteArray dictionary;
    QByteArray stream;
};

// Finds each "N 0 obj" line and cuts out what follows up to "endobj". The map is sorted by object
// number, so the golden text does not depend on the order of the objects in the file.
QMap<int, PdfObject> pdfObjects(const QByteArray& pdf)
{
    QMap<int, PdfObject> objects;
    static const QRegularExpression start(QStringLiteral("(?m)^(\\d+) 0 obj\\n"));
    // Latin-1 turns each byte into exactly one character, so positions matched in the text are
    // valid byte positions in the PDF. UTF-8 would shift them at the first binary byte.
    const QString text = QString::fromLatin1(pdf);
    for (auto it = start.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype body = m.capturedEnd();
        const qsizetype end = pdf.indexOf("endobj", body);
        const qsizetype stream = pdf.indexOf(">>\nstream\n", body);
        PdfObject o;
        // The search for a stream runs to the end of the file, so a hit beyond this object's
        // "endobj" belongs to a later object and is not taken.
        if (stream >= 0 && stream < end) {
            // The added 2 keeps the closing ">>" in the dictionary.
            o.dictionary = pdf.mid(body, stream + 2 - body);
            static const QRegularExpression length(QStringLiteral("/Length (\\d+)"));
            // The size comes from the dictionary and not from a search for the stream's end,
            // because packed bytes may contain any sequence.
            const qsizetype size = length.match(QString::fromLatin1(o.dictionary)).captured(1).toLongLong();
            // 10 is the length of the marker ">>\nstream\n", so the cut starts at the first packed
            // byte.
            o.stream = inflated(pdf.mid(stream + 10, size));
        } else {
            o.dictionary = pdf.mid(body, end - body);
        }
        objects.insert(m.captured(1).toInt(), o);
    }
    return objects;
}

// Glyph -> text of a font's ToUnicode map.
QHash<QString, QString> toUnicode(const QByteArray& cmap)
{
    // The target is read four hex digits at a time, one UTF-16 unit each, so a glyph may stand for
    // several characters: "<0012> <00660069>" maps 0012 to "fi".
    QHash<QString, QString> map;
    static const QRegularExpression pair(QStringLiteral("<([0-9A-F]{4})> <([0-9A-F]+)>"));
    for (auto it = pair.globalMatch(QString::fromLatin1(cmap)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString chars;
        for (qsizetype i = 0; i + 4 <= m.captured(2).size(); i += 4)
            chars += QChar(m.captured(2).mid(i, 4).toUShort(nullptr, 16));
        map.insert(m.captured(1), chars);
    }
    return map;
}

// The PDF as text: every object that is no stream as written, and every page's stream with
// each glyph string shown as the characters its font's ToUnicode map gives them, so that the
// golden file reads as the page does. The embedded font itself is left out.
QString pdfText(const QByteArray& pdf)
{
    // Two passes are needed: the first collects the fonts and the content streams' numbers from
    // the page dictionaries, and only then can the second turn glyphs into letters.
    const QMap<int, PdfObject> objects = pdfObjects(pdf);
    // Keyed by the resource name alone, so the pages are taken to share one pair of fonts; a later
    // page's maps replace those of an earlier one.
    QHash<QString, QHash<QString, QString>> fonts; // "/F1" -> its map
    QList<int> contents;
    QString out;
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const QString dictionary = QString::fromLatin1(it->dictionary);
        // The dot does not match a line break, so the font references and /Contents must stand on
        // one line of the page's dictionary.
        static const QRegularExpression page(QStringLiteral("/F1 (\\d+) 0 R /F2 (\\d+) 0 R.*/Contents (\\d+) 0 R"));
        const QRegularExpressionMatch p = page.match(dictionary);
        if (p.hasMatch()) {
            contents << p.captured(3).toInt();
            for (int f : {1, 2}) {
                static const QRegularExpression unicode(QStringLiteral("/ToUnicode (\\d+) 0 R"));
                // Follows page to font to /ToUnicode to the map's stream. A missing link gives
                // number 0 and an empty map, and its glyphs then show as "?".
                const int cmap = unicode.match(QString::fromLatin1(objects.value(p.captured(f).toInt()).dictionary))
                                     .captured(1)
                                     .toInt();
                fonts.insert(QStringLiteral("/F%1").arg(f), toUnicode(objects.value(cmap).stream));
            }
        }
        // Skips the dictionary together with the stream, so packed lengths never reach the golden
        // file.
        if (!it->stream.isEmpty())
            continue;
        out += QStringLiteral("%1 0 obj %2\n").arg(it.key()).arg(dictionary.trimmed());
    }
    for (const int id : contents) {
        const QString stream = QString::fromLatin1(objects.value(id).stream);
        QString shown;
        QString font = QStringLiteral("/F1");
        // Matches either a font selection, which fills the first group, or a glyph string, which
        // leaves it empty. An empty string "<> Tj" therefore takes the second branch and shows as
        // "[] Tj".
        static const QRegularExpression piece(QStringLiteral("(/F[12]) [0-9.]+ Tf|<([0-9A-F]*)> Tj"));
        qsizetype from = 0;
        for (auto m = piece.globalMatch(stream); m.hasNext();) {
            const QRegularExpressionMatch x = m.next();
            // Copies the operators between two matches unchanged, so positions and lines are
            // compared as well.
            shown += stream.mid(from, x.capturedStart() - from);
            if (!x.captured(1).isEmpty()) {
                font = x.captured(1);
                shown += x.captured(0);
            } else {
                QString chars;
                for (qsizetype i = 0; i + 4 <= x.captured(2).size(); i += 4)
                    chars += fonts.value(font).value(x.captured(2).mid(i, 4), QStringLiteral("?"));
                shown += QStringLiteral("[%1] Tj").arg(chars);
            }
            from = x.capturedEnd();
        }
        shown += stream.mid(from);
        out += QStringLiteral("== page stream %1\n%2").arg(id).arg(shown);
    }
    return out;
}

// The folder and its files are removed when the test's Files object goes.
struct Files {
    QTemporaryDir dir;
    QString path(const char* name) const { return QDir(dir.path()).filePath(name); }
};

} // namespace

TEST(ExportOutput, theCsvIsWrittenByteForByteAsBefore)
{
    HardJournal db;
    Files files;
    // Both forms are written to the same path, so the second export must replace the first file
    // completely.
    for (const auto& [form, golden] : {std::pair{Form::Detailed, "export_hard.csv"},
                                      std::pair{Form::Summary, "export_hard_summary.csv"}}) {
        SCOPED_TRACE(golden);
        const QByteArray bytes = exported<report::CsvTableWriter>(db, files.path("izvoz.csv"), form);
        // Checked on the raw bytes, because QString::fromUtf8 drops a leading byte order mark and
        // the golden comparison could not notice its absence.
        ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
        test::expectGolden(QString::fromLatin1(golden), QString::fromUtf8(bytes));
    }
}

TEST(ExportOutput, theWorkbookHoldsTheSamePartsAsBefore)
{
    HardJournal db;
    Files files;
    const QHash<QString, QByteArray> parts =
        test::unzip(exported<report::XlsxTableWriter>(db, files.path("izvoz.xlsx"), Form::Detailed));
    // A QHash has no fixed order of keys, so the names are sorted to keep the text stable. The
    // order of the parts in the archive and their packed size are thereby not compared.
    QStringList names = parts.keys();
    std::sort(names.begin(), names.end());
    QString text;
    for (const QString& name : names)
        text += QStringLiteral("== %1\n%2\n").arg(name, QString::fromUtf8(parts.value(name)));
    test::expectGolden(QStringLiteral("export_hard.xlsx.txt"), text);
}

TEST(ExportOutput, thePdfHoldsTheSameObjectsAndPagesAsBefore)
{
    HardJournal db;
    Files files;
    report::QuerySource source(db.connection(), journal());
    // The PDF is made from a ReportRun, not through exportTable, so this test covers the page
    // output and not a table writer.
    report::ReportRun run(layout(source), source, Options);
    ASSERT_EQ(report::writePdf(run, files.path("dnevnik.pdf")), 1);
    const QString text = pdfText(readAll(files.path("dnevnik.pdf")));
    // The page shows the letters it was given, not the font's missing glyph.
    EXPECT_TRUE(text.contains(QStringLiteral("[Čšž ČŠŽ ćđ]"))) << text.toStdString();
    test::expectGolden(QStringLiteral("export_hard.pdf.txt"), text);
}
