// The exception report: its text, its two thresholds, the files, the log entry and the archive it
// writes, its window's buttons, and the plain box that replaces a report that cannot be made.
#include "diag/ExceptionReport.h"
#include "base/AtomicFile.h"
#include "base/SystemFormats.h"
#include "diag/ModuleMap.h"
#include "diag/ReportArchive.h"
#include "diag/TFormExceptMessage.h"
#include "diag/ThrowTracking.h"
#include "support/MessageBoxes.h"
#include "support/TestSeams.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <map>
#include <stdexcept>
#include <string>

#include <sys/stat.h>
#include <zip.h>

using namespace contivo;
using contivo::testing::ScriptedDialogProvider;
using contivo::testing::ScriptedModalRunner;

namespace {

// Returns the permission and special bits of path, mask 07777, such as 0600 for a private file.
// 0xFFFF is outside that mask, so it marks a failed stat and makes a missing file fail any mode
// check.
unsigned modeOf(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0xFFFFu;
}

// Whole content of the file, or an empty array if it cannot be opened, so a missing file never
// equals non-empty expected content.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The entries of a zip archive with their contents, read with libzip.
std::map<std::string, QByteArray> zipEntries(const QString& path)
{
    std::map<std::string, QByteArray> entries;
    int error = 0;
    // ZIP_CHECKCONS makes libzip check the archive's consistency on open. A damaged or non-zip
    // file fails here and is recorded as a test failure with the libzip error code, and no entries
    // are returned.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive == nullptr) {
        ADD_FAILURE() << "not a zip archive: " << path.toStdString() << " (libzip error " << error << ")";
        return entries;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t info;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &info);
        // The buffer is sized from the entry's stated size, and zip_fread must fill it exactly; a
        // short read fails the expectation.
        QByteArray content(static_cast<qsizetype>(info.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        EXPECT_NE(file, nullptr);
        if (file != nullptr) {
            EXPECT_EQ(zip_fread(file, content.data(), info.size), static_cast<zip_int64_t>(info.size));
            zip_fclose(file);
        }
        // Entries are keyed by name, so iteration is in name order, and a repeated name would keep
        // only the last content.
        entries[info.name] = content;
    }
    zip_close(archive);
    return entries;
}

// A type of this test's own, so the report can be checked to name it as (anonymous
// namespace)::WriteRefused.
struct WriteRefused : std::runtime_error {
    WriteRefused()
        : std::runtime_error("Accesso negato")
    {
    }
};

// noinline keeps the throw in a function of its own within this executable's code, where the tests
// expect the recorded throw address to lie.
[[gnu::noinline]] void refuseToWrite()
{
    throw WriteRefused();
}

// Stores what send receives, so a test can check the report lines and the attachment list passed
// to a sender.
class RecordingSender : public ReportSender {
public:
    void send(const QStringList& lines, const QStringList& attachments) override
    {
        m_lines = lines;
        m_attachments = attachments;
    }
    QStringList m_lines;
    QStringList m_attachments;
};

class ExceptionReportTest : public ::testing::Test {
protected:
    // Sends reports under the temporary directory through XDG_DATA_HOME. Fixes the separators and
    // the date and time formats, so dates print as dd/MM/yyyy. Replaces desktop capture and mail
    // sending with lambdas and keeps the previous ones for TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_tmp.path()));
        SystemFormats::override(
            { QLatin1Char(','), QLatin1Char('.'), QStringLiteral("dd/MM/yyyy"), QStringLiteral("HH:mm:ss") });
        // The capture lambda reads m_screen when it is called, so a test may replace m_screen,
        // even with a null image, before reporting.
        m_previousCapture = setDesktopCapture([this] { return m_screen; });
        m_previousMail
            = setMailSender([this](const QString& archive, const QString& subject, const QString&) {
                  m_mailed << archive << subject;
                  return m_mailWorks;
              });
        m_screen = QImage(40, 30, QImage::Format_RGB32);
        m_screen.fill(QColor(10, 120, 200));
    }
    void TearDown() override
    {
        // Puts back the previous capture and mail functions, the system formats and the data
        // folder variable, so later tests see the real ones.
        setDesktopCapture(m_previousCapture);
        setMailSender(m_previousMail);
        SystemFormats::reset();
        qputenv("XDG_DATA_HOME", m_oldDataHome);
    }

