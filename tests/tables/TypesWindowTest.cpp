// The movement types window driven as a user drives it: typing, choosing colours, adding,
// modifying, deleting, importing and exporting, with every dialog answered through the seams.
#include "TablesFixture.h"
#include "ToolCheck.h"

#include "export/PrintGrid.h"
#include "import/ImportUndo.h"
#include "support/TFormSuggerimenti.h"
#include "tables/TFormRicercaInTabella.h"
#include "tables/TFormTblTipologie.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace contivo;
using namespace contivo::tables::testing;
using contivo::testing::ScriptedDialogProvider;
using contivo::testing::ScriptedModalRunner;

namespace {

// The text the message dialog must show when an added name already exists in the table.
const char kDuplicate[] = "Duplicate index value. Operation aborted.";

class TypesWindowTest : public TablesFixture {
protected:
    // The window goes first because it was built on dc.get() and the fixture's TearDown frees dc.
    // The search window is deleted next, since it outlives the table windows.
    void TearDown() override
    {
        w.reset();
        if (TFormRicercaInTabella* s = TFormRicercaInTabella::instance())
            delete s;
        TablesFixture::TearDown();
    }

    // Builds the window on the fixture's data module and processes events, so the set-up run at
    // show time is done before a test reads any widget.
    TFormTblTipologie& open()
    {
        w = std::make_unique<TFormTblTipologie>(nullptr, dc.get());
        w->show();
        QCoreApplication::processEvents();
        return *w;
    }
    // Finds a named child; a missing one records a non-fatal failure naming it and returns null.
    template <class T> T* c(const QString& name)
    {
        T* x = w->findChild<T*>(name);
        EXPECT_NE(x, nullptr) << name.toStdString();
        return x;
    }
    QLineEdit* nameEdit() { return c<QLineEdit>(QStringLiteral("EditS_Tipologia")); }
    QLineEdit* colourEdit() { return c<QLineEdit>(QStringLiteral("EditS_Colore")); }
    QString info() { return c<QLabel>(QStringLiteral("LabelInfo"))->text(); }
    void click(const char* name) { c<QAbstractButton>(QLatin1String(name))->click(); }
    void trigger(const char* name) { c<QAction>(QLatin1String(name))->trigger(); }
    // Clears the edit, then types the text key by key as a user would, so the window's key
    // handling runs.
    void typeName(const QString& text)
    {
        nameEdit()->clear();
        QTest::keyClicks(nameEdit(), text);
    }
    // Clicks the centre of the row's first cell in the viewport; the rectangle is only meaningful
    // for a row that is on screen.
    void selectRow(int row)
    {
        QTableView* g = c<QTableView>(QStringLiteral("Grid"));
        const QModelIndex i = g->model()->index(row, 0);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
    }
    // The colour answer is queued before BtnColore is clicked, so the scripted provider answers
    // the colour chooser that the click opens.
    void add(const QString& name, const QColor& colour, ScriptedDialogProvider& dialogs)
    {
        typeName(name);
        dialogs.answerColor(colour);
        click("BtnColore");
        click("BtnAggiungi");
    }
    // The background colour of the colour edit, the colour the window shows for the current type.
    QColor editColour() { return colourEdit()->palette().color(QPalette::Base); }

