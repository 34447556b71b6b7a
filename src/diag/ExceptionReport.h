#pragma once

#include "diag/ModuleMap.h"
#include "support/Guard.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <exception>
#include <functional>
#include <optional>

namespace contivo {

/// The two thresholds of the exception report, fixed when the program is built: a report at a
/// level up to kReportLevel builds the full report (text, screenshot, log line, report window); a
/// report above it and up to kMessageLevel only shows the user's text in the error box.
#ifndef CONTIVO_REPORT_LEVEL
#define CONTIVO_REPORT_LEVEL 0
#endif
#ifndef CONTIVO_MESSAGE_LEVEL
#define CONTIVO_MESSAGE_LEVEL 1
#endif
inline constexpr quint8 kReportLevel = CONTIVO_REPORT_LEVEL;
inline constexpr quint8 kMessageLevel = CONTIVO_MESSAGE_LEVEL;
/// The level of every report the program makes (guarded steps and the standard display).
inline constexpr quint8 kCallerLevel = 1;

/// Something that can send a report somewhere (no caller gives one today).
class ReportSender {
public:
    virtual ~ReportSender() = default;
    virtual void send(const QStringList& reportLines, const QStringList& attachments) = 0;
};

/// What a caller knows of an error it caught.
struct ReportArguments {
    QString userText; ///< what the user is told; empty: no box at the message level
    QString exceptionMessage;
    QString function; ///< the routine that caught it
    int catchLine = 0;
    QString catchModule; ///< the catching source unit ("TblTipologie")
    const std::exception* exception = nullptr; ///< the caught object, valid during the call
    quintptr exceptionAddress = 0; ///< the code address of the throw, 0 when unknown
    QString throwClass;
    QString throwModule;
    QString throwLine;
    quint8 level = kCallerLevel;
    ReportSender* sender = nullptr;
};

/// The arguments for an error caught at a site: its message, its class as the run time names it,
/// the address of its throw (recorded by the run-time hook) and the module and routine there.
ReportArguments ArgumentsFor(const std::exception& error, const CatchSite& site, quint8 level = kCallerLevel);

/// What the report text says about the machine, gathered when the report is made.
struct ReportFacts {
    QDateTime moment;
    QString appUserDir;
    QString osName;
    QString osKernel;
    std::optional<ModuleLocation> map; ///< where the exception address lies, if in a module
    QString memory; ///< the memory line; empty leaves it out
    QString screenshotNote; ///< a line saying the screenshot was skipped; empty when taken
};
/// The facts of this machine now, for the exception address.
ReportFacts CurrentReportFacts(quintptr exceptionAddress);

/// The platform's full description of the exception object: class, module, address and message,
/// at most 2048 characters; "No message" without an object.
QString ExtendedMessage(const std::exception* exception, quintptr address);

/// The report text, one line per item, in the report's order.
QStringList BuildReportText(
    const ReportArguments& arguments, const QString& extendedMessage, const ReportFacts& facts);

/// The report folder (per-user application data folder + "Debug/"), created (0700) when missing.
QString ReportFolder();

/// Reports a caught error. At a level above kReportLevel and up to kMessageLevel, a user text is
/// shown in the error box (nothing without one). At kReportLevel and below: the screenshot and
/// the report text are written to the report folder (ExcpScreen.bmp/.png, ExcpText.txt, 0600),
/// the text is appended to the day's log, the report window TFormExceptMessage is shown, and the
/// user text, when given, follows in a box titled with the catching unit and line. Never throws:
/// a report that cannot be made (no report folder, a full disk) or one asked for while another is
/// being made shows the error box with the user text and the original message instead.
void ReportException(const ReportArguments& arguments);

/// The standard display of an error that escaped an event handler, through the report at the
/// callers' level: the full report where that level reaches kReportLevel, otherwise the plain
/// standard box (titled with the application title, the error's text).
void ReportUnexpectedException(const std::exception& error);

/// Installs the report at start-up: errors caught at a site (guardedAt) become ReportException at
/// the callers' level with the site's unit, routine and line; the standard display goes through
/// ReportUnexpectedException. Reads the operating system's name once.
void InstallExceptionReport();

/// Takes the picture of the whole desktop; a null image when there is no screen.
using DesktopCapture = std::function<QImage()>;
/// Hands the report archive to the user's mail program; false when that cannot be done.
using MailSender
    = std::function<bool(const QString& archivePath, const QString& subject, const QString& body)>;
/// Replace the desktop capture and the mail program (tests); empty restores the default. Each
/// returns the one replaced.
DesktopCapture setDesktopCapture(DesktopCapture capture);
MailSender setMailSender(MailSender sender);
QImage CaptureDesktop();
bool SendReportMail(const QString& archivePath, const QString& subject, const QString& body);

}
