#include <QGuiApplication>
#include <QLocale>
#include <gtest/gtest.h>

// Rendering and PDF output need a GUI application (fonts); tests run without a display.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Reports read as on a Slovenian system: 1.234,56 and 31.03.2024.
    QLocale::setDefault(QLocale(QLocale::Slovenian, QLocale::Slovenia));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