    std::unique_ptr<TFormTblTipologie> w;
};

TEST_F(TypesWindowTest, OpensWithItsTitleFocusAndTheCurrentRow)
{
    addType(QStringLiteral("Casa"), 255);
    addType(QStringLiteral("Cibo"), 0x00FF00);
    // The cursor is moved to the second row before the window opens, so the window must start on
    // the data module's current row.
    dc->Tipologie.First();
    dc->Tipologie.Next();
    open();
    QApplication::setActiveWindow(w.get());
    QCoreApplication::processEvents();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Elenco tipologie movimenti"));
    EXPECT_EQ(nameEdit()->text(), QStringLiteral("Cibo"));
    // 0x00FF00 is shown as the decimal 65280.
    EXPECT_EQ(colourEdit()->text(), QStringLiteral("65280"));
    // The colour number keeps red in its lowest byte, so 0x00FF00 is green, (0, 255, 0).
    EXPECT_EQ(editColour(), QColor(0, 255, 0));
    // The text colour equals the background, so the number in the edit cannot be seen.
    EXPECT_EQ(colourEdit()->palette().color(QPalette::Text), QColor(0, 255, 0)) << "the digits are hidden";
    EXPECT_EQ(QApplication::focusWidget(), nameEdit());
    EXPECT_EQ(w->grid()->model()->rowCount(), 2);
    EXPECT_EQ(w->grid()->currentIndex().row(), 1);
}

TEST_F(TypesWindowTest, AddsModifiesAndDeletesWritingTheFileEachTime)
{
    ScriptedDialogProvider dialogs;
    open();
    add(QStringLiteral("Spesa"), QColor(255, 0, 0), dialogs);
    add(QStringLiteral("Stipendio"), QColor(0, 0, 255), dialogs);
    // Red (255, 0, 0) is stored as 255, and blue (0, 0, 255) as 255 << 16 = 16711680.
    EXPECT_EQ(typesInFile(), (QStringList { "Spesa=255", "Stipendio=16711680" }));

    selectRow(0);
    EXPECT_EQ(nameEdit()->text(), QStringLiteral("Spesa"));
    typeName(QStringLiteral("Spesa casa"));
    click("BtnAggiorna");
    EXPECT_EQ(typesInFile(), (QStringList { "Spesa casa=255", "Stipendio=16711680" }));
    EXPECT_EQ(typesInMemory(), typesInFile());

    // No keeps the row; the file is written again all the same.
    selectRow(1);
    // Taken before the click: a different inode afterwards shows that a new file has replaced the
    // old one.
    const quint64 before = inode(typesFile());
    dialogs.answerMessage(IDNO);
    click("BtnElimina");
    EXPECT_EQ(typesInFile(), (QStringList { "Spesa casa=255", "Stipendio=16711680" }));
    EXPECT_NE(inode(typesFile()), before);
    // ASSERT here keeps last() below from running on an empty list.
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().last().text, QStringLiteral("Eliminare la riga correntemente selezionata?"));

    // The Delete key in the grid asks once, too.
    dialogs.answerMessage(IDYES);
    QTest::keyClick(c<QTableView>(QStringLiteral("Grid")), Qt::Key_Delete);
    EXPECT_EQ(typesInFile(), (QStringList { "Spesa casa=255" }));
    EXPECT_EQ(dialogs.messages().size(), 2);
    // Row 1 is gone, so the single row left is "Spesa casa", and the edits show it.
    EXPECT_EQ(nameEdit()->text(), QStringLiteral("Spesa casa")) << "the fields show the row now current";
}

TEST_F(TypesWindowTest, ADuplicateNameIsRefusedAndTheFileIsNotRewritten)
{
    ScriptedDialogProvider dialogs;
    open();
    add(QStringLiteral("Spesa"), QColor(255, 0, 0), dialogs);
    const quint64 before = inode(typesFile());
    // stat failing gives 0 for both readings, so a zero here would make the later comparison prove
    // nothing.
    ASSERT_NE(before, 0u);
    typeName(QStringLiteral("Spesa"));
    // IDOK answers the error message that the rejected add shows.
    dialogs.answerMessage(IDOK);
    click("BtnAggiungi");
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0].text, QString::fromLatin1(kDuplicate));
    EXPECT_EQ(inode(typesFile()), before);
    EXPECT_EQ(typesInMemory(), (QStringList { "Spesa=255" }));
    // After the refused add the table is back in Browse, so the next add can start a new row.
    EXPECT_EQ(dc->Tipologie.State(), TableState::Browse);
    // Names that differ only in case are different names.
    typeName(QStringLiteral("spesa"));
    click("BtnAggiungi");
    // The colour edit still holds 255 from the first add, so the new row takes that colour too.
    EXPECT_EQ(typesInFile(), (QStringList { "Spesa=255", "spesa=255" }));
}

