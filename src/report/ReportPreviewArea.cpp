/*
 * Lays out the pages of a prepared report as a vertical stack in a scroll area, and paints only
 * the pages that meet the viewport, each through PaintPage. Everything follows from one scale,
 * pxPerMm, taken either from the zoom percent or, in page-width mode, from the viewport width;
 * pagePixels and pageTop turn that scale into the page size and page offsets. When the scale or
 * the page count changes, updateScrollBars has to run before any scrolling, because goToPage and
 * setHighlight set scroll values that the current range clamps. Scrolling updates the current
 * page, which is reported through currentPageChanged.
 */
#include "report/ReportPreviewArea.h"

#include "report/ReportOutput.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace contivo::report {

namespace {
constexpr int kGap = 12; ///< pixels between pages and around them
// At 100% zoom this gives 96 / 25.4 ≈ 3.78 pixels per millimetre.
constexpr double kScreenDpi = 96.0;
}

ReportPreviewArea::ReportPreviewArea(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("Anteprima"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // An always-present vertical bar keeps the viewport width from changing when the range appears
    // or vanishes, and page-width mode takes its scale from that width.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // paintEvent fills the exposed area itself, so Qt does not need to clear the viewport first.
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
}

void ReportPreviewArea::setReport(const PreparedReport* report)
{
    m_report = report;
    m_highlightPage = 0;
    m_currentPage = pageCount() > 0 ? 1 : 0;
    updateScrollBars();
    // This runs after updateScrollBars so that the range already matches the new report; a new
    // report always starts at its top.
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void ReportPreviewArea::pagesAdded()
{
    updateScrollBars();
    // Only the first arrival of pages changes the current page, from 0 to 1; the scroll value is
    // left alone, which keeps the reader's place.
    if (m_currentPage == 0 && pageCount() > 0) {
        m_currentPage = 1;
        emit currentPageChanged(1);
    }
    viewport()->update();
}

int ReportPreviewArea::pageCount() const
{
    return m_report ? int(m_report->pages.size()) : 0;
}

double ReportPreviewArea::pxPerMm() const
{
    // Viewport width minus the gaps on both sides, divided by the page width in mm, and never
    // below 1 px/mm. Example: 818 px and an A4 page give (818 − 24) / 210 ≈ 3.78.
    if (m_pageWidth && m_report) {
        const double width = viewport()->width() - 2 * kGap;
        return std::max(1.0, width / m_report->pageSize.width());
    }
    // 100% → 3.78 px/mm; 200% → 7.56 px/mm.
    return m_zoom / 100.0 * kScreenDpi / 25.4;
}

QSize ReportPreviewArea::pagePixels() const
{
    if (!m_report)
        return QSize();
    // The size is rounded up, so the pixel page covers the whole fractional size. A4 at 100%:
    // 793.7 × 1122.5 → 794 × 1123.
    return QSize(int(std::ceil(m_report->pageSize.width() * pxPerMm())),
        int(std::ceil(m_report->pageSize.height() * pxPerMm())));
}

int ReportPreviewArea::pageTop(int index) const
{
    // Every page has the same height, so offsets are linear. At 100% A4, index 2 starts at 12 + 2
    // × 1135 = 2282. pageTop(pageCount()) is the full content height, including the last gap.
    return kGap + index * (pagePixels().height() + kGap);
}

void ReportPreviewArea::setZoom(int percent)
{
    // The page is remembered before the scale changes, because afterwards the old scroll value
    // points at a different place.
    const int page = m_currentPage;
    m_pageWidth = false;
    m_zoom = std::clamp(percent, kMinZoom, kMaxZoom);
    updateScrollBars();
    goToPage(page);
}

void ReportPreviewArea::setPageWidth()
{
    const int page = m_currentPage;
    m_pageWidth = true;
    // The zoom the page width amounts to, so zooming in or out from here goes on from it.
    if (m_report)
        m_zoom = std::clamp(int(std::lround(pxPerMm() * 25.4 / kScreenDpi * 100)), kMinZoom, kMaxZoom);
    updateScrollBars();
    goToPage(page);
}

void ReportPreviewArea::goToPage(int page)
{
    if (pageCount() == 0)
        return;
    page = std::clamp(page, 1, pageCount());
    // Page 1 maps to value 0, and every page's top sits kGap below the view's top. Setting the
    // value runs scrollContentsBy, whose probe may choose another page; the check below then makes
    // the requested page current. The range clamps the value, so the last pages may not reach the
    // top.
    verticalScrollBar()->setValue(pageTop(page - 1) - kGap);
    if (m_currentPage != page) {
        m_currentPage = page;
        emit currentPageChanged(page);
    }
    viewport()->update();
}

void ReportPreviewArea::setHighlight(int page, const QRectF& box)
{
    m_highlightPage = page;
    m_highlight = box;
    // An out-of-range page or page 0 is still stored, but it scrolls nothing; paintEvent shows a
    // box only on the page equal to m_highlightPage.
    if (page > 0 && page <= pageCount()) {
        const double scale = pxPerMm();
        // The box is converted from mm to content pixels. Example: page 2, top 50 mm at 3.78 px/mm
        // → 1147 + 189 = 1336.
        const int top = pageTop(page - 1) + int(box.top() * scale);
        const int bottom = pageTop(page - 1) + int(box.bottom() * scale);
        QScrollBar* bar = verticalScrollBar();
        // The view scrolls only when part of the box lies outside it, and then puts the box's top
        // a third of the way down.
        if (top < bar->value() || bottom > bar->value() + viewport()->height())
            bar->setValue(std::max(0, top - viewport()->height() / 3));
        const int x = int(box.left() * scale);
        QScrollBar* hbar = horizontalScrollBar();
        if (x < hbar->value() || x > hbar->value() + viewport()->width() - 20)
            hbar->setValue(std::max(0, x - 20));
        if (m_currentPage != page) {
            m_currentPage = page;
            emit currentPageChanged(page);
        }
    }
    viewport()->update();
}

void ReportPreviewArea::updateScrollBars()
{
    const QSize page = pagePixels();
    // The content height minus one viewport is the largest scroll value. The horizontal range is 0
    // when the page and its gaps fit, and paintEvent then centres the page.
    const int total = pageCount() > 0 ? pageTop(pageCount()) : 0;
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(std::max(20, page.height() / 20));
    horizontalScrollBar()->setRange(0, std::max(0, page.width() + 2 * kGap - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(20);
}

void ReportPreviewArea::updateCurrentPage()
{
    if (pageCount() == 0)
        return;
    const int step = pagePixels().height() + kGap;
    // The page is read one third down the view. Example: step 1135, value 1000, viewport 600 →
    // probe 1200 → page 1200 / 1135 + 1 = 2.
    const int probe = verticalScrollBar()->value() + viewport()->height() / 3;
    const int page = std::clamp(probe / std::max(1, step) + 1, 1, pageCount());
    if (page != m_currentPage) {
        m_currentPage = page;
        emit currentPageChanged(page);
    }
}

void ReportPreviewArea::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    const int page = m_currentPage;
    updateScrollBars();
    // In page-width mode a resize changes the scale itself, so the zoom is derived again and the
    // remembered page is scrolled back into place. In zoom mode only the ranges change.
    if (m_pageWidth) {
        m_zoom = std::clamp(int(std::lround(pxPerMm() * 25.4 / kScreenDpi * 100)), kMinZoom, kMaxZoom);
        goToPage(page);
    }
}

// The deltas are ignored: nothing is moved, and the whole viewport is painted again from the
// scroll values.
void ReportPreviewArea::scrollContentsBy(int, int)
{
    updateCurrentPage();
    viewport()->update();
}

void ReportPreviewArea::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), QColor(0x80, 0x86, 0x8c));
    if (pageCount() == 0)
        return;
    const QSize size = pagePixels();
    const double scale = pxPerMm();
    // A page narrower than the view is centred; a wider one starts at kGap and shifts with the
    // horizontal scroll.
    const int left
        = std::max(kGap, (viewport()->width() - size.width()) / 2) - horizontalScrollBar()->value();
    const int scroll = verticalScrollBar()->value();
    const int step = size.height() + kGap;
    // Pages above the view are skipped without being visited. Example: scroll 2300, step 1135 →
    // (2300 − 12) / 1135 = 2, so painting starts at index 2.
    const int first = std::max(0, (scroll - kGap) / std::max(1, step));
    for (int i = first; i < pageCount(); ++i) {
        const int top = pageTop(i) - scroll;
        // Pages are in order, so the first page below the view ends the loop.
        if (top > viewport()->height())
            break;
        const QRect pageRect(left, top, size.width(), size.height());
        // The shadow is drawn before the white page and offset by 3 px, so only its right and
        // bottom edges show.
        painter.fillRect(pageRect.translated(3, 3), QColor(0, 0, 0, 70));
        painter.fillRect(pageRect, Qt::white);
        PaintPage(painter, m_report->pages[size_t(i)], QPointF(left, top), scale,
            m_highlightPage == i + 1 ? m_highlight : QRectF());
    }
}

}
