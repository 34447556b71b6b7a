/*
 * Turns a caught std::exception into a report. ArgumentsFor gathers what is known of the error and
 * of the place it was thrown. ReportException then either shows only the user's text or runs
 * makeFullReport. makeFullReport clears the report folder, captures the desktop, writes
 * ExcpText.txt in cp1252 with CR LF line ends, appends the same lines to the day's TLog, saves the
 * screenshot and shows TFormExceptMessage modally. A static flag stops reports from nesting, and
 * any failure of the full report falls back to a plain error box. Desktop capture and mail sending
 * go through function objects held in function-local statics, which setDesktopCapture and
 * setMailSender can replace.
 */
#include "diag/ExceptionReport.h"

#include "base/AppInfo.h"
#include "base/AtomicFile.h"
#include "base/Cp1252.h"
#include "base/SystemFormats.h"
#include "diag/Log.h"
#include "diag/SystemFacts.h"
#include "diag/TFormExceptMessage.h"
#include "diag/ThrowTracking.h"
#include "platform/Folders.h"
#include "support/Appearance.h"
#include "support/MessageBoxes.h"
#include "support/Seams.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <typeinfo>

namespace contivo {
namespace {

// The cap on ExtendedMessage's result, counted in UTF-16 code units and applied with QString::left
// after the whole text is built.
constexpr int kExtendedMessageLimit = 2048;

// Demangles through the Itanium C++ ABI. On any failure (a nonzero status or a null buffer) the
// raw name comes back unchanged. The unique_ptr releases the malloc'ed buffer with std::free on
// every path.
QString demangled(const char* name)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> plain(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && plain ? plain.get() : name);
}

// Example: address 0x1a2b gives "00001A2B". The upper case comes from toUpper after formatting.
QString hexAddress(quintptr address)
{
    // At least the eight digits of a 32-bit address; a 64-bit address keeps all of its digits.
    return QStringLiteral("%1").arg(address, 8, 16, QLatin1Char('0')).toUpper();
}

/// The routine holding the address and the offset into it, when the loader knows its name;
/// otherwise the offset from the module's load base.
QString placeInModule(quintptr address)
{
    Dl_info info {};
    // dladdr returns 0 when the address lies in no loaded object, so a zero or unknown address
    // gives "?".
    if (address == 0 || dladdr(reinterpret_cast<void*>(address), &info) == 0)
        return QStringLiteral("?");
    // Both the symbol's name and its start are needed for the offset. For example, an address
    // 0x401234 in a routine that starts at 0x401200 gives "name+0x34".
    if (info.dli_sname != nullptr && info.dli_saddr != nullptr)
        return demangled(info.dli_sname) + QStringLiteral("+0x")
            + QString::number(address - reinterpret_cast<quintptr>(info.dli_saddr), 16);
    // Without a symbol, the offset is counted from dli_fbase, the object's load base.
    return QStringLiteral("0x") + QString::number(address - reinterpret_cast<quintptr>(info.dli_fbase), 16);
}

// Each seam is one lazily built instance shared by its setter and its caller. An empty function
// object means the built-in behaviour is used.
DesktopCapture& installedCapture()
{
    static DesktopCapture capture;
    return capture;
}

MailSender& installedMailSender()
{
    static MailSender sender;
    return sender;
}

bool& reportRunning()
{
    // True only while makeFullReport runs. ReportException reads it to send a report raised during
    // another one to the fallback box.
    static bool running = false;
    return running;
}

/// The box shown instead of a report that could not be made.
void showFallbackBox(const ReportArguments& arguments)
{
    // Every exception is swallowed, because this runs on ReportException's failure paths and
    // ReportException must not throw.
    try {
        QString text = arguments.exceptionMessage;
        // The user text comes first and the message follows on its own line. Either one is used
        // alone when the other is empty.
        if (!arguments.userText.isEmpty())
            text = text.isEmpty() ? arguments.userText : arguments.userText + QLatin1Char('\n') + text;
        ShowError(text);
    } catch (...) {
    }
}

void removeReportFiles(const QString& folder)
{
    // Stale files from an earlier report are removed, so an old picture cannot sit beside new
    // text. The names are appended straight to folder, so folder must end with a separator.
    for (const char* name : { "ExcpScreen.bmp", "ExcpScreen.png", "ExcpText.txt" })
        QFile::remove(folder + QLatin1String(name));
}

/// Writes the screenshot as BMP and as PNG (level 9); returns the PNG's path, the BMP's when the
/// conversion failed, or an empty text when not even the BMP could be written.
QString saveScreenshot(const QString& folder, const QImage& picture)
{
    QByteArray bmp;
    QBuffer buffer(&bmp);
    // The image is encoded in memory first, so a failed encoding leaves no file behind.
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "BMP"))
        return {};
    const QString bmpPath = folder + QStringLiteral("ExcpScreen.bmp");
    try {
        writeFileAtomically(bmpPath, bmp);
    } catch (const std::exception&) {
        // A failed write returns an empty path, and the report window then gets no image.
        return {};
    }
    const QString pngPath = folder + QStringLiteral("ExcpScreen.png");
    // The BMP stays on disk in both cases; only the returned path changes.
    return ConvertBitmapToPng(bmpPath, pngPath, 9) ? pngPath : bmpPath;
}

