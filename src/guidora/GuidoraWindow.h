#pragma once

#include <QMainWindow>
#include <QUrl>

class QAction;
class QLabel;
class QLineEdit;
class QWidget;

namespace guidora {

class HelpBrowser;

/// The help viewer's window: the page, back, forward, the index page, find in page and links
/// between pages; web links open in the desktop's browser.
class GuidoraWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit GuidoraWindow(QWidget* parent = nullptr);

    /// Shows the page (an absolute path); it becomes the page Indice returns to when there is no
    /// index page beside it.
    void openPage(const QString& path);

    HelpBrowser* browser() const { return m_browser; }
    /// The page Indice shows.
    QUrl homePage() const { return m_home; }
    /// The text on the status bar.
    QString statusText() const;

    /// Follows a link as a click on it does.
    void followLink(const QUrl& link);
    /// Looks for the text from the cursor on (backwards when asked), starting again from the other
    /// end of the page; false when the page does not hold it.
    bool findText(const QString& text, bool backward = false);

private:
    void buildActions();
    void buildFindBar();
    void showFindBar();
    void updateTitle();
    void showStatus(const QString& text);

    HelpBrowser* m_browser;
    QUrl m_home;
    QAction* m_back = nullptr;
    QAction* m_forward = nullptr;
    QWidget* m_findBar = nullptr;
    QLineEdit* m_findEdit = nullptr;
    QLabel* m_status = nullptr;
};

}
