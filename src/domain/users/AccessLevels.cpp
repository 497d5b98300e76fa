/*
 * Decides which level a menu bar, form or button asks for. Menu and form lookups search one table,
 * by bar text or by form name, and return the level of the first match; a name that is not found
 * gets the default gate of level 0. The delete button and the command window have fixed gates
 * outside the table.
 */
#include "domain/users/AccessLevels.h"

#include <QList>

namespace gk::domain {

namespace {

// The menu's gated bars, and the form each opens where it opens one: the menu and every other
// way into those forms (the search dialogs' add buttons) read the same line.
struct GatedBar {
    const char* bar;
    // Null when the bar has no form to look up; such a bar is gated through menuGate alone.
    const char* form;
    int level;
};

const QList<GatedBar>& gatedBars()
{
    static const QList<GatedBar> bars = {
        // "Izpisi"
        {"Obresti po računih", "OBRE", 2},
        {"Obresti splošne", "OBREVNOS", 2},
        {"Revizijska sled", "REVIZIJA", 4},
        // "DDV"
        {"Knjiga prejetih računov", "KNJIGAPR", 2},
        {"Knjiga izdanih računov", "KNJIGAIR", 2},
        // "Šifranti"
        {"Kontni plan", "SIKOPL", 2},
        {"Poslovni partnerji", "SIPART", 2},
        {"Obresti", "SIOBRE", 2},
        {"Sintetični kontni plan", "SISIKOPL", 3},
        {"Stroškovna mesta", "SISTM", 3},
        {"Valute", "SIVALU", 3},
        {"Obdobja", "SIOBDO", 3},
        {"Uporabniki", "SIUPOR", 4},
        // "Orodja"
        {"Zapiranje knjižb", "ZAPIRANJE", 2},
        {"Avtomatsko zapiranje", "ZAPIRANJE_AVT", 2},
        {"Preveri knjižbe", "ORPREVERI", 2},
        {"Spremeni leto", nullptr, 3},
        {"Prenos poslovnih partnerjev", "PROMSAZA", 3},
        {"Prenos kontov", "ORPRENOS_KONTO", 3},
        {"Uvoz podatkov", "ORUVOZ", 4},
        {"Prenos v novo obdobje", "ORSALD", 4},
        {"Poročila", nullptr, 4},
        {"Osnovni podatki", "PODA", 5},
        {"Spremeni strukturo", nullptr, 5},
        {"Spremeni tabelo", nullptr, 5},
    };
    return bars;
}

} // namespace

AccessGate menuGate(const QString& bar)
{
    // The text must match exactly, including case and blanks: a label reworded in the menu but not
    // in the table would fall through to the open gate.
    for (const GatedBar& g : gatedBars())
        if (bar == QString::fromUtf8(g.bar))
            return AccessGate{g.level, false};
    return AccessGate{};
}

AccessGate formGate(const QString& form)
{
    // The null test comes first because QLatin1String would otherwise compare an absent name.
    // Blanks and case are ignored, so " sikopl " still finds level 2.
    for (const GatedBar& g : gatedBars())
        if (g.form && form.trimmed().compare(QLatin1String(g.form), Qt::CaseInsensitive) == 0)
            return AccessGate{g.level, false};
    return AccessGate{};
}

AccessGate deleteButtonGate()
{
    return AccessGate{3, true};
}

AccessGate commandWindowGate()
{
    return AccessGate{5, false};
}

} // namespace gk::domain