    /// The report folder of this test program under the temporary XDG data folder.
    QString folder() const
    {
        // The application-named folder with Debug/ under the temporary data folder. It ends in a
        // slash so file names are appended directly.
        return m_tmp.path() + QLatin1Char('/') + QCoreApplication::applicationName()
            + QStringLiteral("/Debug/");
    }

    /// Arguments of an error thrown by refuseToWrite and caught at the movement types window's site.
    ReportArguments caughtArguments(quint8 level)
    {
        try {
            refuseToWrite();
        } catch (const std::exception& error) {
            const CatchSite site { QStringLiteral("Errore nella creazione della finestra."), "TblTipologie",
                "Create", 57 };
            ReportArguments arguments = ArgumentsFor(error, site, level);
            arguments.exception = nullptr; // the object is gone after the catch
            // The extended message is built while the caught object still exists, and kept in
            // m_extended for the tests that check it.
            m_extended = ExtendedMessage(&error, arguments.exceptionAddress);
            return arguments;
        }
        // Not reached, since refuseToWrite always throws.
        return {};
    }

    QTemporaryDir m_tmp;
    QByteArray m_oldDataHome;
    // Held for each test's lifetime. The time it fixes appears in the expected report and log
    // lines and in the log file's name.
    FixedClock m_clock { QDateTime(QDate(2024, 3, 5), QTime(14, 30, 9)) };
    QImage m_screen;
    // Answer given by the mail lambda; true unless a test sets it false.
    bool m_mailWorks = true;
    // Archive path and subject in pairs, two entries for each mail call.
    QStringList m_mailed;
    QString m_extended;
    DesktopCapture m_previousCapture;
    MailSender m_previousMail;
};

TEST_F(ExceptionReportTest, TheReportTextHasEveryLineInOrder)
{
    // Every field is filled so each report line can be compared as a whole.
    ReportArguments a;
    a.userText = QStringLiteral("Impossibile stampare il report");
    a.exceptionMessage = QStringLiteral("Stampante non pronta");
    a.function = QStringLiteral("BtnStampaClick");
    a.catchLine = 50;
    a.catchModule = QStringLiteral("Support\\AnteprimaStampa");
    // Printed as eight upper-case hexadecimal digits, so 0x4A2B0 becomes '0004A2B0'.
    a.exceptionAddress = 0x4A2B0;
    a.throwClass = QStringLiteral("PrinterError");
    a.throwModule = QStringLiteral("libcontivo.so");
    a.throwLine = QStringLiteral("Print+0x1c");
    a.level = 0;
    ReportFacts facts;
    facts.moment = QDateTime(QDate(2024, 3, 5), QTime(14, 30, 9));
    facts.appUserDir = QStringLiteral("/home/anna/.local/share/contivo/");
    facts.osName = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    facts.osKernel = QStringLiteral("Linux 6.1.0-18-amd64 x86_64");
    // The Map line shows module path, section number, and the offset as 0x plus eight hexadecimal
    // digits: 0x2b0 gives 0x000002B0.
    facts.map = ModuleLocation { QStringLiteral("/opt/contivo/contivo"), 16, QStringLiteral(".text"), 0x2b0 };
    facts.memory = QStringLiteral("Memoria: totale 8000 kB.");

    // Twelve lines in a fixed order. With no exception object, the extended line reads 'No
    // message'.
    const QStringList expected {
        QStringLiteral("Errore livello 0 in Contivo(Contivo)"),
        QStringLiteral("05/03/2024 - 14:30:09: 'Stampante non pronta'."),
        QStringLiteral("Messaggio visualizzato: 'Impossibile stampare il report'."),
        QStringLiteral("Eccezione: 'Stampante non pronta'."),
        QStringLiteral("Indirizzo: '0004A2B0'."),
        QStringLiteral("Eccezione estesa: 'No message'."),
        QStringLiteral("Throw: PrinterError, modulo libcontivo.so, riga Print+0x1c."),
        QStringLiteral("Catch: Modulo Support\\AnteprimaStampa, riga 50, funzione BtnStampaClick."),
        QStringLiteral("AppUserDir: '/home/anna/.local/share/contivo/'"),
        QStringLiteral("App: 2.3.3 Arc:2.3.3 OS: Debian GNU/Linux 12 (bookworm) Linux 6.1.0-18-amd64 x86_64"),
        QStringLiteral("Map: /opt/contivo/contivo 16 0x000002B0"),
        QStringLiteral("Memoria: totale 8000 kB."),
    };
    EXPECT_EQ(BuildReportText(a, ExtendedMessage(nullptr, 0), facts), expected);

    // An address in no module's sections: no "Map:" line; a missing screenshot says so.
    facts.map.reset();
    // The Map line is dropped and the screenshot note is added last, so the count stays at twelve.
    facts.screenshotNote = QStringLiteral("Immagine: non acquisita, nessuno schermo disponibile.");
    const QStringList lines = BuildReportText(a, QStringLiteral("x"), facts);
    EXPECT_EQ(lines.size(), expected.size());
    EXPECT_FALSE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("Map: ")));
    EXPECT_EQ(lines.last(), facts.screenshotNote);
}