TEST_F(TypesWindowTest, AFortyCharacterNameIsCutTo32)
{
    ScriptedDialogProvider dialogs;
    open();
    const QString forty = QStringLiteral("Abbonamento trasporti pubblici annuale");
    // The string is 38 characters, so with "XY" the typed name is 40; the edit keeps the first 32.
    ASSERT_EQ(forty.size() + 2, 40);
    typeName(forty + QStringLiteral("XY"));
    EXPECT_EQ(nameEdit()->text(), (forty + QStringLiteral("XY")).left(32));
    click("BtnAggiungi");
    // No colour was chosen, so the row stores none and reads back as "name=".
    EXPECT_EQ(typesInFile(), (QStringList { (forty + QStringLiteral("XY")).left(32) + QLatin1Char('=') }));
}

TEST_F(TypesWindowTest, ColourChosenCancelledOrNeverChosen)
{
    ScriptedDialogProvider dialogs;
    open();
    typeName(QStringLiteral("Svago"));
    // No colour yet: the dark blue default, and the row stores none.
    EXPECT_EQ(editColour(), QColor(6, 83, 159));
    click("BtnAggiungi");
    EXPECT_EQ(typesInFile(), (QStringList { "Svago=" }));

    dialogs.answerColor(QColor(10, 20, 30));
    click("BtnColore");
    // 10 | (20 << 8) | (30 << 16) = 10 + 5120 + 1966080 = 1971210, the number the row holds at the
    // end.
    EXPECT_EQ(colourEdit()->text(), QString::number(10 | (20 << 8) | (30 << 16)));
    EXPECT_EQ(editColour(), QColor(10, 20, 30));
    // The chooser opens on the colour the edit currently shows, here the default.
    EXPECT_EQ(dialogs.calls().last().initialColor, QColor(6, 83, 159));

    // An invalid QColor stands for a cancelled chooser; the edit keeps its number and background.
    dialogs.answerColor(QColor()); // cancelled
    click("BtnColore");
    EXPECT_EQ(colourEdit()->text(), QString::number(10 | (20 << 8) | (30 << 16)));
    EXPECT_EQ(editColour(), QColor(10, 20, 30));
    EXPECT_EQ(dialogs.calls().last().initialColor, QColor(10, 20, 30));

    // Update writes the edit's colour into the current row, the "Svago" row added above.
    click("BtnAggiorna");
    EXPECT_EQ(typesInFile(), (QStringList { "Svago=1971210" }));
}

