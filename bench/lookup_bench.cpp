// The lookups' figures on a large code list (100,000 partners, 20,000 accounts): how long a
// search dialog takes to open, how long each keystroke of its incremental search takes to move
// the list, and how long a code typed into a lookup field takes to be found. Keys are sent as
// the keyboard sends them and the window is painted after each, on the offscreen platform.
// Run through bench/run; see bench/README.md.

#include "BenchSupport.h"

#include "app/framework/Prompter.h"
#include "app/lookups/LookupField.h"
#include "app/lookups/SearchDialog.h"
#include "app/lookups/SearchGrid.h"
#include "app/shell/MainWindow.h"
#include "app/shell/Session.h"
#include "domain/users/AccessLevels.h"
#include "engine/Cursor.h"
#include "engine/Workspace.h"
#include "schema/Create.h"
#include "schema/Files.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <numeric>

using namespace gk;
using namespace gk::bench;

namespace {

// The same defaults are repeated in the text usage() prints, so a change here needs the same
// change there.
struct Options {
    int partners = 100000;
    int accounts = 20000;
    int opens = 30;
    int names = 200;
    int lookups = 2000;
    QString dir;
};

// Called back by parseOptions with the exit code: zero prints the text to stdout, any other code
// to stderr. It ends the process, so no caller has to deal with a return.
[[noreturn]] void usage(int code)
{
    std::fprintf(code ? stderr : stdout,
                 "usage: lookup_bench [--partners N] [--accounts N] [--opens N] [--names N] [--lookups N]\n"
                 "                    [--dir DIR]\n"
                 "  --partners N  partners in PART (default 100000)\n"
                 "  --accounts N  accounts in KOPL (default 20000)\n"
                 "  --opens N     times each search dialog is opened (default 30)\n"
                 "  --names N     names typed key by key into the search box (default 200)\n"
                 "  --lookups N   codes typed into each lookup field, half of them missing (default 2000)\n"
                 "  --dir DIR     where SIFRANTI goes (default: a temporary folder)\n");
    std::exit(code);
}

// parseOptions gets the addresses of o's own fields and writes the values straight into them, so a
// new option needs a field, a line here and a line in usage().
Options parse(const QStringList& args)
{
    Options o;
    bench::parseOptions(args,
                        {{{QStringLiteral("--partners"), &o.partners},
                          {QStringLiteral("--accounts"), &o.accounts},
                          {QStringLiteral("--opens"), &o.opens},
                          {QStringLiteral("--names"), &o.names},
                          {QStringLiteral("--lookups"), &o.lookups}},
                         {{QStringLiteral("--dir"), &o.dir}}},
                        usage);
    return o;
}

// A fixed sequence, so every machine searches the same names.
class Random {
public:
    // A linear congruential step: the unsigned product wraps modulo 2^64 by design. The shift
    // keeps the upper 31 bits, because the low bits of such a generator repeat after short
    // periods.
    std::uint32_t next()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(m_state >> 33);
    }
    // Gives 0 to n - 1. n is a divisor here and must be above zero, so a list to be drawn from
    // must not be empty.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }

private:
    // The seed is fixed, and each Random starts from it: generate(), typeNames() and main() have
    // one each and begin on the same numbers. Another seed means other data, and figures that no
    // longer compare with earlier runs.
    std::uint64_t m_state = 20240101;
};

// Some entries hold letters outside ASCII, so these tables are read through QString::fromUtf8.
const char* const Syllables[] = {"KO", "VA", "NO", "MAR", "SLO", "BE", "GRA", "DI", "PE", "TRO", "ZA", "LI",
                                 "ŠO", "ČE", "RA", "MI", "TEH", "NI", "KA", "PRO", "DOM", "LES", "ALP", "SAV"};
// The empty entry leaves about one name in five without a suffix.
const char* const Forms[] = {" D.O.O.", " D.D.", " S.P.", " K.D.", ""};
const char* const Places[] = {"Ljubljana", "Maribor", "Celje", "Kranj", "Koper", "Novo mesto", "Ptuj", "Velenje",
                              "Nova Gorica", "Murska Sobota", "Škofja Loka", "Trbovlje", "Jesenice", "Domžale"};

// Joins two to four syllables, since below(3) gives 0, 1 or 2; drawing KO, VA and MAR makes
// KOVAMAR. The count is drawn once, ahead of the syllables.
QString word(Random& r)
{
    QString w;
    for (int n = 2 + r.below(3); n > 0; --n)
        w += QString::fromUtf8(Syllables[r.below(std::size(Syllables))]);
    return w;
}