TEST_F(ExceptionReportTest, ACaughtErrorIsLocatedWhereItWasThrown)
{
    const ReportArguments a = caughtArguments(1);
    EXPECT_EQ(a.exceptionMessage, QStringLiteral("Accesso negato"));
    EXPECT_EQ(a.catchModule, QStringLiteral("TblTipologie"));
    EXPECT_EQ(a.function, QStringLiteral("Create"));
    EXPECT_EQ(a.catchLine, 57);
    // The thrown class is named in demangled form, anonymous namespace included.
    EXPECT_EQ(a.throwClass, QStringLiteral("(anonymous namespace)::WriteRefused"));
    ASSERT_NE(a.exceptionAddress, 0u);
    // The throw lies in this test program's code.
    const std::optional<ModuleLocation> map = LocateAddress(a.exceptionAddress);
    ASSERT_TRUE(map.has_value());
    EXPECT_EQ(map->modulePath, QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    EXPECT_EQ(map->sectionName, QStringLiteral(".text"));
    EXPECT_GT(map->section, 0);
    EXPECT_EQ(a.throwModule, QFileInfo(map->modulePath).fileName());
    EXPECT_TRUE(
        m_extended.startsWith(QStringLiteral("Exception (anonymous namespace)::WriteRefused in module ")))
        << m_extended.toStdString();
    EXPECT_TRUE(m_extended.endsWith(QStringLiteral(". Accesso negato")));

    // Once another error has been thrown, the first one's place is no longer known.
    try {
        refuseToWrite();
    } catch (const std::exception& first) {
        // Only the most recently thrown object has a known address: once second is thrown, first
        // reports 0.
        EXPECT_NE(ThrowAddressOf(first), 0u);
        try {
            throw std::logic_error("secondo");
        } catch (const std::exception& second) {
            EXPECT_NE(ThrowAddressOf(second), 0u);
        }
        EXPECT_EQ(ThrowAddressOf(first), 0u);
    }
    // An object that was never thrown has no throw address and no place in a module.
    const std::runtime_error neverThrown("mai lanciato");
    EXPECT_EQ(ThrowAddressOf(neverThrown), 0u);
    // 0x10 lies in no module's sections, so no location is found.
    EXPECT_FALSE(LocateAddress(0x10).has_value());
    // The extended message is cut at 2048 characters.
    const std::runtime_error longError(std::string(5000, 'x'));
    // A 5000-character message is cut to exactly 2048 characters.
    EXPECT_EQ(ExtendedMessage(&longError, 0).size(), 2048);
}

TEST_F(ExceptionReportTest, AtTheCallersLevelOnlyTheUsersTextIsShown)
{
    ScriptedDialogProvider dialogs;
    ScriptedModalRunner windows;
    // One OK answer is queued for the single box expected.
    dialogs.answerMessage(IDOK);
    // At level 1 only the site's text is shown, in a box titled with the application name and " -
    // Errore".
    ReportException(caughtArguments(1));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0].title, QStringLiteral("Contivo - Errore"));
    EXPECT_EQ(dialogs.messages()[0].text, QStringLiteral("Errore nella creazione della finestra."));

    // With no user text nothing is shown. At level 2 nothing is shown either, so the dialog count
    // stays at one, no window runs and no report file is written.
    ReportArguments silent = caughtArguments(1);
    silent.userText.clear();
    ReportException(silent);
    // Above the message level nothing is shown either.
    ReportException(caughtArguments(2));
    EXPECT_EQ(dialogs.calls().size(), 1);
    EXPECT_TRUE(windows.ran().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder() + QStringLiteral("ExcpText.txt")));
}

