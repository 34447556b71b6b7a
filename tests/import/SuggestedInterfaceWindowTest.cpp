// The window offering a suggested interface: its preview, saving under the name given (asking
// before replacing, refusing names with folders) and cancelling.
#include "import/SuggestedInterfaceWindow.h"
#include "import/ImportTestSupport.h"
#include "support/TestSeams.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace contivo;
using contivo::testing::CsvFixture;
using contivo::testing::ScriptedDialogProvider;
using contivo::testing::ScriptedModalRunner;

namespace {
// A semicolon-separated export with CRLF line ends and two rows: one with only Accrediti filled
// and one with only Addebiti filled, so the expenses preview shows just the "Pos bar" row.
QByteArray bankFile()
{
    return "Data;Descrizione;Addebiti;Accrediti\r\n01/04/2024;Bonifico;;250,00\r\n02/04/2024;Pos "
           "bar;3,20;\r\n";
}

// Types the name into the dialog's name field and clicks save, as a user would. A refused name
// leaves the dialog open, so a test can try again in the same dialog.
void saveAs(QDialog& d, const QString& name)
{
    d.findChild<QLineEdit*>("EditNome")->setText(name);
    QTest::mouseClick(d.findChild<QPushButton*>("BtnSalva"), Qt::LeftButton);
}
}

class SuggestedInterfaceWindowTest : public CsvFixture {
protected:
    QString folder() const { return path("Interfacce"); }
    // Creates the Interfacce folder inside the fixture's temporary directory. Every test passes
    // this folder to offerSuggestedInterface as the place to save.
    void SetUp() override
    {
        CsvFixture::SetUp();
        QDir(m_dir.path()).mkdir("Interfacce");
    }
};

TEST_F(SuggestedInterfaceWindowTest, SavesTheSuggestionUnderTheNameGiven)
{
    const QString csv = writeBytes("conto.csv", bankFile());
    ScriptedDialogProvider dialogs;
    dialogs.answerMessage(IDOK); // the name with a folder is refused
    ScriptedModalRunner modal;
    // The lambda drives the window while it is shown modally. The preview grid must hold only the
    // expense row, with the description in column 2 and the amount in column 3 exactly as the file
    // writes them.
    modal.expect([&](QDialog& d) {
        auto* grid = d.findChild<QTableWidget*>("GrigliaAnteprima");
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->rowCount(), 1);
        EXPECT_EQ(grid->item(0, 2)->text(), "Pos bar");
        EXPECT_EQ(grid->item(0, 3)->text(), "3,20");
        // "../fuori" carries a folder, so it raises the one scripted message box, answered IDOK.
        // The window stays open, and no file appears beside the folder.
        saveAs(d, "../fuori");
        EXPECT_TRUE(d.isVisible());
        saveAs(d, "Banca uscite");
    });
    // The result is the path of the saved file, or an empty optional when nothing was saved.
    const auto saved = offerSuggestedInterface(nullptr, csv, MovementSide::Expenses, folder());
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(*saved, QDir(folder()).filePath("Banca uscite.hdr"));
    EXPECT_EQ(dialogs.messages().size(), 1);
    EXPECT_FALSE(QFileInfo::exists(path("fuori.hdr")));
    // What was written is the suggestion, and reads back as it.
    const CsvSuggestion expected = CsvInterfaceSuggester(MovementSide::Expenses).suggest(csv);
    // The saved file must match, byte for byte, the text the suggester builds for the same CSV and
    // side.
    EXPECT_EQ(readText(*saved), expected.fileText());
    const CsvInterface read = CsvInterface::load(*saved);
    EXPECT_EQ(read.fieldMapping, expected.layout.fieldMapping);
    EXPECT_TRUE(read.skipBlankAmount);
}

TEST_F(SuggestedInterfaceWindowTest, ReplacingAskesFirstAndCancellingWritesNothing)
{
    const QString csv = writeBytes("conto.csv", bankFile());
    // An interface already sits under the name the window proposes, "Movimenti", as the second run
    // checks. Its single line is the marker that shows whether it was overwritten.
    const QString existing = writeBytes("Interfacce/Movimenti.hdr", "FieldMapping=$Data\r\n");
    {
        ScriptedDialogProvider dialogs;
        // IDNO answers the question about replacing the file. The file is kept and the window
        // stays open, so the script then clicks cancel.
        dialogs.answerMessage(IDNO);
        ScriptedModalRunner modal;
        modal.expect([&](QDialog& d) {
            saveAs(d, "Movimenti"); // the proposed name: asked, kept
            QTest::mouseClick(d.findChild<QPushButton*>("BtnAnnulla"), Qt::LeftButton);
        });
        // Cancelling makes the call return an empty result.
        EXPECT_FALSE(offerSuggestedInterface(nullptr, csv, MovementSide::Income, folder()));
    }
    EXPECT_EQ(readText(existing), "FieldMapping=$Data\r\n");
    {
        ScriptedDialogProvider dialogs;
        // This time the question about replacing is answered IDYES.
        dialogs.answerMessage(IDYES);
        ScriptedModalRunner modal;
        modal.expect([&](QDialog& d) {
            EXPECT_EQ(d.findChild<QLineEdit*>("EditNome")->text(), "Movimenti");
            QTest::mouseClick(d.findChild<QPushButton*>("BtnSalva"), Qt::LeftButton);
        });
        // After a replace, the returned path is the existing file's path.
        EXPECT_EQ(offerSuggestedInterface(nullptr, csv, MovementSide::Income, folder()), existing);
    }
    // The old single line is gone. The file now holds the suggestion, which includes
    // SkipBlankAmount=TRUE.
    EXPECT_TRUE(readText(existing).contains("SkipBlankAmount=TRUE"));
    // A file without movements offers nothing and shows no window.
    const QString text = writeBytes("nota.txt", "solo testo\r\n");
    // No modal runner is scripted here, because a file without movements must return nothing
    // before any window opens.
    EXPECT_FALSE(offerSuggestedInterface(nullptr, text, MovementSide::Income, folder()));
}
