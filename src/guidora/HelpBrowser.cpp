/*
 * Reads help pages for the text browser. A resource that is HTML and names a local file is checked
 * and read here, then decoded through LinkPolicy; every other resource goes to QTextBrowser's own
 * loader.
 */
#include "guidora/HelpBrowser.h"

#include "guidora/LinkPolicy.h"

#include <QFile>
#include <QFileInfo>
#include <QTextDocument>

namespace guidora {

HelpBrowser::HelpBrowser(QWidget* parent)
    : QTextBrowser(parent)
{
    // Links are decided by the window (pages, web links, refused files).
    setOpenLinks(false);
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name)
{
    // Images, style sheets and URLs that are not files keep the base behaviour. Local HTML passes
    // the checks below, so a missing page, a folder or an unreadable file each yields LinkPolicy's
    // message page in its place.
    if (type != QTextDocument::HtmlResource || !name.isLocalFile())
        return QTextBrowser::loadResource(type, name);
    const QString path = name.toLocalFile();
    if (!QFileInfo::exists(path))
        return LinkPolicy::unavailablePage(path, QStringLiteral("il file non esiste."));
    if (QFileInfo(path).isDir())
        return LinkPolicy::unavailablePage(path, QStringLiteral("il percorso indica una cartella."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return LinkPolicy::unavailablePage(path, file.errorString() + QLatin1Char('.'));
    return LinkPolicy::decodePage(file.readAll());
}

}
