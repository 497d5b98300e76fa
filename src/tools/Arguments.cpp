/*
 * Splits the command line into the folder, the command, the remaining plain words and the options.
 * Two fixed sets decide how an option is read: a name in one takes the next word as its value, a
 * name in the other stands alone, and a name in neither is refused. Mistakes in the syntax leave
 * as Refused with code 2, so a command starts with options that are known by name, though their
 * values are still unchecked.
 */
#include "tools/Arguments.h"

#include <QSet>

namespace gk::tools {

namespace {

// Options followed by a value; every other known option is a flag.
const QSet<QString>& valued()
{
    // Built on the first call and shared by later ones. A new option must be entered here or in
    // flags(), or the parser refuses it as unknown.
    static const QSet<QString> options{"uporabnik", "geslo-datoteka", "geslo-streznika-datoteka", "cakaj", "ime", "partner", "datum",
                                        "metoda", "oblika", "izhod", "meja", "tabele", "prenosgk", "naziv",
                                        "prenossa", "leto", "streznik", "vrata", "baza", "uporabnik-baze"};
    return options;
}

const QSet<QString>& flags()
{
    static const QSet<QString> options{"demo", "vse", "zbirno", "splosne", "brez-sifrantov"};
    return options;
}

} // namespace

QString Arguments::required(const QString& option) const
{
    // A missing option and one given with an empty value both come back as an empty string, so
    // both are refused.
    const QString v = options.value(option);
    if (v.isEmpty())
        throw Refused{QStringLiteral("Manjka možnost --%1").arg(option), 2};
    return v;
}

Arguments parseArguments(const QStringList& argv)
{
    Arguments a;
    QStringList plain;
    // Counting starts at 1 because argv[0] is the program itself.
    for (qsizetype i = 1; i < argv.size(); ++i) {
        const QString& word = argv[i];
        if (!word.startsWith(QStringLiteral("--"))) {
            plain << word;
            continue;
        }
        const QString name = word.mid(2);
        if (flags().contains(name)) {
            // The stored text only marks presence; has() is enough to test a flag, and repeating
            // it changes nothing.
            a.options.insert(name, QStringLiteral("1"));
        } else if (valued().contains(name)) {
            // The following word is taken as it stands, even when it begins with two dashes. The
            // index moves past it, so it is not read again as a plain word.
            if (i + 1 >= argv.size())
                throw Refused{QStringLiteral("Možnost --%1 potrebuje vrednost").arg(name), 2};
            // Bounds may be given more than once; they are kept joined by a line break.
            const QString v = argv[++i];
            // Joining applies to every option with a value: --meja a=1:2 --meja b=3:4 is kept as
            // two lines under "meja", and a repeated --ime is joined the same way.
            a.options.insert(name, a.options.contains(name) ? a.options[name] + u'\n' + v : v);
        } else {
            throw Refused{QStringLiteral("Neznana možnost %1").arg(word), 2};
        }
    }
    // Options may stand anywhere between the plain words, so the folder and command are known once
    // all words are read; what is left over becomes the command's own words.
    if (plain.size() < 2)
        throw Refused{usageText(), 2};
    a.folder = plain.takeFirst();
    a.command = plain.takeFirst();
    a.words = plain;
    return a;
}

QString usageText()
{
    // This text is kept by hand and not built from the option sets, so a change to either set
    // needs one here too.
    return QStringLiteral(
        "Uporaba: gk-orodja MAPA UKAZ [možnosti] --uporabnik ŠIFRA [--geslo-datoteka DATOTEKA]\n"
        "Geslo se prebere iz datoteke ali, brez nje, iz prve vrstice standardnega vhoda.\n"
        "Namestitev na strežniku baz (datoteka streznik.ini v MAPI): geslo strežnika iz datoteke\n"
        "--geslo-streznika-datoteka ali iz spremenljivke okolja PGPASSWORD.\n"
        "Ukazi:\n"
        "  namesti [--demo] [--ime PODJETJE] [--naziv NAZIV_UPORABNIKA]   nova namestitev v MAPI,\n"
        "                                     uporabnik je njen administrator\n"
        "  knjizi DATOTEKA.csv                knjiženje nalogov iz datoteke CSV\n"
        "  sumiraj                            sumiranje prometa\n"
        "  preveri                            preverjanje knjižb\n"
        "  prenos-leta                        prenos v novo obdobje (z varnostno kopijo)\n"
        "  reindeksiraj                       pakiranje in reindeksiranje (z varnostno kopijo)\n"
        "  shrani CILJNA_MAPA [--tabele Obdo,Part,...]   shranjevanje tabel (vse, če ni --tabele)\n"
        "  restavriraj IZVORNA_MAPA [--tabele ...]     restavriranje tabel (z varnostno kopijo)\n"
        "  uvozi [--prenosgk DATOTEKA] [--prenossa DATOTEKA]   uvoz podatkov iz datotek prenosa\n"
        "  obresti --datum D [--partner P] [--vse] [--splosne] [--metoda navadni|relativna|konformna]\n"
        "  porocilo IME --izhod DATOTEKA [--oblika pdf|csv|xlsx|besedilo] [--zbirno] [--meja polje=od:do]\n"
        "  prenos-na-streznik --streznik GOSTITELJ [--vrata 5432] --baza BAZA --uporabnik-baze IME\n"
        "                     [--leto MAPA] [--brez-sifrantov]   poslovno leto s šifranti in nastavitvami\n"
        "                                     na strežnik baz, s preverjanjem (--brez-sifrantov: le leto)\n"
        "  prenos-s-streznika (iste možnosti)  poslovno leto s šifranti in nastavitvami s strežnika v mape\n"
        "                                     (geslo strežnika iz PGPASSWORD ali vneseno v terminalu)\n"
        "Splošno: --cakaj SEKUNDE   koliko časa čakati na zaklenjeno tabelo (privzeto 10)\n");
}

} // namespace gk::tools
