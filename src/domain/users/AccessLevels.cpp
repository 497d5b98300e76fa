#include "domain/users/AccessLevels.h"

#include <QHash>

namespace gk::domain {

AccessGate menuGate(const QString& bar)
{
    static const QHash<QString, int> levels = {
        // "Izpisi"
        {QStringLiteral("Obresti po računih"), 2},
        {QStringLiteral("Obresti splošne"), 2},
        // "DDV"
        {QStringLiteral("Knjiga prejetih računov"), 2},
        {QStringLiteral("Knjiga izdanih računov"), 2},
        // "Šifranti"
        {QStringLiteral("Kontni plan"), 2},
        {QStringLiteral("Poslovni partnerji"), 2},
        {QStringLiteral("Obresti"), 2},
        {QStringLiteral("Sintetični kontni plan"), 3},
        {QStringLiteral("Stroškovna mesta"), 3},
        {QStringLiteral("Valute"), 3},
        {QStringLiteral("Obdobja"), 3},
        {QStringLiteral("Uporabniki"), 4},
        // "Orodja"
        {QStringLiteral("Zapiranje knjižb"), 2},
        {QStringLiteral("Avtomatsko zapiranje"), 2},
        {QStringLiteral("Preveri knjižbe"), 2},
        {QStringLiteral("Spremeni leto"), 3},
        {QStringLiteral("Prenos poslovnih partnerjev"), 3},
        {QStringLiteral("Prenos kontov"), 3},
        {QStringLiteral("Uvoz podatkov"), 4},
        {QStringLiteral("Prenos v novo obdobje"), 4},
        {QStringLiteral("Poročila"), 4},
        {QStringLiteral("Osnovni podatki"), 5},
        {QStringLiteral("Spremeni strukturo"), 5},
        {QStringLiteral("Spremeni tabelo"), 5},
    };
    return AccessGate{levels.value(bar, 1), false};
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
