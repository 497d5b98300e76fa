/*
 * Takes an article code through a fixed order of checks: as an EAN-13 number, as a code in the
 * table, then as the label of an article sold by weight. A refused EAN-13 code ends it before the
 * cursor is touched. The stock warning comes last because it reads the row the lookup left
 * current.
 */
#include "app/framework/Prompter.h"
#include "app/lookups/LookupField.h"
#include "app/shell/MainWindow.h"
#include "domain/codelists/ArticleStock.h"
#include "domain/codelists/Ean13.h"

#include <QApplication>
#include <QLineEdit>

namespace gk::app {

IsciAr::IsciAr(MainWindow& main, engine::Cursor& arti, QWidget* parent)
    : LookupField(isciArSpec(), 13, main, arti, parent)
{
    setObjectName(QStringLiteral("isci_ar"));
}

QString IsciAr::statusText() const
{
    return textBox()->statusTip();
}

bool IsciAr::lookUp(const QString& text)
{
    // Cleared before the check, so that a refused code does not keep the previous article's
    // warning.
    textBox()->setStatusTip(QString());
    if (const auto refusal = domain::checkEan13(text)) {
        mainWindow().prompter().message(QStringLiteral("Napaka"), refusal->text, Icon::Stop);
        return false;
    }
    const bool accepted = lookUpArticle(text);
    warnOfMinimumStock();
    return accepted;
}

bool IsciAr::lookUpArticle(const QString& text)
{
    // With adding on, a code that is not found goes to `valid` here and never reaches the weight
    // label attempt.
    if (seekCode(text) || dodaj()) {
        const bool accepted = runValid();
        setButtonTabStop(!accepted);
        return accepted;
    }
    // A label code of an article sold by weight begins with the article's code.
    const QString code = domain::weightArticleCode(text);
    // The flag is read only after the seek has found a row, and the label code is replaced only
    // once `valid` accepts.
    if (seekCode(code) && table().flag(QStringLiteral("vnos_teze")) && runValid()) {
        setText(code);
        setButtonTabStop(false);
        return true;
    }
    // The code is no article: none is current, and no other article's stock is announced.
    if (table().hasRow() && table().last())
        table().next();
    setButtonTabStop(true);
    return true;
}

void IsciAr::warnOfMinimumStock()
{
    const engine::Cursor& arti = table();
    if (!arti.hasRow()
        || !domain::belowMinimumStock(arti.number(QStringLiteral("sta_ar")), arti.number(QStringLiteral("min_ar"))))
        return;
    QApplication::beep();
    textBox()->setStatusTip(
        domain::minimumStockWarning(arti.text(QStringLiteral("sif_ar")), arti.text(QStringLiteral("naz_ar"))));
}

} // namespace gk::app