// One word or, about half the time, two, then a suffix: KOVA MARDI D.O.O. for example. Duplicates
// are possible and nothing removes them.
QString name(Random& r)
{
    QString n = word(r);
    if (r.below(2))
        n += u' ' + word(r);
    return n + QString::fromUtf8(Forms[r.below(std::size(Forms))]);
}

// Fills both tables from one Random, so an extra draw anywhere changes every row after it.
// partnerNames gets the names in code order, the name of partner 1 at index 0, and typeNames()
// later types from this list, so what it types begins a name that is in the table.
void generate(engine::Workspace& ws, const Options& o, QStringList& partnerNames)
{
    Random r;
    engine::Cursor part(ws, QStringLiteral("SIFRANTI"), QStringLiteral("PART"));
    engine::Cursor kopl(ws, QStringLiteral("SIFRANTI"), QStringLiteral("KOPL"));
    // Each row starts as a copy of a blank one, so the fields not set below keep their blank
    // values.
    const QList<engine::Value> blankPart = engine::blankRow(part.def());
    const QList<engine::Value> blankKopl = engine::blankRow(kopl.def());
    // Columns are found by name, so the rows do not depend on the order of the fields in the table
    // definition.
    const auto at = [](const engine::TableDef& def, const char* field) {
        return def.fieldIndex(QString::fromLatin1(field));
    };
    // One transaction spans both tables; committing row by row would make the setup far slower.
    ws.begin();
    for (int i = 1; i <= o.partners; ++i) {
        QList<engine::Value> row = blankPart;
        const QString n = name(r);
        partnerNames << n;
        // Codes run from 1 to the number of partners without gaps or leading zeros. main() draws
        // its existing partner codes from the same range.
        row[at(part.def(), "sif_pp")] = QString::number(i);
        row[at(part.def(), "naz_pp")] = n;
        row[at(part.def(), "nas_pp")] = word(r) + QStringLiteral(" ULICA ") + QString::number(1 + r.below(120));
        row[at(part.def(), "posta_pp")] = engine::Value::integer(1000 + r.below(9000));
        row[at(part.def(), "kraj_pp")] = QString::fromUtf8(Places[r.below(std::size(Places))]);
        part.appendRow(row);
    }
    for (int i = 0; i < o.accounts; ++i) {
        QList<engine::Value> row = blankKopl;
        // Codes go up in steps of four: 100000, 100004, 100008 and so on, to 179996 for 20,000
        // accounts. main() relies on the gaps to make codes that are not there. They stay at six
        // digits up to 225,000 accounts.
        const QString code = QString::number(100000 + i * 4);
        row[at(kopl.def(), "sif_kon")] = code;
        row[at(kopl.def(), "naz_kon")] = word(r) + u' ' + word(r);
        // The first three digits, so 250 neighbouring accounts share one value: 100000 to 100996
        // all get 100.
        row[at(kopl.def(), "sif_skon")] = code.left(3);
        kopl.appendRow(row);
    }
    ws.commit();
}