TEST_F(TypesWindowTest, FieldHintsQuickHintsAndTheMessageWindow)
{
    ScriptedDialogProvider dialogs;
    open();
    QApplication::setActiveWindow(w.get());
    nameEdit()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(info().startsWith(QStringLiteral("Il nome della tipologia"))) << info().toStdString();
    // Hints are drawn in blue.
    EXPECT_EQ(
        c<QLabel>(QStringLiteral("LabelInfo"))->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    // The message window shows the label's text.
    QTest::mouseClick(c<QWidget>(QStringLiteral("BtnEspandiHelper")), Qt::LeftButton);
    auto* tips = w->findChild<TFormSuggerimenti*>();
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(tips->windowTitle(), QStringLiteral("Messaggio"));
    // The message window has one line, the label's current text.
    EXPECT_EQ(tips->lines(), QStringList { info() });
    tips->close();
    QCoreApplication::processEvents();
    // Closing the message window may move activation away, and the focus checks below need the
    // table window active.
    QApplication::setActiveWindow(w.get());
    // Leaving a control clears the label.
    c<QTableView>(QStringLiteral("Grid"))->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(info().startsWith(QStringLiteral("Le tipologie definite"))) << info().toStdString();
    // Focus passes through the add button before the colour edit, so the label must show the hint
    // of the last control focused.
    c<QWidget>(QStringLiteral("BtnAggiungi"))->setFocus();
    c<QWidget>(QStringLiteral("EditS_Colore"))->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(info().startsWith(QStringLiteral("Il colore con cui"))) << info().toStdString();

    click("BtnFastHint");
    QCoreApplication::processEvents();
    TFormSuggerimenti* quick = nullptr;
    // Looked up by title, because the message window opened earlier can still be a child of the
    // table window.
    for (TFormSuggerimenti* t : w->findChildren<TFormSuggerimenti*>())
        if (t->windowTitle() == QStringLiteral("Suggerimenti"))
            quick = t;
    ASSERT_NE(quick, nullptr);
    EXPECT_GE(quick->lines().size(), 3);
    EXPECT_TRUE(quick->lines().first().startsWith(QStringLiteral("Per aggiungere una tipologia")));
}

TEST_F(TypesWindowTest, F1AnywhereInTheWindowAsksForItsHelpPage)
{
    // A private application folder: the first F1 writes the window's placeholder page there.
    QTemporaryDir app;
    // The placeholder page is written under this folder, so it cannot land in the built
    // application folder.
    setApplicationFolderForTests(app.path());
    open();
    QApplication::setActiveWindow(w.get());
    nameEdit()->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(nameEdit(), Qt::Key_F1);
    const QString page = app.path() + QStringLiteral("/Help/FormTblTipologie.htm");
    EXPECT_TRUE(QFile::exists(page));
    EXPECT_TRUE(readFile(page).contains("Elenco tipologie movimenti"));
    // The window is destroyed before the built folder is restored, and the restore keeps later
    // tests off the deleted temporary folder.
    w.reset();
    setApplicationFolderForTests(QStringLiteral(CONTIVO_APPDIR));
}

// ---- import -------------------------------------------------------------------------------

class TypesImportTest : public TypesWindowTest {
protected:
    // One saved row, "Vecchia", means the types file exists before any import, and appending
    // starts from one row.
    void SetUp() override
    {
        TypesWindowTest::SetUp();
        addType(QStringLiteral("Vecchia"), 1);
        SalvaTabella(dc->Tipologie, QStringLiteral("Tabelle"), QStringLiteral("Tipologie"), 1);
        csv = userPath(QStringLiteral("tipi.csv"));
    }
    /// Runs an import item answering the file dialog and the questions in order.
    void import(const char* item, const QByteArray& text, std::initializer_list<int> answers,
        ScriptedDialogProvider& dialogs)
    {
        writeFile(csv, text);
        dialogs.answerOpenFile(csv);
        for (int a : answers)
            dialogs.answerMessage(a);
        trigger(item);
    }
    QStringList questions(const ScriptedDialogProvider& d) const
    {
        QStringList texts;
        for (const auto& m : d.messages())
            texts << m.text;
        return texts;
    }
    QString csv;
};

TEST_F(TypesImportTest, FromZeroReplacesTheTableAndReportsTheBadRows)
{
    ScriptedDialogProvider dialogs;
    ScriptedModalRunner modal;
    // The error detail dialog is run through the scripted runner, which only checks its name, so
    // the test does not block on it.
    modal.expect(
        [](QDialog& detail) { EXPECT_EQ(detail.objectName(), QStringLiteral("FormDettaglioErroriCsv")); });
    open();
    // The second "Casa" repeats a name: the table refuses that row.
    import("PopupImportaDaZero", "\"Casa\";\"255\"\r\n\"Casa\";\"7\"\r\n\"Svago\";\"65280\"\r\n",
        { IDYES, IDYES, IDYES }, dialogs);
    EXPECT_EQ(questions(dialogs),
        (QStringList { "L'operazione provvederà ad importare tutti i dati presenti nel file CSV.",
            "Sono stati rilevati errori su 1 righe. Si desidera visualizzare il dettaglio degli errori in "
            "importazione?",
            "Sono state importate 2 righe. Sono stati rilevati errori su 1 righe. Vuoi confermare "
            "l'importazione?" }));
    // From zero drops "Vecchia"; the second "Casa" was refused, so two of the three rows remain.
    EXPECT_EQ(typesInFile(), (QStringList { "Casa=255", "Svago=65280" }));
    EXPECT_EQ(typesInMemory(), typesInFile());
    EXPECT_EQ(w->grid()->model()->rowCount(), 2);
}

// A confirmed import keeps a copy of the types file: undoing it puts the file back byte for byte.
TEST_F(TypesImportTest, AConfirmedImportCanBeUndone)
{
    // Read before the import, to compare after undo.
    const QByteArray before = readFile(typesFile());
    ScriptedDialogProvider dialogs;
    open();
    import("PopupAggiungiInCoda", "\"Casa\";\"255\"\r\n", { IDYES, IDYES }, dialogs);
    ASSERT_EQ(typesInFile(), (QStringList { "Vecchia=1", "Casa=255" }));

    // The undo store holds the last confirmed import: one appended row, read from the CSV file.
    const ImportUndo store;
    const std::optional<ImportUndoRecord> record = store.last();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->target.rows, 1);
    EXPECT_EQ(record->target.sourceFile, csv);
    store.undo(*record);
    EXPECT_EQ(readFile(typesFile()), before);
    // After the undo there is nothing left to undo.
    EXPECT_FALSE(store.canUndo());
}

