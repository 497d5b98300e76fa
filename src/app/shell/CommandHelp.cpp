/*
 * Recognises a request for help and builds the Slovene help text as a list of lines. Nothing is
 * printed here: CommandInterpreter::run() asks isHelpRequest() first, then writes the lines of
 * commandHelp() one by one.
 */
#include "app/shell/CommandHelp.h"

#include "app/shell/CommandInterpreter.h"

namespace gk::app {

bool isHelpRequest(const QString& line)
{
    // The whole trimmed line has to match, in either case: " POMOČ " is a request for help, while
    // "help me" is not and goes on to be run as SQL.
    const QString word = line.trimmed().toLower();
    return word == QLatin1String("help") || word == QStringLiteral("pomoč") || word == QLatin1String("?");
}

// The aliases are taken by value because they are sorted in place; the forms are listed in the
// order given.
QStringList commandHelp(QStringList aliases, const QStringList& forms)
{
    aliases.sort();
    const QString databases = aliases.isEmpty() ? QStringLiteral("(nobena baza ni odprta)")
                                                : aliases.join(QStringLiteral(", "));
    // The row limit comes from CommandInterpreter::PrintedRows, so the text follows the constant.
    // The sample with '12%' stands in a line without arg(), which keeps its percent sign out of
    // placeholder handling.
    QStringList lines{
        QStringLiteral("Ukazna vrstica sprejme:"),
        QStringLiteral("  SQL (SELECT, INSERT, UPDATE, DELETE ...) nad odprtimi bazami: %1").arg(databases),
        QStringLiteral("    Tabelo naslovite z imenom baze, npr. SELECT sif_kon, naz_kon FROM SIFRANTI.KOPL "
                       "WHERE sif_kon LIKE '12%'"),
        QStringLiteral("    Več stavkov v eni vrstici ločite s podpičjem."),
        QStringLiteral("    Izpiše se največ %1 vrstic, ostale se le preštejejo.")
            .arg(CommandInterpreter::PrintedRows),
        QStringLiteral("    Vrednosti so izpisane, kot so shranjene: zneski v stotinah (123456 je 1.234,56), "
                       "datumi kot 2026-04-14."),
        QStringLiteral("    Kar stavek spremeni, je spremenjeno takoj, mimo odprtih oken."),
        QStringLiteral("  Ukazi za transakcije (BEGIN, COMMIT, END, ROLLBACK, SAVEPOINT, RELEASE) niso dovoljeni: "
                       "vsak stavek je svoja transakcija."),
        QStringLiteral("  DO FORM ime  odpre formo: %1").arg(forms.join(QStringLiteral(", "))),
        QStringLiteral("  HELP, POMOČ ali ?  ta pomoč."),
        QStringLiteral("  QUIT in EXIT se ne izvedeta."),
        QStringLiteral("Tipke: Enter izvede vrstico; puščica gor in dol prikličeta prejšnjo in naslednjo vrstico "
                       "iz zgodovine."),
        QStringLiteral("Napaka se pokaže v oknu \"Napaka v ukazni vrstici\"; naslednjo vrstico lahko vpišete takoj."),
        QStringLiteral("Okno zaprete z gumbom za zapiranje okna ali z Esc (\"Zapri okno\", kadar sta odprti vsaj dve "
                       "okni); zgodovina se ob zaprtju pozabi."),
    };
    return lines;
}

} // namespace gk::app