// Times of one measured action, taken in seconds and kept in milliseconds. With nothing measured,
// the average, median and maximum are 0 instead of a division by zero or a read past the end.
struct Figures {
    QList<double> ms;
    void add(double seconds) { ms << seconds * 1000.0; }
    double average() const { return ms.isEmpty() ? 0 : std::accumulate(ms.begin(), ms.end(), 0.0) / ms.size(); }
    double max() const { return ms.isEmpty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
    // Sorts a copy, so ms keeps the order of measuring. For an even count it takes the upper of
    // the two middle values: with 30 openings that is index 15, the sixteenth smallest.
    double median() const
    {
        if (ms.isEmpty())
            return 0;
        QList<double> s = ms;
        std::sort(s.begin(), s.end());
        return s[s.size() / 2];
    }
    // Strictly above the limit: a time of exactly 20 ms does not count as over 20. The count is
    // returned as a double like the other figures, for Reporter::add.
    double over(double limit) const
    {
        return static_cast<double>(std::count_if(ms.begin(), ms.end(), [limit](double v) { return v > limit; }));
    }
};

// Handles the waiting events, then those posted meanwhile, so that the painting falls before the
// clock is read and inside the figure.
void settle()
{
    QApplication::processEvents();
    QApplication::sendPostedEvents();
}

// A key as the keyboard sends it, then the painting it causes.
void key(QWidget* widget, QChar c)
{
    // The character travels in the event's text, which is what a line edit inserts, so the key
    // code can stay unknown. sendEvent returns only after the widget has handled the event.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
    settle();
}

// The clock covers building the dialog, showing it and painting it; hiding and destroying it come
// after the reading. A new dialog is built each time, so no opening profits from an instance
// already filled.
Figures openDialog(const app::SearchSpec& searchSpec, const QString& sifranti, QWidget* over, int times)
{
    Figures f;
    for (int i = 0; i < times; ++i) {
        Stopwatch clock;
        // The dialog has a parent but is owned by the unique_ptr. It is destroyed at the end of
        // each round, which also takes it off the parent's list of children, so it is not deleted
        // twice.
        auto dialog = std::make_unique<app::SearchDialog>(searchSpec, sifranti, domain::HighestLevel, over);
        dialog->show();
        settle();
        f.add(clock.seconds());
        dialog->hide();
    }
    return f;
}

// Each name typed key by key into a fresh search box, up to its first eight characters.
Figures typeNames(const app::SearchSpec& searchSpec, const QString& sifranti, QWidget* over, const QStringList& names,
                  int count)
{
    app::SearchDialog dialog(searchSpec, sifranti, domain::HighestLevel, over);
    dialog.show();
    settle();
    QLineEdit* box = dialog.grid()->searchBox();
    Random r;
    Figures f;
    for (int i = 0; i < count; ++i) {
        // names must not be empty, and the same name may be drawn more than once.
        const QString n = names[r.below(static_cast<int>(names.size()))];
        // Back to an empty search before each name, outside the clock, so that the way back is not
        // charged to the first keystroke.
        box->clear();
        dialog.grid()->search(QString());
        settle();
        // Shorter names give fewer keystrokes: KOVA gives four, KOVA D.O.O. gives eight, up to
        // KOVA D.O.
        for (QChar c : n.left(8)) {
            Stopwatch clock;
            key(box, c);
            f.add(clock.seconds());
        }
    }
    return f;
}

// Only check() is timed, not putting the text into the box. Whether the code was found is not
// looked at, so this measures speed and does not prove the lookups right.
Figures lookUp(app::LookupField& field, const QStringList& codes)
{
    Figures f;
    for (const QString& code : codes) {
        field.textBox()->setText(code);
        Stopwatch clock;
        field.check();
        f.add(clock.seconds());
    }
    return f;
}

// The offscreen platform says at every window it shows that it cannot pass on size hints.
QtMessageHandler standardHandler = nullptr;

// Drops this one message and passes all others to the handler that was there before, which main()
// keeps in standardHandler.
void quietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.contains(QLatin1String("propagateSizeHints")))
        standardHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform when constructed. A platform already
    // set in the environment is kept, so the bench can also be watched on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    standardHandler = qInstallMessageHandler(quietOffscreen);
    QApplication qapp(argc, argv);
    const Options opt = parse(qapp.arguments());

    // Declared ahead of the workspaces and windows, so it is destroyed after them and the folder
    // is removed once they have let go of the database. With --dir the database stays behind after
    // the run.
    QTemporaryDir temp;
    const QString dir = opt.dir.isEmpty() ? temp.path() : opt.dir;
    QDir().mkpath(dir);
    const QString sifranti = schema::databaseFile(dir, schema::Database::Sifranti);
    // A database left by an earlier run in the same folder would add its rows to this one's; if
    // there is none, remove() just returns false.
    QFile::remove(sifranti);
    schema::createDatabase(schema::Database::Sifranti, sifranti);

    QStringList partnerNames;
    Stopwatch clock;
    {
        // The block ends the generating workspace before the dialogs and lookups attach the file,
        // and its closing counts towards the generating time.
        engine::Workspace ws(QStringLiteral("lookup-bench"));
        ws.attach(sifranti, QStringLiteral("SIFRANTI"));
        generate(ws, opt, partnerNames);
    }
    const double generated = clock.seconds();

    app::Session session;
    session.sifrantiPath = sifranti;
    session.sto_up = 3;
    app::DialogPrompter prompter;
    app::MainWindow main(session, prompter);
    main.resize(1000, 750);
    // Shown and painted before anything is measured, so its first painting does not end up in the
    // first dialog's figure.
    main.show();
    settle();

    Reporter rep(QStringLiteral("lookups"));
    rep.note(QStringLiteral("%1 partners and %2 accounts generated in %3 s")
                 .arg(opt.partners)
                 .arg(opt.accounts)
                 .arg(readable(generated)));

    rep.section(QStringLiteral("Opening a search dialog (shown and painted)"));
    const Figures openPp = openDialog(app::isciPpSpec(), sifranti, &main, opt.opens);
    const Figures openKon = openDialog(app::isciKonSpec(), sifranti, &main, opt.opens);
    rep.add(QStringLiteral("open.isci_pp.median"), QStringLiteral("ISCI_PP, median"), openPp.median(),
            QStringLiteral("ms"));
    // The target is on the slowest opening, so a single slow one is enough for a miss; the median
    // above is there for comparison.
    rep.add(QStringLiteral("open.isci_pp.max"), QStringLiteral("ISCI_PP, slowest"), openPp.max(), QStringLiteral("ms"),
            Target::max(200, QStringLiteral("≤ 200 ms")));
    rep.add(QStringLiteral("open.isci_kon.median"), QStringLiteral("ISCI_KON, median"), openKon.median(),
            QStringLiteral("ms"));
    rep.add(QStringLiteral("open.isci_kon.max"), QStringLiteral("ISCI_KON, slowest"), openKon.max(),
            QStringLiteral("ms"), Target::max(200, QStringLiteral("≤ 200 ms")));

    rep.section(QStringLiteral("Incremental search: one keystroke, the list moved and painted"));
    const Figures typedPp = typeNames(app::isciPpSpec(), sifranti, &main, partnerNames, opt.names);
    rep.add(QStringLiteral("keystroke.isci_pp.average"), QStringLiteral("partner names, average"), typedPp.average(),
            QStringLiteral("ms"));
    rep.add(QStringLiteral("keystroke.isci_pp.max"), QStringLiteral("partner names, slowest"), typedPp.max(),
            QStringLiteral("ms"), Target::max(20, QStringLiteral("≤ 20 ms")));
    // The same 20 ms limit as the slowest keystroke above, but counted, which tells a single
    // outlier from a list that is slow throughout.
    rep.add(QStringLiteral("keystroke.isci_pp.over_20ms"), QStringLiteral("keystrokes over 20 ms"),
            typedPp.over(20), QStringLiteral("steps"), Target::max(0, QStringLiteral("none")));
    rep.note(QStringLiteral("%1 keystrokes into ISCI_PP in name order").arg(typedPp.ms.size()));

    rep.section(QStringLiteral("A code typed into a lookup field and left"));
    engine::Workspace formSpace(QStringLiteral("lookup-form"));
    formSpace.attach(sifranti, QStringLiteral("SIFRANTI"));
    engine::Cursor part(formSpace, QStringLiteral("SIFRANTI"), QStringLiteral("PART"));
    engine::Cursor kopl(formSpace, QStringLiteral("SIFRANTI"), QStringLiteral("KOPL"));
    kopl.setOrder(QStringLiteral("sif_kon"));
    part.setOrder(QStringLiteral("naz_pp")); // a form in another order: the lookup switches and comes back
    // Parent of the two fields and never shown. The fields are locals declared after it, so they
    // are destroyed first and the holder does not try to delete them.
    QWidget holder;
    app::IsciPp partner(main, part, &holder);
    app::IsciKon account(main, kopl, &holder);
    Random r;
    QStringList partnerCodes;
    QStringList accountCodes;
    for (int i = 0; i < opt.lookups; ++i) {
        // Every odd round makes codes that do not exist. Partner codes are plain numbers, so an X
        // in front never matches. For an account, one is added to an existing code: 100020 becomes
        // 100021, which falls between 100020 and 100024.
        const bool missing = i % 2;
        partnerCodes << (missing ? QStringLiteral("X%1").arg(r.below(opt.partners))
                                 : QString::number(1 + r.below(opt.partners)));
        accountCodes << QString::number(100000 + r.below(opt.accounts) * 4 + (missing ? 1 : 0));
    }
    const Figures pp = lookUp(partner, partnerCodes);
    const Figures kon = lookUp(account, accountCodes);
    rep.add(QStringLiteral("lookup.isci_pp.average"), QStringLiteral("isci_pp, average"), pp.average(),
            QStringLiteral("ms"));
    rep.add(QStringLiteral("lookup.isci_pp.max"), QStringLiteral("isci_pp, slowest"), pp.max(), QStringLiteral("ms"),
            Target::max(5, QStringLiteral("≤ 5 ms")));
    rep.add(QStringLiteral("lookup.isci_kon.average"), QStringLiteral("isci_kon, average"), kon.average(),
            QStringLiteral("ms"));
    rep.add(QStringLiteral("lookup.isci_kon.max"), QStringLiteral("isci_kon, slowest"), kon.max(),
            QStringLiteral("ms"), Target::max(5, QStringLiteral("≤ 5 ms")));

    rep.print();
    // A missed target makes the exit code 1, so a script can tell it from a run within its limits.
    return rep.misses() ? 1 : 0;
}
