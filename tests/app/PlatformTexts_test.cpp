/*
 * Checks that Qt's own dialog buttons and the line edit's context menu appear in Slovenian.
 */
#include "UserInput.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

// The platform's stock buttons and menus speak Slovenian, as the program's own texts do.
class PlatformTextsTest : public QObject {
    Q_OBJECT
private slots:
    void stockButtonsAreSlovenianWithTheirAccessKeys()
    {
        QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel
                             | QDialogButtonBox::Save);
        // Yes and No are compared with their access keys; for the other two the ampersand is
        // removed and just the word counts.
        QCOMPARE(box.button(QDialogButtonBox::Yes)->text(), QString("&Da"));
        QCOMPARE(box.button(QDialogButtonBox::No)->text(), QString("&Ne"));
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text().remove(u'&'), QString("Prekliči"));
        QCOMPARE(box.button(QDialogButtonBox::Save)->text().remove(u'&'), QString("Shrani"));
    }

    void aTextFieldsContextMenuIsSlovenian()
    {
        QLineEdit edit;
        // The caller owns the menu that Qt creates here.
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        // Qt may append the shortcut after a tab, so "&Copy\tCtrl+C" would be reduced to "Copy".
        for (QAction* a : menu->actions())
            texts << a->text().remove(u'&').section(u'\t', 0, 0);
        QVERIFY2(texts.contains("Skopiraj") && texts.contains("Prilepi"), qPrintable(texts.join(", ")));
    }
};

GK_FORM_TEST_MAIN(PlatformTextsTest)
#include "PlatformTexts_test.moc"