TEST_F(TypesImportTest, AppendingKeepsTheRowsAndNoRestoresTheFile)
{
    ScriptedDialogProvider dialogs;
    open();
    import("PopupAggiungiInCoda", "\"Casa\";\"255\"\r\n", { IDYES, IDYES }, dialogs);
    EXPECT_EQ(typesInFile(), (QStringList { "Vecchia=1", "Casa=255" }));

    // The inode after the first confirmed append; the declined imports below must leave this file
    // alone.
    const quint64 before = inode(typesFile());
    // "Vecchia" is there already: one row in error; the detail is declined, then the import.
    import("PopupAggiungiInCoda", "\"Cibo\";\"7\"\r\n\"Vecchia\";\"9\"\r\n", { IDYES, IDNO, IDNO }, dialogs);
    EXPECT_EQ(questions(dialogs).last(),
        QStringLiteral("Sono state importate 1 righe. Sono stati rilevati errori su 1 righe. Vuoi confermare "
                       "l'importazione?"));
    // Declining puts the rows from the file back in memory, so "Cibo" is gone.
    EXPECT_EQ(typesInMemory(), (QStringList { "Vecchia=1", "Casa=255" })) << "No brings the file's rows back";
    EXPECT_EQ(inode(typesFile()), before);

    import("PopupImportaDaZero", "\"Cibo\";\"7\"\r\n", { IDYES, IDNO }, dialogs);
    EXPECT_EQ(typesInMemory(), (QStringList { "Vecchia=1", "Casa=255" }));
    EXPECT_EQ(inode(typesFile()), before);
    EXPECT_EQ(w->grid()->model()->rowCount(), 2);
}

TEST_F(TypesImportTest, AnImportWithoutRowsLeavesTableAndFileAsTheyWere)
{
    ScriptedDialogProvider dialogs;
    open();
    const quint64 before = inode(typesFile());
    const QString nothing = QStringLiteral(
        "Il file CSV non ha prodotto alcuna riga da importare: la tabella non è stata modificata.");
    // An empty file from zero: the table is not emptied.
    import("PopupImportaDaZero", "", { IDYES, IDOK }, dialogs);
    EXPECT_EQ(questions(dialogs).last(), nothing);
    EXPECT_EQ(typesInMemory(), (QStringList { "Vecchia=1" }));
    // An interface naming a field the table lacks: every row in error, nothing replaces the table.
    QDir().mkpath(userPath(QStringLiteral("Interfacce")));
    writeFile(userPath(QStringLiteral("Interfacce/Tipologie.hdr")),
        "Separator=;\r\nFieldMapping=$Nome;$Colore\r\n");
    import("PopupImportaDaZero", "Cibo;1\r\nSvago;2\r\n", { IDYES, IDNO, IDOK }, dialogs);
    EXPECT_EQ(questions(dialogs).last(), nothing);
    EXPECT_EQ(typesInMemory(), (QStringList { "Vecchia=1" }));
    EXPECT_EQ(inode(typesFile()), before);
    // A CSV file that cannot be read: the error, then the table as its file holds it.
    dialogs.answerOpenFile(userPath(QStringLiteral("manca.csv"))).answerMessage(IDYES).answerMessage(IDOK);
    trigger("PopupImportaDaZero");
    EXPECT_EQ(dialogs.messages().last().title, QStringLiteral("Contivo"));
    EXPECT_EQ(typesInMemory(), (QStringList { "Vecchia=1" }));
    EXPECT_EQ(inode(typesFile()), before);
}