TEST_F(ExceptionReportTest, AtTheReportLevelTheFilesTheLogAndTheWindowComeBeforeTheTitledBox)
{
    ScriptedDialogProvider dialogs;
    ScriptedModalRunner windows;
    QStringList shownLines;
    QString shownImage;
    // Runs when the report window is shown modally. It reads the shown text and picture path,
    // checks the layout after a resize, and closes the window with BtnChiudi.
    windows.expect([&](QDialog& window) {
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Errore nell'applicazione"));
        EXPECT_EQ(window.size(), QSize(438, 444));
        shownLines = window.findChild<QPlainTextEdit*>(QStringLiteral("MemoErrore"))
                         ->toPlainText()
                         .split(QLatin1Char('\n'));
        shownImage = window.findChild<QLineEdit*>(QStringLiteral("EditS_FileImmagine"))->text();
        // The path field stays 33 pixels narrower than its strip, "..." 3 pixels to its right.
        window.resize(600, 500);
        QCoreApplication::processEvents();
        const QWidget* strip = window.findChild<QWidget*>(QStringLiteral("PnlImmagine"));
        const QWidget* edit = window.findChild<QWidget*>(QStringLiteral("EditS_FileImmagine"));
        const QWidget* dots = window.findChild<QWidget*>(QStringLiteral("BtnMostraImmagine"));
        // After resizing to 600x500, the edit is its strip's width minus 33. The dots button
        // starts at the edit's right edge + 1, the first pixel past it, plus a gap of 3.
        EXPECT_EQ(edit->width(), strip->width() - 33);
        EXPECT_EQ(dots->x(), edit->geometry().right() + 1 + 3);
        window.findChild<QPushButton*>(QStringLiteral("BtnChiudi"))->click();
        EXPECT_FALSE(window.isVisible());
    });
    dialogs.answerMessage(IDOK);
    const ReportArguments arguments = caughtArguments(0);
    ReportException(arguments);

    // The window runs first; the titled box comes after it, with the catch module and line in its
    // title.
    ASSERT_EQ(windows.ran(), QStringList { QStringLiteral("FormExceptMessage") });
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0].title, QStringLiteral("Errore nell'applicazione - (TblTipologie,57)"));
    EXPECT_EQ(dialogs.messages()[0].text, QStringLiteral("Errore nella creazione della finestra."));
    EXPECT_EQ(dialogs.messages()[0].flags, unsigned(MB_OK | MB_ICONERROR));

    ASSERT_GE(shownLines.size(), 11);
    EXPECT_EQ(shownLines[0], QStringLiteral("Errore livello 0 in Contivo(Contivo)"));
    EXPECT_EQ(shownLines[1], QStringLiteral("05/03/2024 - 14:30:09: 'Accesso negato'."));
    EXPECT_TRUE(shownLines[10].startsWith(
        QStringLiteral("Map: ") + QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()))
        << shownLines[10].toStdString();
    // The text file holds the same lines as the window, each ending in CRLF, Latin-1 encoded.
    EXPECT_EQ(readAll(folder() + QStringLiteral("ExcpText.txt")),
        shownLines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");

    EXPECT_EQ(shownImage, folder() + QStringLiteral("ExcpScreen.png"));
    QImage png(shownImage, "PNG");
    EXPECT_EQ(png.size(), QSize(40, 30));
    // Compression level 9: the zlib header of the picture data says deflate with the strongest
    // compression levels (FLEVEL 3: levels 7 to 9; Qt's default level 6 writes FLEVEL 2).
    const QByteArray pngBytes = readAll(shownImage);
    // The chunk type is four bytes, so idat + 4 is the first byte of the chunk data. The first
    // IDAT carries the zlib header.
    const qsizetype idat = pngBytes.indexOf("IDAT");
    ASSERT_GT(idat, 0);
    EXPECT_EQ(pngBytes.at(idat + 4) & 0x0F, 8);
    // The cast to unsigned char keeps a set top bit from sign-extending before the shift.
    EXPECT_EQ((static_cast<unsigned char>(pngBytes.at(idat + 5)) >> 6), 3);
    // The BMP keeps the captured colour exactly, here the fill colour set in SetUp.
    EXPECT_EQ(
        QImage(folder() + QStringLiteral("ExcpScreen.bmp"), "BMP").pixelColor(5, 5), QColor(10, 120, 200));
    // Every report file, and the folder itself, is private to the owner.
    for (const char* name : { "ExcpText.txt", "ExcpScreen.bmp", "ExcpScreen.png", "Log_2024_3_5.log" })
        EXPECT_EQ(modeOf(folder() + QLatin1String(name)), 0600u) << name;
    EXPECT_EQ(modeOf(folder()), 0700u);

    const QList<QByteArray> log = readAll(folder() + QStringLiteral("Log_2024_3_5.log")).split('\n');
    // Splitting on '\n' leaves an empty element after the final line end, which is "the end" in
    // the count.
    ASSERT_EQ(log.size(), shownLines.size() + 2); // the report, the rule of dashes, the end
    // Each log line is prefixed with date and time and keeps the '\r' of its CRLF, since only '\n'
    // was split.
    EXPECT_EQ(log[0], QByteArray("05/03/2024 14:30:09: Errore livello 0 in Contivo(Contivo)\r"));
    // The rule closing the entry is 80 dashes with the same date and time prefix.
    EXPECT_EQ(log[log.size() - 2], QByteArray("05/03/2024 14:30:09: ") + QByteArray(80, '-') + '\r');
}

