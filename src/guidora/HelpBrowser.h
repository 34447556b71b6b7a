#pragma once

#include <QTextBrowser>

namespace guidora {

/// The page area: reads pages itself so that a missing or unreadable page shows a clear message
/// in its place and a page in code page 1252 keeps its accented letters.
class HelpBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit HelpBrowser(QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;
};

}
