#pragma once

#include "report/ReportOutput.h"

#include <QByteArray>

namespace contivo::report {

/// The report as an HTML page that keeps each page's layout: one block of the page's size per
/// page (a page break after each when printed), every text, line and box absolutely positioned
/// in millimetres with its font, colours and frame. UTF-8, XHTML-clean (every tag closed).
QByteArray ReportLayoutHtml(const PreparedReport& header, const PageSource& pages);

/// The report as an RTF document that keeps each page's layout: the paper size of the report,
/// every text in a frame placed from the page's corner (\pvpg\phpg\posx\posy\absw\absh) with its
/// font, size, style, colour and alignment, lines and boxes as drawing shapes placed from the
/// page's corner behind the texts, and a page break after each page but the last. 7-bit RTF.
QByteArray ReportLayoutRtf(const PreparedReport& header, const PageSource& pages);

/// A text as 7-bit RTF: backslash, { and } escaped, a tab as \tab, other control characters dropped,
/// characters past ASCII as \uN? (N the signed 16-bit code, "?" for readers without Unicode).
QString RtfEscaped(const QString& text);

}