TEST_F(ExceptionReportTest, SalvaCopiesTheArchiveWithOrWithoutThePicture)
{
    ScriptedDialogProvider dialogs;
    ScriptedModalRunner windows;
    const QString textOnly = m_tmp.path() + QStringLiteral("/solo testo.exc");
    const QString withPicture = m_tmp.path() + QStringLiteral("/completo.exc");
    writeFileAtomically(withPicture, "vecchio contenuto");
    // Save answers are used in click order: the text-only path, then the full path over an
    // existing file, then an empty path as a cancel.
    dialogs.answerSaveFile(textOnly).answerSaveFile(withPicture).answerSaveFile(QString());
    windows.expect([&](QDialog& window) {
        auto* salva = window.findChild<QPushButton*>(QStringLiteral("BtnSalva"));
        auto* noPicture = window.findChild<QCheckBox*>(QStringLiteral("ChkAllegaImmagine"));
        EXPECT_EQ(noPicture->text(), QStringLiteral("Non allegare immagine"));
        EXPECT_FALSE(noPicture->isChecked());
        // Checking the box means the picture is left out of the next archive.
        noPicture->setChecked(true);
        salva->click();
        noPicture->setChecked(false);
        salva->click();
        salva->click(); // cancelled: nothing written
    });
    dialogs.answerMessage(IDOK);
    ReportException(caughtArguments(0));

    const QByteArray text = readAll(folder() + QStringLiteral("ExcpText.txt"));
    ASSERT_FALSE(text.isEmpty());
    // The first copy holds only the text. The second holds the text and the PNG, and the old
    // content of completo.exc is gone.
    const auto first = zipEntries(textOnly);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first.begin()->first, "ExcpText.txt");
    EXPECT_EQ(first.begin()->second, text);
    const auto second = zipEntries(withPicture);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second.at("ExcpText.txt"), text);
    EXPECT_EQ(second.at("ExcpScreen.png"), readAll(folder() + QStringLiteral("ExcpScreen.png")));
    EXPECT_EQ(modeOf(textOnly), 0600u);
    EXPECT_EQ(modeOf(withPicture), 0600u);
    // Besides the copies, the archive in the report folder has mode 0600, and no Excp.exc.part is
    // left beside it.
    EXPECT_EQ(modeOf(folder() + QStringLiteral("Excp.exc")), 0600u);
    EXPECT_FALSE(QFileInfo::exists(folder() + QStringLiteral("Excp.exc.part")));
}

