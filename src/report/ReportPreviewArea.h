#pragma once

#include "report/ReportEngine.h"

#include <QAbstractScrollArea>

namespace contivo::report {

/// The pages of a prepared report, one under the other on a grey desk, at a zoom in percent (100:
/// the page's real size on a 96 dpi screen) or fitted to the width of the view. Only the pages in
/// view are drawn, so a report of a thousand pages shows its first page at once.
class ReportPreviewArea : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ReportPreviewArea(QWidget* parent = nullptr);

    /// The report shown (not owned; it must outlive the area or be replaced first).
    void setReport(const PreparedReport* report);
    int pageCount() const;
    /// The report shown got more pages (or its pages changed): updates the scroll range and draws
    /// again, keeping the place in view.
    void pagesAdded();

    static constexpr int kMinZoom = 20;
    static constexpr int kMaxZoom = 800;
    static constexpr int kZoomStep = 20;
    int zoom() const { return m_zoom; }
    /// Sets the zoom (kept within 20..800) and leaves page-width mode.
    void setZoom(int percent);
    /// Page width: the page fills the width of the view, now and when the view is resized.
    void setPageWidth();
    bool pageWidthMode() const { return m_pageWidth; }

    /// The page in view, 1-based (0 with no pages).
    int currentPage() const { return m_currentPage; }
    /// Scrolls so that the page's top is at the top of the view.
    void goToPage(int page);

    /// Marks a box (millimetres) of a page (1-based) and scrolls it into view; page 0 clears it.
    void setHighlight(int page, const QRectF& box);
    int highlightPage() const { return m_highlightPage; }

signals:
    void currentPageChanged(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double pxPerMm() const;
    int pageTop(int index) const;
    QSize pagePixels() const;
    void updateScrollBars();
    void updateCurrentPage();

    const PreparedReport* m_report = nullptr;
    int m_zoom = 100;
    bool m_pageWidth = false;
    int m_currentPage = 0;
    int m_highlightPage = 0;
    QRectF m_highlight;
};

}
