#include "app/shell/PlatformTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace gk::app {

namespace {

// Debian ships Slovenian only as the older whole "qt" catalogue, which has the stock buttons
// under the dialog button box's name; Qt 6 asks for them under the platform theme's.
class PlatformTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        QString text = QTranslator::translate(context, sourceText, disambiguation, n);
        if (text.isEmpty() && qstrcmp(context, "QPlatformTheme") == 0)
            text = QTranslator::translate("QDialogButtonBox", sourceText, disambiguation, n);
        return text;
    }
};

} // namespace

bool loadSlovenianPlatformTexts(QCoreApplication& app)
{
    auto* translator = new PlatformTranslator(&app);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* catalogue : {"qtbase", "qt"}) {
        if (translator->load(QLocale(QLocale::Slovenian, QLocale::Slovenia), QString::fromLatin1(catalogue),
                             QStringLiteral("_"), folder)) {
            app.installTranslator(translator);
            return true;
        }
    }
    delete translator;
    return false;
}

} // namespace gk::app