TEST_F(ExceptionReportTest, InviaHandsTheArchiveToTheMailProgramOrSaysWhereItIs)
{
    ScriptedDialogProvider dialogs;
    ScriptedModalRunner windows;
    windows.expect([&](QDialog& window) {
        auto* invia = window.findChild<QPushButton*>(QStringLiteral("BtnInvia"));
        invia->click();
        // The second click happens with a failing mail program; both clicks reach the mail lambda,
        // giving four recorded entries.
        m_mailWorks = false;
        invia->click();
    });
    const QString archive = folder() + QStringLiteral("Excp.exc");
    dialogs.answerMessage(IDOK).answerMessage(IDOK);
    ReportException(caughtArguments(0));

    ASSERT_EQ(m_mailed.size(), 4);
    EXPECT_EQ(m_mailed[0], archive);
    EXPECT_EQ(m_mailed[1], QStringLiteral("Errore nell'applicazione Contivo"));
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(dialogs.messages()[0].title, QStringLiteral("Contivo - Avviso"));
    // The first box, titled "- Avviso", ends with the archive's path on a line of its own.
    EXPECT_TRUE(dialogs.messages()[0].text.endsWith(QLatin1Char('\n') + archive))
        << dialogs.messages()[0].text.toStdString();
    EXPECT_EQ(zipEntries(archive).size(), 2u);

    // A sender, when given, gets the report's lines and the archive instead of the mail program.
    m_mailed.clear();
    RecordingSender sender;
    windows.expect(
        [&](QDialog& window) { window.findChild<QPushButton*>(QStringLiteral("BtnInvia"))->click(); });
    dialogs.answerMessage(IDOK);
    ReportArguments arguments = caughtArguments(0);
    arguments.sender = &sender;
    ReportException(arguments);
    EXPECT_TRUE(m_mailed.isEmpty());
    EXPECT_EQ(sender.m_attachments, QStringList { archive });
    ASSERT_FALSE(sender.m_lines.isEmpty());
    EXPECT_EQ(sender.m_lines[0], QStringLiteral("Errore livello 0 in Contivo(Contivo)"));
}

TEST_F(ExceptionReportTest, WithoutAScreenTheReportSaysThePictureWasSkipped)
{
    // The pictures of an earlier report do not survive into this one.
    ASSERT_TRUE(QDir().mkpath(folder()));
    // Stale pictures from an earlier report, which must be gone after a report made without a
    // screen.
    writeFileAtomically(folder() + QStringLiteral("ExcpScreen.bmp"), "vecchia");
    writeFileAtomically(folder() + QStringLiteral("ExcpScreen.png"), "vecchia");
    // A null image stands for no screen to capture.
    m_screen = QImage();
    ScriptedDialogProvider dialogs;
    ScriptedModalRunner windows;
    QString shownImage;
    windows.expect([&](QDialog& window) {
        shownImage = window.findChild<QLineEdit*>(QStringLiteral("EditS_FileImmagine"))->text();
    });
    ReportArguments arguments = caughtArguments(0);
    // With no user text and the window closing at once, no dialog is shown at all.
    arguments.userText.clear();
    ReportException(arguments);
    EXPECT_TRUE(shownImage.isEmpty());
    EXPECT_TRUE(dialogs.calls().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder() + QStringLiteral("ExcpScreen.bmp")));
    EXPECT_FALSE(QFileInfo::exists(folder() + QStringLiteral("ExcpScreen.png")));
    EXPECT_TRUE(readAll(folder() + QStringLiteral("ExcpText.txt"))
                    .endsWith("Immagine: non acquisita, nessuno schermo disponibile.\r\n"));
    // The archive then holds the text alone.
    const auto entries = zipEntries(BuildReportArchive(folder(), shownImage, true));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.begin()->first, "ExcpText.txt");
}

