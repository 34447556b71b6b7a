// "Strumenti > Annulla ultima importazione" as a user meets it: the last import named, the files
// put back, the list rebuilt; the warning when the category was changed after the import; the item
// disabled with nothing to undo.
#include "AppFixture.h"

#include "app/UndoImportMenu.h"
#include "base/AtomicFile.h"
#include "import/ImportUndo.h"
#include "ledger/AmountEdit.h"
#include "ledger/TFormDettagliCategoria.h"
#include "support/MessageBoxes.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>

using namespace contivo;
using namespace contivo::testing;

namespace {

// Every undo question ends with this closing question after a blank line; the expected texts
// append it to the import's description.
const QString kAsk = "\n\nAnnullare l'importazione e riportare i file com'erano prima?";

class UndoImportTest : public AppFixture {
protected:
    // The window must exist before the undo command is installed on it; item() looks the action up
    // by name afterwards.
    void start()
    {
        createWindow();
        InstallUndoImportCommand(*m_main);
    }
    QAction* item() const { return m_main->findChild<QAction*>(QStringLiteral("PopAnnullaImportazione")); }
    /// Drops a file and runs the round; into the category on screen the import asks first (Yes).
    void drop(const QString& name, const QByteArray& rows, bool asks = false)
    {
        // Each dropped file starts with the four-field header, and all lines end in CRLF. The Yes
        // answer must be queued before the round, because the question is shown while the round
        // runs.
        writeText(exchange() + name, "Data;Tipologia;Commento;Importo\r\n" + rows);
        if (asks)
            m_dialogs->answerMessage(IDYES);
        runWatchedRound();
    }
    /// Chooses the menu item, answering its question; returns the question.
    DialogCall undo(int answer)
    {
        const qsizetype seen = m_dialogs->calls().size();
        m_dialogs->answerMessage(answer);
        click(QStringLiteral("PopAnnullaImportazione"));
        EXPECT_EQ(m_dialogs->calls().size(), seen + 1);
        return m_dialogs->calls().value(seen);
    }
    // Hidden entries are included, so an empty list means nothing at all is left of the undo
    // record under Temp/Annulla.
    QStringList storeEntries() const
    {
        return QDir(userFolder() + QStringLiteral("Temp/Annulla"))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    // Two March 2024 bank rows with decimal commas. m_bank is how they read back: 12.5 and 2, with
    // the month, 3, as the fifth value.
    const QByteArray m_bankRows = "05/03/2024;Cibo;spesa;12,50\r\n06/03/2024;Cibo;pane;2\r\n";
    // A January rent row that exists before any import; each test compares against it to see what
    // an undo restores.
    const std::vector<Row> m_earlier { { QDate(2024, 1, 10), "Casa", "affitto", 500, 1 } };
    const std::vector<Row> m_bank { { QDate(2024, 3, 5), "Cibo", "spesa", 12.5, 3 },
        { QDate(2024, 3, 6), "Cibo", "pane", 2, 3 } };
};

}

TEST_F(UndoImportTest, AWatchedImportOfANewCategoryIsUndoneWithBothFilesAndTheListRebuilt)
{
    writeMovements(yearFolder(2024) + "Casa.OUT", m_earlier);
    writeMovements(yearFolder(2024) + "Casa.IN", {});
    start();
    ASSERT_NE(item(), nullptr);
    // Nothing has been recorded yet, so the item starts disabled.
    EXPECT_FALSE(item()->isEnabled());

    // Nuova is not the category on screen, so this import asks nothing, and the list gains the new
    // category.
    drop("Movimenti_Nuova_2024_ENTRATE.csv", m_bankRows);
    ASSERT_EQ(listed(), (QStringList { "Casa", "Nuova" }));
    EXPECT_TRUE(item()->isEnabled()) << "the round of the watched folder refreshes the item";

    const DialogCall question = undo(IDYES);
    EXPECT_EQ(question.title, confirmTitle());
    // The question puts together the time of the import, the dropped file's name, the row count,
    // and the category, year and side that were written.
    EXPECT_EQ(question.text,
        "Importazione del 15/06/2024 10:00 di Movimenti_Nuova_2024_ENTRATE.csv: 2 movimenti in Nuova 2024 "
        "Entrate"
            + kAsk);
    EXPECT_EQ(question.flags, MB_ICONQUESTION | MB_YESNO);
    // The import created Nuova, so the undo removes both of its files, not only the Entrate side
    // that got the rows.
    EXPECT_FALSE(QFileInfo::exists(yearFolder(2024) + "Nuova.IN"));
    EXPECT_FALSE(QFileInfo::exists(yearFolder(2024) + "Nuova.OUT"));
    EXPECT_EQ(listed(), QStringList { "Casa" });
    EXPECT_EQ(readMovements(yearFolder(2024) + "Casa.OUT"), m_earlier);
    EXPECT_FALSE(item()->isEnabled());
    // Once the undo is done, the record and its file copies are gone from the store.
    EXPECT_TRUE(storeEntries().isEmpty());
}

TEST_F(UndoImportTest, TheSameBankFileDroppedTwiceIsThereOnceAfterTheUndo)
{
    writeMovements(yearFolder(2024) + "Casa.OUT", m_earlier);
    writeMovements(yearFolder(2024) + "Casa.IN", {});
    start();
    drop("Movimenti_Casa_2024_USCITE.csv", m_bankRows);
    // The first import selected Casa: the second asks before it goes on.
    drop("Movimenti_Casa_2024_USCITE.csv", m_bankRows, true);
    // The expected file after two imports is the earlier row followed by the two bank rows, twice
    // over, in the order they were appended.
    std::vector<Row> twice = m_earlier;
    twice.insert(twice.end(), m_bank.begin(), m_bank.end());
    twice.insert(twice.end(), m_bank.begin(), m_bank.end());
    ASSERT_EQ(readMovements(yearFolder(2024) + "Casa.OUT"), twice);
    EXPECT_EQ(storeEntries().size(), 2) << "one record and the copies of the last import only";

    // No keeps everything as it is.
    undo(IDNO);
    EXPECT_EQ(readMovements(yearFolder(2024) + "Casa.OUT"), twice);
    // No keeps the record, so the item stays enabled.
    EXPECT_TRUE(item()->isEnabled());

    // Yes undoes only the second import: the earlier row and one copy of the bank rows remain, and
    // Casa.IN stays empty.
    const DialogCall question = undo(IDYES);
    EXPECT_TRUE(question.text.endsWith(": 2 movimenti in Casa 2024 Uscite" + kAsk))
        << question.text.toStdString();
    std::vector<Row> once = m_earlier;
    once.insert(once.end(), m_bank.begin(), m_bank.end());
    EXPECT_EQ(readMovements(yearFolder(2024) + "Casa.OUT"), once);
    EXPECT_TRUE(readMovements(yearFolder(2024) + "Casa.IN").empty());
    EXPECT_FALSE(item()->isEnabled()) << "only the last import can be undone";
}

TEST_F(UndoImportTest, ChangesMadeInTheLedgerAfterTheImportAreNamedBeforeTheyAreLost)
{
    writeMovements(yearFolder(2024) + "Casa.OUT", m_earlier);
    writeMovements(yearFolder(2024) + "Casa.IN", {});
    start();
    drop("Movimenti_Casa_2024_USCITE.csv", m_bankRows);

    // A movement added by hand in the ledger (which also rewrites every row's balance).
    select("Casa");
    m_modal->expect([](QDialog& dialog) {
        dialog.findChild<QPlainTextEdit*>(QStringLiteral("EditS_CommentoUscita"))->setPlainText("a mano");
        dialog.findChild<ledger::AmountEdit*>(QStringLiteral("EditS_MovimentoUscita"))->setText("7");
        dialog.findChild<QAbstractButton*>(QStringLiteral("BtnAggiungiUscita"))->click();
    });
    // BtnModifica opens the Casa ledger, which runs the handler registered above.
    click(QStringLiteral("BtnModifica"));
    // Four rows: the earlier one, the two imported ones and the one typed by hand.
    ASSERT_EQ(readMovements(yearFolder(2024) + "Casa.OUT").size(), 4u);

    // The warning counts 1 changed row, even though the hand-added movement rewrote every row's
    // balance.
    DialogCall question = undo(IDNO);
    EXPECT_EQ(question.title, warningTitle());
    EXPECT_TRUE(question.text.endsWith(
        "\n\nDopo l'importazione 1 riga è stata modificata: annullando l'importazione andrà persa anche "
        "questa modifica."
        + kAsk))
        << question.text.toStdString();
    EXPECT_EQ(question.flags, MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2) << "No is the default";
    // After No, the file still holds the hand-added row.
    EXPECT_EQ(readMovements(yearFolder(2024) + "Casa.OUT").size(), 4u);

    // Another change by another program: two rows differ now.
    std::vector<Row> rows = readMovements(yearFolder(2024) + "Casa.OUT");
    // Changing the first row's amount from 500 to 499 makes a second row differ, and the wording
    // switches to the plural.
    rows[0].movimento = 499;
    writeMovements(yearFolder(2024) + "Casa.OUT", rows);
    question = undo(IDYES);
    EXPECT_TRUE(question.text.contains("Dopo l'importazione 2 righe sono state modificate: annullando "
                                       "l'importazione andranno perse anche queste modifiche."))
        << question.text.toStdString();
    // Yes restores the file as it was before the import. The hand-added row and the 499 edit are
    // lost, and the rent is 500 again.
    EXPECT_EQ(readMovements(yearFolder(2024) + "Casa.OUT"), m_earlier);
}

TEST_F(UndoImportTest, ASideImportInTheLedgerIsUndoneFromTheMainWindow)
{
    writeMovements(yearFolder(2024) + "Casa.OUT", m_earlier);
    writeMovements(yearFolder(2024) + "Casa.IN", {});
    // The raw bytes are kept so the undo can be compared byte for byte, not just row by row.
    const QByteArray before = readWholeFile(yearFolder(2024) + "Casa.OUT");
    const QString csv = m_tmp.path() + "/banca.csv";
    writeText(csv, "Data;Tipologia;Commento;Importo\r\n" + m_bankRows);
    start();
    select("Casa");
    m_modal->expect([&](QDialog& dialog) {
        // The answers are consumed in order: the CSV path for the file dialog, Yes for the import
        // question, then OK for the message that follows.
        m_dialogs->answerOpenFile(csv).answerMessage(IDYES).answerMessage(IDOK);
        dialog.findChild<QAbstractButton*>(QStringLiteral("BtnImportaUscite"))->click();
    });
    click(QStringLiteral("BtnModifica"));
    ASSERT_EQ(readMovements(yearFolder(2024) + "Casa.OUT"), m_bank) << "the side import replaces the side";

    const DialogCall question = undo(IDYES);
    // The description names only the chosen file's base name, banca.csv, not the full temporary
    // path.
    EXPECT_EQ(question.text,
        "Importazione del 15/06/2024 10:00 di banca.csv: 2 movimenti in Casa 2024 Uscite" + kAsk);
    EXPECT_EQ(readWholeFile(yearFolder(2024) + "Casa.OUT"), before) << "the file comes back byte for byte";
}

TEST_F(UndoImportTest, WithNothingToUndoTheItemIsDisabled)
{
    start();
    ASSERT_NE(item(), nullptr);
    EXPECT_FALSE(item()->isEnabled());

    // An import recorded behind the window's back (the ledger's, say) shows when the menu opens.
    writeMovements(yearFolder(2024) + "Casa.OUT", m_earlier);
    {
        // A snapshot begun with the import's description and the files it will touch, then
        // finished after the file is rewritten, records an import that the window never saw.
        ImportUndo::Snapshot s
            = ImportUndo().begin({ "a.csv", "Casa", "2024", "Uscite", 1 }, { yearFolder(2024) + "Casa.OUT" });
        writeMovements(yearFolder(2024) + "Casa.OUT", m_bank);
        ASSERT_TRUE(s.finish());
    }
    auto* tools = m_main->findChild<QMenu*>(QStringLiteral("MnuStrumenti"));
    ASSERT_NE(tools, nullptr);
    // Emitting aboutToShow by hand runs the refresh that the Tools menu performs when it opens.
    Q_EMIT tools->aboutToShow();
    EXPECT_TRUE(item()->isEnabled());

    // clear() drops the record, so the next refresh disables the item.
    ImportUndo().clear();
    Q_EMIT tools->aboutToShow();
    EXPECT_FALSE(item()->isEnabled());
    // Reached all the same (the record gone between the menu and the click): nothing to undo.
    m_dialogs->answerMessage(IDOK);
    UndoLastImport(ImportUndo(), [] { ADD_FAILURE() << "nothing to reload"; });
    ASSERT_EQ(m_dialogs->calls().size(), 1);
    EXPECT_EQ(m_dialogs->calls()[0].text, "Non c'è alcuna importazione da annullare.");
    EXPECT_EQ(readMovements(yearFolder(2024) + "Casa.OUT"), m_bank);
}