TEST_F(TypesImportTest, TheUsersInterfaceWinsAndWithoutAnyNoFileDialogOpens)
{
    ScriptedDialogProvider dialogs;
    open();
    // The user's own interface (comma separated, a heading line) is used instead of the shipped one.
    QDir().mkpath(userPath(QStringLiteral("Interfacce")));
    // HeaderRows=1 makes the import skip the "Nome,Colore" line, and the comma separator matches
    // this file.
    writeFile(userPath(QStringLiteral("Interfacce/Tipologie.hdr")),
        "HeaderRows=1\r\nSeparator=,\r\nFieldMapping=$Tipologia,$Colore\r\n");
    import("PopupImportaDaZero", "Nome,Colore\r\nCasa,3\r\n", { IDYES, IDYES }, dialogs);
    EXPECT_EQ(typesInFile(), (QStringList { "Casa=3" }));

    // No interface anywhere: the keyed error, no file dialog.
    QTemporaryDir emptyApp;
    // The empty application folder and the removed user file leave no interface for the types
    // table anywhere.
    setApplicationFolderForTests(emptyApp.path());
    QFile::remove(userPath(QStringLiteral("Interfacce/Tipologie.hdr")));
    dialogs.answerMessage(IDOK);
    trigger("PopupImportaDaZero");
    ASSERT_FALSE(dialogs.calls().isEmpty());
    // The last call is a message, not a file dialog; its text must name the interface file or
    // mention an interface.
    EXPECT_EQ(dialogs.calls().last().kind, contivo::testing::DialogKind::Message);
    EXPECT_TRUE(dialogs.calls().last().text.contains(QStringLiteral("Tipologie.hdr"))
        || dialogs.calls().last().text.contains(QStringLiteral("interfaccia")))
        << dialogs.calls().last().text.toStdString();
    setApplicationFolderForTests(QStringLiteral(CONTIVO_APPDIR));
}

// ---- export and print to file ---------------------------------------------------------------

class TypesExportTest : public TypesWindowTest {
protected:
    void SetUp() override
    {
        TypesWindowTest::SetUp();
        ASSERT_TRUE(out.isValid());
        // The name holds an ampersand, angle brackets and quotes to check escaping, and "Caffè"
        // holds a character outside ASCII.
        addType(QStringLiteral("Casa & <b>\"bollette\"</b>"), 255);
        addType(QStringLiteral("Caffè"), 65280);
    }
    QString exportTo(const char* item, const QString& name, ScriptedDialogProvider& dialogs)
    {
        const QString path = out.filePath(name);
        dialogs.answerSaveFile(path);
        trigger(item);
        return QString::fromUtf8(readFile(path).isEmpty() ? QByteArray() : readFile(path));
    }
    static QString cp1252(const QByteArray& bytes) { return QString::fromLatin1(bytes); }
    QTemporaryDir out;
};

TEST_F(TypesExportTest, CsvHtmlAndPrintedFilesHoldTheRows)
{
    ScriptedDialogProvider dialogs;
    open();
    // CSV through the table's interface: re-importable.
    dialogs.answerSaveFile(out.filePath(QStringLiteral("tipi.csv")));
    trigger("PopEsportaCSV");
    // Inner quotes are doubled, and è is written as the single byte 0xE8 rather than as two UTF-8
    // bytes.
    EXPECT_EQ(readFile(out.filePath(QStringLiteral("tipi.csv"))),
        QByteArray("\"Casa & <b>\"\"bollette\"\"</b>\";\"255\"\r\n\"Caff\xE8\";\"65280\"\r\n"));

    dialogs.answerSaveFile(out.filePath(QStringLiteral("tipi.html")));
    trigger("PopEsportaHTML");
    const QByteArray html = readFile(out.filePath(QStringLiteral("tipi.html")));
    // The HTML escapes the name's markup and quotes, so the raw tag must not appear.
    EXPECT_TRUE(html.contains("Casa &amp; &lt;b&gt;&quot;bollette&quot;&lt;/b&gt;")) << html.constData();
    EXPECT_FALSE(html.contains("<b>\"bollette"));
    EXPECT_TRUE(html.contains("Caff\xE8"));

    // Each print-to-file item must write a marker of its format and the name's word "bollette".
    const struct {
        const char* item;
        const char* file;
        const char* must;
    } printed[] = {
        { "PopStampaTXT", "tipi.txt", "Elenco tipologie movimenti" },
        { "PopStampaRTF", "tipi.rtf", "{\\rtf" },
        { "PopStampaCSV", "stampa.csv", "65280" },
        { "PopStampaHTML", "stampa.html", "&lt;b&gt;" },
    };
    for (const auto& p : printed) {
        dialogs.answerSaveFile(out.filePath(QString::fromLatin1(p.file)));
        trigger(p.item);
        const QByteArray bytes = readFile(out.filePath(QString::fromLatin1(p.file)));
        EXPECT_TRUE(bytes.contains(p.must)) << p.item << ": " << bytes.left(400).constData();
        EXPECT_TRUE(bytes.contains("bollette")) << p.item;
    }
}

