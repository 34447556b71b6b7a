// "Strumenti > Impostazioni" as a new user meets it: the currency and the backup period changed,
// confirmed, and seen again on the next opening; the language taken up by the windows opened next.
#include "AppFixture.h"

#include "app/SettingsMenu.h"
#include "config/Startup.h"
#include "config/TConfigurazione.h"
#include "lang/Language.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace contivo;
using namespace contivo::testing;

namespace {

class SettingsMenuTest : public AppFixture {
protected:
    // Scans only the top-level items of the settings tree and compares the first column's text
    // exactly, so the caption must be the one shown in the current language. With no tree or no
    // match it records a non-fatal failure and returns null, so the test carries on.
    static QTreeWidgetItem* node(QDialog& window, const QString& caption)
    {
        auto* tree = window.findChild<QTreeWidget*>("AlberoImpostazioni");
        for (int i = 0; tree && i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == caption)
                return tree->topLevelItem(i);
        ADD_FAILURE() << "no page " << caption.toStdString();
        return nullptr;
    }
    // Pages are switched the way a user does it, by making the captioned tree item current.
    static void openPage(QDialog& window, const QString& caption)
    {
        window.findChild<QTreeWidget*>("AlberoImpostazioni")->setCurrentItem(node(window, caption));
    }
    // Editors are found by the object name "Edit_" followed by the settings key, which is the same
    // key later read back through GetSettings. T defaults to QLineEdit; a combo box needs
    // editor<QComboBox>. A missing widget is a non-fatal failure, and null is returned.
    template <class T = QLineEdit> static T* editor(QDialog& window, const QString& key)
    {
        T* widget = window.findChild<T*>("Edit_" + key);
        EXPECT_NE(widget, nullptr) << key.toStdString();
        return widget;
    }
    // Sends a real left mouse click, so the button's own click handling runs as it would for a
    // user.
    static void click(QDialog& window, const char* name)
    {
        QTest::mouseClick(window.findChild<QPushButton*>(name), Qt::LeftButton);
    }
};

}

TEST_F(SettingsMenuTest, ChangeTheCurrencyAndTheBackupPeriodConfirmAndSeeThemAgain)
{
    createWindow();
    InstallSettingsCommand(*m_main);
    auto* item = m_main->findChild<QAction*>("PopImpostazioni");
    // The item must already be enabled once the command is installed; nothing else is needed
    // first.
    ASSERT_TRUE(item->isEnabled());

    // The handler is registered before the item is triggered, because the dialog is modal. Its
    // checks run while the dialog is open, and the settings are read only after trigger() returns.
    m_modal->expect([](QDialog& window) {
        EXPECT_EQ(window.objectName(), "FormImpostazioni");
        EXPECT_EQ(window.windowTitle(), "Impostazioni");
        // opened at the backup page
        auto* tree = window.findChild<QTreeWidget*>("AlberoImpostazioni");
        EXPECT_EQ(tree->currentItem()->text(0), "Backup");
        // The backup field is changed before switching pages, so Confirm must keep the edits made
        // on a page that is no longer shown.
        editor(window, "BackupAutomatico")->setText("7");
        openPage(window, "Opzioni internazionali");
        // A new user starts from the euro sign followed by a dot.
        EXPECT_EQ(editor(window, "Valuta")->text(), QString::fromUtf8("\u20AC."));
        editor(window, "Valuta")->setText("CHF");
        click(window, "BtnConferma");
    });
    item->trigger();
    // Both values come back from different sections: the currency as the string "CHF", and the
    // period, typed as the text "7", as the integer 7.
    EXPECT_EQ(GetSettings().ReadString("OpzioniInternazionali", "Valuta", ""), "CHF");
    EXPECT_EQ(GetSettings().ReadInteger("Backup", "BackupAutomatico", 0), 7);

    m_modal->expect([](QDialog& window) {
        // On the second opening the editors are filled from the stored settings: 7 and CHF, not
        // the defaults.
        EXPECT_EQ(editor(window, "BackupAutomatico")->text(), "7");
        openPage(window, "Opzioni internazionali");
        EXPECT_EQ(editor(window, "Valuta")->text(), "CHF");
        editor(window, "Valuta")->setText("USD");
        // USD is typed and then cancelled, so the stored currency must still be CHF afterwards.
        click(window, "BtnAnnulla");
    });
    item->trigger();
    EXPECT_EQ(GetSettings().ReadString("OpzioniInternazionali", "Valuta", ""), "CHF");
}

TEST_F(SettingsMenuTest, AConfirmedLanguageIsUsedByTheWindowsOpenedNext)
{
    createWindow();
    InstallSettingsCommand(*m_main);
    // The language test depends on starting from Italiano.
    ASSERT_EQ(m_main->language(), "Italiano");
    m_modal->expect([](QDialog& window) {
        openPage(window, "Interfaccia");
        auto* lingua = editor<QComboBox>(window, "Lingua");
        EXPECT_EQ(lingua->currentText(), "Italiano");
        // English is chosen by its text rather than by a fixed index, so the order of the entries
        // in the combo does not matter.
        lingua->setCurrentIndex(lingua->findText("English"));
        click(window, "BtnConferma");
    });
    m_main->findChild<QAction*>("PopImpostazioni")->trigger();
    // Confirm does three things: it stores the language, switches the main window, and changes the
    // process-wide CurrentLanguage.
    EXPECT_EQ(GetSettings().ReadString("Interfaccia", "Lingua", ""), "English");
    EXPECT_EQ(m_main->language(), "English");
    EXPECT_EQ(CurrentLanguage(), "English");

    // the next opening speaks English
    m_modal->expect([](QDialog& window) {
        // The title, the button caption and a tree caption are all checked in English, so the
        // whole dialog is translated, not only its title.
        EXPECT_EQ(window.windowTitle(), "Settings");
        EXPECT_EQ(window.findChild<QPushButton*>("BtnConferma")->text(), "Confirm");
        EXPECT_NE(node(window, "International options"), nullptr);
        click(window, "BtnAnnulla");
    });
    m_main->findChild<QAction*>("PopImpostazioni")->trigger();
    TranslateForm(nullptr, "Italiano"); // as the other tests expect it
}
