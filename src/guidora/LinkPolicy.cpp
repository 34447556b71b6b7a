/*
 * Holds the viewer's rules for links and pages as static functions that share no state. decide()
 * resolves a clicked link against the current page and sorts it into follow, hand to the desktop
 * or refuse. decodePage() turns page bytes into text for HelpBrowser. pageFromArgument() and
 * unavailablePage() serve startup and failed loads.
 */
#include "guidora/LinkPolicy.h"

#include "base/Cp1252.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace guidora {

namespace {

bool isLocal(const QUrl& url)
{
    // A URL with no scheme counts as local, so bare relative links and file URLs are treated
    // alike.
    return url.scheme().isEmpty() || url.isLocalFile();
}

QString fileName(const QUrl& url)
{
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    return QFileInfo(path).fileName();
}

}

bool LinkPolicy::isPage(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("htm") || suffix == QLatin1String("html");
}

LinkDecision LinkPolicy::decide(const QUrl& link, const QUrl& currentPage)
{
    LinkDecision decision;
    decision.target = currentPage.isValid() && link.isRelative() ? currentPage.resolved(link) : link;
    const QString scheme = decision.target.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("mailto")) {
        decision.kind = LinkDecision::Kind::OpenExternal;
        return decision;
    }
    // Anything that is not local at this point, such as an ftp or custom scheme, is refused, and
    // the message shows the link as it was written.
    if (!isLocal(decision.target)) {
        decision.message
            = QStringLiteral("Collegamento non seguito: il tipo di indirizzo \"%1\" non è gestito.")
                  .arg(link.toDisplayString());
        return decision;
    }
    // A place in the page on screen, or a page of the guide.
    const bool samePage = link.path().isEmpty() && link.hasFragment();
    if (samePage || isPage(decision.target.path())) {
        decision.kind = LinkDecision::Kind::OpenPage;
        return decision;
    }
    decision.message = QStringLiteral("Collegamento non seguito: \"%1\" non è una pagina della guida.")
                           .arg(fileName(decision.target));
    return decision;
}

QString LinkPolicy::pageFromArgument(const QString& argument)
{
    QString path = argument.trimmed();
    // Quotes are stripped only as a matching pair; the argument "" becomes empty and yields an
    // empty path, which main treats as no page.
    if (path.size() >= 2 && path.startsWith(QLatin1Char('"')) && path.endsWith(QLatin1Char('"')))
        path = path.mid(1, path.size() - 2);
    if (path.isEmpty())
        return {};
    return QFileInfo(path).absoluteFilePath();
}

QString LinkPolicy::decodePage(const QByteArray& bytes)
{
    // The charset named by the page's head wins.
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9_.:-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    // Only the first 2048 bytes are searched. They are read as Latin-1 so that every byte maps to
    // one character and the ASCII meta tag is found whatever the page's real encoding.
    const QRegularExpressionMatch match = charset.match(QString::fromLatin1(bytes.left(2048)));
    if (match.hasMatch()) {
        // Latin-1 names are grouped with the cp1252 ones, so these labels are decoded with code
        // page 1252.
        const QString name = match.captured(1).toLower();
        if (name == QLatin1String("windows-1252") || name == QLatin1String("cp1252")
            || name == QLatin1String("iso-8859-1") || name == QLatin1String("latin1"))
            return contivo::cp1252::decode(bytes);
        // An unknown charset name leaves the decoder invalid, and the text falls through to the
        // UTF-8 test.
        QStringDecoder named(name.toLatin1().constData());
        if (named.isValid())
            return named.decode(bytes);
    }
    // The decoder is stateless, so hasError covers the whole buffer; a page that is not valid
    // UTF-8 is then read as code page 1252.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return contivo::cp1252::decode(bytes);
}

QString LinkPolicy::unavailablePage(const QString& path, const QString& reason)
{
    // Both path and reason are HTML-escaped, so a file name holding < or & cannot change the
    // message markup.
    return QStringLiteral("<html><head><title>Pagina non disponibile</title></head><body>"
                          "<h2>Pagina non disponibile</h2>"
                          "<p>La pagina della guida<br><b>%1</b><br>non può essere mostrata: %2</p>"
                          "<p>Usare <b>Indietro</b> per tornare alla pagina precedente o <b>Indice</b> "
                          "per l'elenco delle pagine.</p></body></html>")
        .arg(QDir::toNativeSeparators(path).toHtmlEscaped(), reason.toHtmlEscaped());
}

}
