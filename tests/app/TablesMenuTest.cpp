// "Tabelle › Tipologie movimenti" as a new user meets it: three types with colours created in the
// types window, then a ledger that lists them and stores a movement of one of them.
#include "AppFixture.h"

#include "app/TablesMenu.h"
#include "ledger/AmountEdit.h"
#include "ledger/LedgerDrawing.h"
#include "ledger/TFormDettagliCategoria.h"
#include "tables/TFormTblTipologie.h"

#include <QAction>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace contivo;
using namespace contivo::testing;

namespace {

class TablesMenuTest : public AppFixture {
protected:
    // A 2024 year folder with an empty Casa.IN/Casa.OUT pair gives select("Casa") a category whose
    // ledger can be opened and written.
    void SetUp() override
    {
        AppFixture::SetUp();
        QDir().mkpath(yearFolder(2024));
        writeMovements(yearFolder(2024) + "Casa.IN", {});
        writeMovements(yearFolder(2024) + "Casa.OUT", {});
    }
};

TEST_F(TablesMenuTest, TypesCreatedInTheWindowColourTheLedger)
{
    createWindow();
    QAction* item = m_main->findChild<QAction*>(QStringLiteral("PopTipologie"));
    ASSERT_NE(item, nullptr);
    // The types item exists in the window but stays disabled until InstallTableCommands is given
    // the main window and m_dc.
    EXPECT_FALSE(item->isEnabled());
    InstallTableCommands(*m_main, *m_dc);
    EXPECT_TRUE(item->isEnabled());

    // The third name is longer than 16 characters; the ledger part below checks how it is stored
    // and looked up.
    const struct {
        const char* name;
        QColor colour;
    } types[] = { { "Spesa", QColor(200, 30, 30) }, { "Stipendio", QColor(20, 140, 40) },
        { "Manutenzione straordinaria auto", QColor(40, 60, 200) } };
    m_modal->expect([&](QDialog& dialog) {
        ASSERT_NE(qobject_cast<TFormTblTipologie*>(&dialog), nullptr);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Elenco tipologie movimenti"));
        // For each type, the colour answer is queued before BtnColore is clicked, so the colour
        // dialog returns it without being shown; BtnAggiungi then adds the name with that colour.
        for (const auto& t : types) {
            dialog.findChild<QLineEdit*>(QStringLiteral("EditS_Tipologia"))
                ->setText(QString::fromUtf8(t.name));
            m_dialogs->answerColor(t.colour);
            dialog.findChild<QToolButton*>(QStringLiteral("BtnColore"))->click();
            dialog.findChild<QPushButton*>(QStringLiteral("BtnAggiungi"))->click();
        }
    });
    item->trigger();
    // Only the types window may have been opened, and closing it must leave Tipologie.DAT under
    // the user's Tabelle folder.
    EXPECT_EQ(m_modal->ran(), QStringList { "FormTblTipologie" });
    ASSERT_TRUE(QFile::exists(userFolder() + "Tabelle/Tipologie.DAT"));

    select("Casa");
    // This handler runs when click("PopVisualizza") opens the ledger for Casa further down.
    m_modal->expect([&](QDialog& dialog) {
        auto* ledger = qobject_cast<ledger::TFormDettagliCategoria*>(&dialog);
        ASSERT_NE(ledger, nullptr);
        // The ledger reads the three types just created, with their colours.
        ASSERT_EQ(ledger->typeList().count(), 3);
        EXPECT_EQ(ledger->typeList().colourOf("Stipendio"), QColor(20, 140, 40));
        auto* type = dialog.findChild<ledger::TypeCombo*>(QStringLiteral("EditS_TipologiaUscita"));
        // Index 2 is the third type, the long name, as the check after the click shows.
        type->setCurrentIndex(2);
        dialog.findChild<QDateEdit*>(QStringLiteral("EditS_DataUscita"))->setDate(QDate(2024, 6, 3));
        dialog.findChild<ledger::AmountEdit*>(QStringLiteral("EditS_MovimentoUscita"))->setText("120,00");
        dialog.findChild<QPlainTextEdit*>(QStringLiteral("EditS_CommentoUscita"))->setPlainText("tagliando");
        dialog.findChild<QPushButton*>(QStringLiteral("BtnAggiungiUscita"))->click();
        // The stored movement keeps 16 characters and still finds its type and colour.
        EXPECT_EQ(type->typeName(), QStringLiteral("Manutenzione straordinaria auto"));
        EXPECT_EQ(ledger->typeList().colourOf("Manutenzione str"), QColor(40, 60, 200));
    });
    click("PopVisualizza");
    // The ledger is closed by now. Casa.OUT holds one row: its type is cut to its first 16
    // characters, and the amount typed as "120,00" with a decimal comma reads back as 120.
    const std::vector<Row> rows = readMovements(yearFolder(2024) + "Casa.OUT");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].tipologia, QStringLiteral("Manutenzione str"));
    EXPECT_EQ(rows[0].movimento, 120.0);
}

}