void makeFullReport(const ReportArguments& arguments)
{
    // Every step from here may throw. ReportException catches any exception and shows the fallback
    // box instead.
    const QString extended = ExtendedMessage(arguments.exception, arguments.exceptionAddress);
    TFormExceptMessage form(arguments.sender);
    const QString folder = ReportFolder();
    // If the folder is still not a directory after ReportFolder, the report stops with an
    // exception.
    if (!QFileInfo(folder).isDir())
        throw std::runtime_error("Cannot create folder \"" + QFile::encodeName(folder).toStdString() + "\"");
    removeReportFiles(folder);

    // The desktop is taken before the text is written, so the text can say when it is missing.
    const QImage picture = CaptureDesktop();
    ReportFacts facts = CurrentReportFacts(arguments.exceptionAddress);
    if (picture.isNull())
        facts.screenshotNote = QStringLiteral("Immagine: non acquisita, nessuno schermo disponibile.");
    // The same lines feed the text file, the window and the log.
    const QStringList lines = BuildReportText(arguments, extended, facts);
    // Each line, the last included, ends with CR LF, and the whole text is encoded as cp1252.
    writeFileAtomically(folder + QStringLiteral("ExcpText.txt"),
        cp1252::encode(QString(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"))));
    form.setReportLines(lines);
    try {
        TLog log(folder);
        log.WriteList(lines);
        log.Write(QString(80, QLatin1Char('-')));
    } catch (const std::exception&) {
        // The report goes on without its log entry.
    }
    // A null capture skips saving and passes an empty path. Otherwise the window gets the PNG
    // path, the BMP path, or an empty path when saving failed.
    form.setImagePath(picture.isNull() ? QString() : saveScreenshot(folder, picture));
    // Blocks until the report window closes, and reportRunning stays true throughout.
    RunModal(form);
}

}

// Copies the site's text, routine, unit and line. The rest comes from the exception: its demangled
// dynamic class and its throw address from ThrowAddressOf. The exception field points at error, so
// the result is usable only while error lives.
ReportArguments ArgumentsFor(const std::exception& error, const CatchSite& site, quint8 level)
{
    ReportArguments arguments;
    arguments.userText = site.userText;
    arguments.exceptionMessage = QString::fromUtf8(error.what());
    arguments.function = QString::fromUtf8(site.routine);
    arguments.catchLine = site.line;
    arguments.catchModule = QString::fromUtf8(site.unit);
    arguments.exception = &error;
    arguments.exceptionAddress = ThrowAddressOf(error);
    arguments.throwClass = demangled(typeid(error).name());
    arguments.throwModule = ModuleNameOf(arguments.exceptionAddress);
    if (arguments.throwModule.isEmpty())
        arguments.throwModule = QStringLiteral("?");
    arguments.throwLine = placeInModule(arguments.exceptionAddress);
    arguments.level = level;
    return arguments;
}

ReportFacts CurrentReportFacts(quintptr exceptionAddress)
{
    ReportFacts facts;
    facts.moment = Now();
    facts.appUserDir = CartellaDatiApplicazione();
    facts.osName = CurrentOperatingSystem().name;
    facts.osKernel = CurrentOperatingSystem().kernel;
    // The address only drives the module and section lookup; when it lies in no section, map stays
    // empty.
    facts.map = LocateAddress(exceptionAddress);
    facts.memory = MemoryLine();
    return facts;
}

// Example: a std::runtime_error thrown at 0x401234 in module app with the text "disk full" gives
// "Exception std::runtime_error in module app at 00401234. disk full". An address in no module
// names the executable instead.
QString ExtendedMessage(const std::exception* exception, quintptr address)
{
    if (exception == nullptr)
        return QStringLiteral("No message");
    QString module = ModuleNameOf(address);
    if (module.isEmpty())
        module = executableFileName();
    const QString text = QStringLiteral("Exception %1 in module %2 at %3. %4")
                             .arg(demangled(typeid(*exception).name()), module, hexAddress(address),
                                 QString::fromUtf8(exception->what()));
    return text.left(kExtendedMessageLimit);
}

// The lines come in a fixed order. Ten lines are always present, and the map, memory and
// screenshot lines are added only when they have content, for at most thirteen.
QStringList BuildReportText(
    const ReportArguments& a, const QString& extendedMessage, const ReportFacts& facts)
{
    const QString title = QString::fromLatin1(kAppTitle);
    const QString version = QString::fromLatin1(kAppVersion);
    QStringList lines;
    lines << QStringLiteral("Errore livello %1 in %2(%3)").arg(a.level).arg(title, title);
    // The date and time use the system's short date and long time formats, the same formats as
    // LogTimestamp.
    lines << facts.moment.date().toString(SystemFormats::shortDateFormat()) + QStringLiteral(" - ")
            + facts.moment.time().toString(SystemFormats::longTimeFormat()) + QStringLiteral(": '")
            + a.exceptionMessage + QStringLiteral("'.");
    lines << QStringLiteral("Messaggio visualizzato: '") + a.userText + QStringLiteral("'.");
    lines << QStringLiteral("Eccezione: '") + a.exceptionMessage + QStringLiteral("'.");
    lines << QStringLiteral("Indirizzo: '") + hexAddress(a.exceptionAddress) + QStringLiteral("'.");
    lines << QStringLiteral("Eccezione estesa: '") + extendedMessage + QStringLiteral("'.");
    lines << QStringLiteral("Throw: ") + a.throwClass + QStringLiteral(", modulo ") + a.throwModule
            + QStringLiteral(", riga ") + a.throwLine + QLatin1Char('.');
    lines << QStringLiteral("Catch: Modulo ") + a.catchModule + QStringLiteral(", riga ")
            + QString::number(a.catchLine) + QStringLiteral(", funzione ") + a.function + QLatin1Char('.');
    lines << QStringLiteral("AppUserDir: '") + facts.appUserDir + QLatin1Char('\'');
    lines << QStringLiteral("App: ") + version + QStringLiteral(" Arc:") + version + QStringLiteral(" OS: ")
            + facts.osName + QLatin1Char(' ') + facts.osKernel;
    if (facts.map)
        lines << QStringLiteral("Map: ") + facts.map->modulePath + QLatin1Char(' ')
                + QString::number(facts.map->section) + QStringLiteral(" 0x")
                + QStringLiteral("%1").arg(facts.map->offset, 8, 16, QLatin1Char('0')).toUpper();
    if (!facts.memory.isEmpty())
        lines << facts.memory;
    if (!facts.screenshotNote.isEmpty())
        lines << facts.screenshotNote;
    return lines;
}

QString ReportFolder()
{
    return CartellaDatiApplicazione(QStringLiteral("Debug"));
}

// There are three outcomes. Above kReportLevel, only the user text is shown, and only up to
// kMessageLevel. Otherwise the full report runs, guarded against nesting, and the fallback box
// appears on failure. With the default levels 0 and 1, level 1 shows just the user text and level
// 0 makes the full report.
void ReportException(const ReportArguments& arguments)
{
    if (arguments.level > kReportLevel) {
        if (arguments.level <= kMessageLevel && !arguments.userText.isEmpty()) {
            try {
                ShowError(arguments.userText);
            } catch (...) {
            }
        }
        return;
    }
    // An error raised while a report is being made (in the report window's own handlers, say)
    // gets the plain box: reports never nest or loop.
    if (reportRunning()) {
        showFallbackBox(arguments);
        return;
    }
    reportRunning() = true;
    bool made = false;
    try {
        makeFullReport(arguments);
        made = true;
    } catch (...) {
    }
    // The flag is cleared after the try whatever the outcome, since every exception from
    // makeFullReport is caught. A failed report therefore never leaves later reports stuck on the
    // fallback box.
    reportRunning() = false;
    if (!made) {
        showFallbackBox(arguments);
        return;
    }
    if (!arguments.userText.isEmpty()) {
        try {
            // The user text follows the closed report window, titled with the catching unit and
            // line, for example "(Unit,42)".
            ShowMessageBox(arguments.userText,
                QStringLiteral("Errore nell'applicazione - (%1,%2)")
                    .arg(arguments.catchModule)
                    .arg(arguments.catchLine),
                MB_OK | MB_ICONERROR);
        } catch (...) {
        }
    }
}

void ReportUnexpectedException(const std::exception& error)
{
    // With the default levels, kCallerLevel (1) exceeds kReportLevel (0), so this goes to
    // showPlainException. Building with CONTIVO_REPORT_LEVEL 1 or more sends it through the full
    // report.
    if (kCallerLevel > kReportLevel) {
        showPlainException(error);
        return;
    }
    const CatchSite site { QString::fromUtf8(error.what()), "Application", "HandleException", 0 };
    ReportException(ArgumentsFor(error, site, kCallerLevel));
}

void InstallExceptionReport()
{
    // Called only for its side effect, so the operating system facts are read once before any
    // report needs them.
    CurrentOperatingSystem();
    setCaughtReporter([](const std::exception& error, const CatchSite& site) {
        // Uses ArgumentsFor's default level, kCallerLevel.
        ReportException(ArgumentsFor(error, site));
    });
    setExceptionDisplay([](const std::exception& error) { ReportUnexpectedException(error); });
}

DesktopCapture setDesktopCapture(DesktopCapture capture)
{
    // std::exchange stores the new function and returns the old one, so a test can put the old one
    // back afterwards.
    return std::exchange(installedCapture(), std::move(capture));
}

MailSender setMailSender(MailSender sender)
{
    return std::exchange(installedMailSender(), std::move(sender));
}

QImage CaptureDesktop()
{
    if (installedCapture())
        return installedCapture()();
    QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen the result is a null image, which makeFullReport records as a note in
    // the text.
    if (screen == nullptr)
        return {};
    // Window 0 is the whole desktop, every screen of it.
    return screen->grabWindow(0).toImage();
}

bool SendReportMail(const QString& archivePath, const QString& subject, const QString& body)
{
    if (installedMailSender())
        return installedMailSender()(archivePath, subject, body);
    // The process is parented to qApp and deletes itself once it finishes or fails to start, so it
    // can outlive this call.
    auto* mail = new QProcess(qApp);
    QObject::connect(mail, &QProcess::finished, mail, &QObject::deleteLater);
    QObject::connect(mail, &QProcess::errorOccurred, mail, [mail](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            mail->deleteLater();
    });
    mail->start(QStringLiteral("xdg-email"),
        { QStringLiteral("--utf8"), QStringLiteral("--subject"), subject, QStringLiteral("--body"), body,
            QStringLiteral("--attach"), archivePath });
    // Gives false when the mail program has not started within five seconds.
    if (!mail->waitForStarted(5000))
        return false;
    // xdg-email returns once the mail program has the message; a mail program that keeps it
    // waiting longer has it too.
    if (!mail->waitForFinished(10000))
        return true;
    // A run that finished counts as success only with a normal exit and exit code 0.
    return mail->exitStatus() == QProcess::NormalExit && mail->exitCode() == 0;
}

}