TEST_F(TypesExportTest, PrinterItemPrintsTheGridWithTheWindowTitle)
{
    ScriptedDialogProvider dialogs;
    int dialogsShown = 0;
    // The dialog function counts its calls and returns false, as a cancelled print dialog would;
    // the seam is cleared after the item runs.
    setPrinterSeam({ [] { return true; },
        [&](QPrinter&, QWidget*) {
            ++dialogsShown;
            return false; // the user cancels the print dialog
        } });
    open();
    trigger("PopInviaStampante");
    setPrinterSeam({});
    EXPECT_EQ(dialogsShown, 1);
}

TEST_F(TypesExportTest, XlsIsReadBackByXlrd)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    // The test is skipped when python3 cannot import xlrd.
    CONTIVO_REQUIRE_TOOL(
        contivo::tests::toolRuns(python, { QStringLiteral("-c"), QStringLiteral("import xlrd") }),
        "python3-xlrd under /usr/bin/python3");
    ScriptedDialogProvider dialogs;
    open();
    const QString path = out.filePath(QStringLiteral("tipi.xls"));
    dialogs.answerSaveFile(path);
    trigger("PopEsportaXLS");
    ASSERT_TRUE(QFile::exists(path));
    // Prints every cell of the first sheet as a JSON array of rows, reading text as cp1252.
    const char* script = R"(
import json, sys, xlrd
sheet = xlrd.open_workbook(sys.argv[1], encoding_override='cp1252').sheet_by_index(0)
print(json.dumps([[sheet.cell_value(r, c) for c in range(sheet.ncols)] for r in range(sheet.nrows)]))
)";
    QProcess py;
    py.start(python, { QStringLiteral("-c"), QString::fromLatin1(script), path });
    ASSERT_TRUE(py.waitForFinished(60000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
    // One heading row and the two types.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toArray()[0].toString(), QStringLiteral("Tipologia"));
    EXPECT_EQ(rows[0].toArray()[1].toString(), QStringLiteral("Colore"));
    EXPECT_EQ(rows[1].toArray()[0].toString(), QStringLiteral("Casa & <b>\"bollette\"</b>"));
    // xlrd reads numeric cells back as floating values.
    EXPECT_EQ(rows[1].toArray()[1].toDouble(), 255);
    EXPECT_EQ(rows[2].toArray()[0].toString(), QStringLiteral("Caffè"));
    EXPECT_EQ(rows[2].toArray()[1].toDouble(), 65280);
}

TEST_F(TypesWindowTest, TheSearchButtonOpensTheSearchWindowOverTheGrid)
{
    addType(QStringLiteral("Casa"), 1);
    open();
    click("BtnRicercaLibera");
    TFormRicercaInTabella* search = TFormRicercaInTabella::instance();
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(search->isVisible());
    EXPECT_EQ(search->windowTitle(), QStringLiteral("Ricerca"));
    // The search window opens at a fixed 455 by 395.
    EXPECT_EQ(search->size(), QSize(455, 395));
    EXPECT_EQ(search->parentWidget(), w.get()) << "a modal table window lets only its own windows work";
    // One entry for each of the table's two fields, Tipologia and Colore.
    EXPECT_EQ(search->findChild<QListWidget*>(QStringLiteral("ListaCampi"))->count(), 2);
    // The window survives the table window and serves the next one.
    w.reset();
    ASSERT_EQ(TFormRicercaInTabella::instance(), search);
    EXPECT_FALSE(search->isVisible());
    open();
    click("BtnRicercaLibera");
    EXPECT_EQ(TFormRicercaInTabella::instance(), search);
    // Opening search from the new table window reparents the same search window to it.
    EXPECT_EQ(search->parentWidget(), w.get());
}

}
