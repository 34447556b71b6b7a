// The ledger and the movement types: long type names still find their colour, and types changed
// while a ledger is open reach its type fields at once.
#include "LedgerFixture.h"

#include "ledger/LedgerDrawing.h"
#include "ledger/TFormDettagliCategoria.h"
#include "support/TestSeams.h"
#include "tables/TFormTblTipologie.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace contivo;
using namespace contivo::ledger;
using namespace contivo::ledger::testing;
using contivo::testing::ScriptedDialogProvider;

namespace {

// A movement's type name is matched either whole or as a 16-character cut to the first type that
// starts with it. Shorter names and names in another case find nothing.
TEST(ElencoTipologieTest, AMovementsCutTypeNameFindsItsType)
{
    ElencoTipologie list;
    list.append(QStringLiteral("Manutenzione straordinaria auto"), 0x0000FF);
    list.append(QStringLiteral("Manutenzione straordinaria casa"), 0x00FF00);
    list.append(QStringLiteral("Cibo"), std::nullopt);
    struct Case {
        const char* movementType;
        int index;
    };
    const Case cases[] = {
        { "Manutenzione str", 0 }, // 16 characters: the first type whose name starts so
        { "Manutenzione straordinaria casa", 1 }, // the whole name
        { "Cibo", 2 },
        { "Manutenzione", -1 }, // shorter than 16: no cut name is that short
        { "cibo", -1 },
        { "", -1 },
    };
    for (const Case& k : cases)
        EXPECT_EQ(list.indexOf(QString::fromUtf8(k.movementType)), k.index) << k.movementType;
    // The stored integer keeps red in its lowest byte, so 0x0000FF reads back as QColor(255, 0,
    // 0).
    EXPECT_EQ(list.colourOf(QStringLiteral("Manutenzione str")), QColor(255, 0, 0));
    // A type appended without a colour yields an empty optional here.
    EXPECT_FALSE(list.colourOf(QStringLiteral("Cibo")).has_value());
}

class LedgerTypesTest : public LedgerFixture {
protected:
    void SetUp() override
    {
        LedgerFixture::SetUp();
        ASSERT_TRUE(m_app.isValid());
        setApplicationFolderForTests(m_app.path());
    }
    void TearDown() override
    {
        // The window is destroyed while the test application folder is still set.
        ledgerWindow.reset();
        setApplicationFolderForTests(QString());
        LedgerFixture::TearDown();
    }
    // Appends a row to Tipologie and writes Colore only when a colour is given.
    void addType(const QString& name, std::optional<int> colour)
    {
        dc->Tipologie.Append();
        dc->Tipologie.FieldByName(QStringLiteral("Tipologia")).SetAsString(name);
        if (colour)
            dc->Tipologie.FieldByName(QStringLiteral("Colore")).SetAsInteger(*colour);
        dc->Tipologie.Post();
    }
    void openLedger()
    {
        ledgerWindow = std::make_unique<TFormDettagliCategoria>(nullptr, dc.get());
        ledgerWindow->setAnno(2024);
        ledgerWindow->setNomeCategoria(QStringLiteral("Casa"));
        ledgerWindow->resize(900, 600);
        ledgerWindow->show();
        QCoreApplication::processEvents();
    }
    TypeCombo* typeField(const char* side)
    {
        // side is "Entrata" or "Uscita", appended to the field's object name.
        return ledgerWindow->findChild<TypeCombo*>(QStringLiteral("EditS_Tipologia") + QLatin1String(side));
    }
    QTemporaryDir m_app;
    std::unique_ptr<TFormDettagliCategoria> ledgerWindow;
};

TEST_F(LedgerTypesTest, ALongTypeNameShowsItsColourOnTheMovement)
{
    const QString longName = QStringLiteral("Manutenzione straordinaria auto");
    addType(longName, 0x0000FF);
    addType(QStringLiteral("Senza colore"), std::nullopt);
    scriviLato(2024, QStringLiteral("Casa"), QStringLiteral("OUT"),
        { { QDate(2024, 1, 5), 80, QStringLiteral("tagliando"), longName.left(16), {} } });
    scriviLato(2024, QStringLiteral("Casa"), QStringLiteral("IN"), {});
    openLedger();
    EXPECT_EQ(typeField("Uscita")->currentIndex(), 0);
    EXPECT_EQ(typeField("Uscita")->typeName(), longName);
    EXPECT_EQ(ledgerWindow->typeList().colourOf(longName.left(16)), QColor(255, 0, 0));
    // A type without a colour counts as colour 0.
    EXPECT_EQ(ledgerWindow->typeList().colourOf(QStringLiteral("Senza colore")), QColor(0, 0, 0));
}

TEST_F(LedgerTypesTest, TypesChangedInTheTypesWindowReachAnOpenLedger)
{
    addType(QStringLiteral("Casa"), 0x0000FF);
    scriviLato(2024, QStringLiteral("Casa"), QStringLiteral("OUT"),
        { { QDate(2024, 1, 5), 80, QStringLiteral("bolletta"), QStringLiteral("Casa"), {} } });
    scriviLato(2024, QStringLiteral("Casa"), QStringLiteral("IN"), {});
    openLedger();
    // Only "Casa" exists before the types window is opened.
    ASSERT_EQ(ledgerWindow->typeList().count(), 1);

    ScriptedDialogProvider dialogs;
    {
        TFormTblTipologie types(nullptr, dc.get());
        types.show();
        QCoreApplication::processEvents();
        auto* name = types.findChild<QLineEdit*>(QStringLiteral("EditS_Tipologia"));
        // A new type with a colour.
        name->setText(QStringLiteral("Svago"));
        // The scripted colour dialog answers the next click on BtnColore.
        dialogs.answerColor(QColor(0, 128, 0));
        types.findChild<QAbstractButton*>(QStringLiteral("BtnColore"))->click();
        types.findChild<QPushButton*>(QStringLiteral("BtnAggiungi"))->click();
        // "Casa" gets another colour.
        dc->Tipologie.First();
        // Loads the row under the cursor, "Casa", into the form, so BtnAggiorna updates that row.
        types.ShowCurrentRow();
        dialogs.answerColor(QColor(200, 0, 200));
        types.findChild<QAbstractButton*>(QStringLiteral("BtnColore"))->click();
        types.findChild<QPushButton*>(QStringLiteral("BtnAggiorna"))->click();
    }
    // Pending events are delivered, so the change reaches the open ledger.
    QCoreApplication::processEvents();
    const ElencoTipologie& list = ledgerWindow->typeList();
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.at(1).name, QStringLiteral("Svago"));
    EXPECT_EQ(list.colourOf(QStringLiteral("Svago")), QColor(0, 128, 0));
    EXPECT_EQ(list.colourOf(QStringLiteral("Casa")), QColor(200, 0, 200));
    // The income field lists both types, even though no income movement uses them.
    EXPECT_EQ(typeField("Entrata")->count(), 2);
    EXPECT_EQ(typeField("Uscita")->typeName(), QStringLiteral("Casa")) << "the field keeps its type";

    // The next ledger opened lists them too.
    ledgerWindow.reset();
    openLedger();
    EXPECT_EQ(ledgerWindow->typeList().count(), 2);
}

}
