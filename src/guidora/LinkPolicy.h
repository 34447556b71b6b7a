#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace guidora {

/// What the viewer does with a clicked link.
struct LinkDecision {
    enum class Kind {
        OpenPage, ///< show the page (or the place in a page) in the viewer
        OpenExternal, ///< hand the link to the desktop (web pages, mail)
        Refuse, ///< not followed; the message says why
    };
    Kind kind = Kind::Refuse;
    QUrl target; ///< the link resolved against the page it was clicked on
    QString message; ///< for the status bar when the link is refused
};

/// The viewer's rules for links and pages, kept apart from the window so they can be tested.
class LinkPolicy {
public:
    /// Decides about a link clicked on the page at currentPage: a link to a help page (.htm,
    /// .html) or to a place in one is followed in the viewer; http, https and mailto links go to
    /// the desktop; a local file that is not a page and any other scheme are refused.
    static LinkDecision decide(const QUrl& link, const QUrl& currentPage);

    /// True for the file names the viewer shows as pages (.htm and .html, any case).
    static bool isPage(const QString& path);

    /// The page path from the viewer's one argument: surrounding blanks and double quotes are
    /// dropped (the argument may arrive still quoted), a relative path is made absolute.
    static QString pageFromArgument(const QString& argument);

    /// The text of a page file: the charset its meta tag names; without one UTF-8 when the bytes
    /// are valid UTF-8, otherwise code page 1252 (the placeholder pages the program writes).
    static QString decodePage(const QByteArray& bytes);

    /// The page shown in place of one that is missing or unreadable (reason: the system's text).
    static QString unavailablePage(const QString& path, const QString& reason);
};

}