TEST_F(ExceptionReportTest, AReportThatCannotBeMadeFallsBackToTheErrorBoxOnce)
{
    // A file stands where the report folder should be: nothing can be written.
    const QString appData = m_tmp.path() + QLatin1Char('/') + QCoreApplication::applicationName();
    ASSERT_TRUE(QDir().mkpath(appData));
    // A file named Debug blocks the report folder, so no report file can be written.
    writeFileAtomically(appData + QStringLiteral("/Debug"), "in the way");
    ScriptedDialogProvider dialogs;
    ScriptedModalRunner windows;
    dialogs.answerMessage(IDOK);
    // No exception escapes and no window runs. The plain box joins the site's text and the
    // exception message with a newline.
    EXPECT_NO_THROW(ReportException(caughtArguments(0)));
    EXPECT_TRUE(windows.ran().isEmpty());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0].title, QStringLiteral("Contivo - Errore"));
    EXPECT_EQ(
        dialogs.messages()[0].text, QStringLiteral("Errore nella creazione della finestra.\nAccesso negato"));
}

TEST_F(ExceptionReportTest, AnErrorReportedWhileTheWindowIsOpenGetsThePlainBoxNotASecondWindow)
{
    ScriptedDialogProvider dialogs;
    ScriptedModalRunner windows;
    // Reports a second error while the window is open. It gets only a plain box with its exception
    // message, and the outer report's titled box follows after the window closes.
    windows.expect([&](QDialog&) {
        ReportArguments nested = caughtArguments(0);
        nested.userText.clear();
        nested.exceptionMessage = QStringLiteral("Errore nella finestra del report");
        ReportException(nested);
    });
    dialogs.answerMessage(IDOK).answerMessage(IDOK);
    ReportException(caughtArguments(0));
    EXPECT_EQ(windows.ran().size(), 1);
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(dialogs.messages()[0].text, QStringLiteral("Errore nella finestra del report"));
    EXPECT_EQ(dialogs.messages()[1].title, QStringLiteral("Errore nell'applicazione - (TblTipologie,57)"));
}

TEST_F(ExceptionReportTest, InstalledAtStartUpASitesErrorBecomesTheReportAtTheCallersLevel)
{
    // After installation, guardedAt and guarded return false when the guarded call throws. With a
    // site, the site's text is shown under the "- Errore" title. Without a site, the exception
    // message is shown under the bare application title.
    InstallExceptionReport();
    ScriptedDialogProvider dialogs;
    ScriptedModalRunner windows;
    dialogs.answerMessage(IDOK).answerMessage(IDOK);
    const CatchSite site { QStringLiteral("Errore nella creazione della finestra."), "AboutBox", "Create",
        57 };
    EXPECT_FALSE(guardedAt(site, [] { refuseToWrite(); }));
    EXPECT_FALSE(guarded([] { refuseToWrite(); }));
    // Cleared so the installed reporter and display do not reach later tests.
    setCaughtReporter({});
    setExceptionDisplay({});
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_EQ(dialogs.messages()[0].title, QStringLiteral("Contivo - Errore"));
    EXPECT_EQ(dialogs.messages()[0].text, QStringLiteral("Errore nella creazione della finestra."));
    EXPECT_EQ(dialogs.messages()[1].title, QStringLiteral("Contivo"));
    EXPECT_EQ(dialogs.messages()[1].text, QStringLiteral("Accesso negato"));
    EXPECT_TRUE(windows.ran().isEmpty());
}

TEST_F(ExceptionReportTest, WithoutAMailProgramInviaCannotHandTheArchiveOver)
{
    // With no mail lambda and PATH set to a temporary folder with no programs in it, no mail
    // program is found and SendReportMail returns false. PATH is restored before the check, so a
    // failure does not leave it changed.
    setMailSender({});
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(m_tmp.path()));
    const bool sent = SendReportMail(
        m_tmp.path() + QStringLiteral("/Excp.exc"), QStringLiteral("Errore"), QStringLiteral("testo"));
    qputenv("PATH", path);
    EXPECT_FALSE(sent);
}

}
