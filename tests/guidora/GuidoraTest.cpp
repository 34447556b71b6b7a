/*
 * Tests the help viewer: the link policy that classifies a link, resolved against the current
 * page, as a page to open inside the viewer, an external address, or a refusal with a message; the
 * reading of the start argument and of page bytes; and the window's page loading, link following,
 * history, error pages and text search. The window tests use the shipped Help folder in the
 * build's application folder, and made-up pages in a temporary folder. The last test starts the
 * standalone viewer program with one page path and checks that it stays up.
 */
#include "guidora/GuidoraWindow.h"
#include "guidora/HelpBrowser.h"
#include "guidora/LinkPolicy.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using guidora::GuidoraWindow;
using guidora::LinkDecision;
using guidora::LinkPolicy;

namespace {

// The shipped pages as the build lays them out in the application folder.
QString shippedHelp()
{
    // The path ends with a slash, so page names can be appended directly.
    return QStringLiteral(CONTIVO_APPDIR "/Help/");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Missing parent folders are created first; a failed ASSERT here ends only this helper, not
    // the calling test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(LinkPolicyTest, DecidesEachKindOfLink)
{
    // Relative links in the cases resolve against the folder of this page.
    const QUrl page = QUrl::fromLocalFile(QStringLiteral("/opt/contivo/Help/FormContivoMain.htm"));
    using Kind = LinkDecision::Kind;
    const struct {
        const char* link;
        Kind kind;
        const char* target;
    } cases[] = {
        { "FormDettagliCategoria.htm", Kind::OpenPage, "file:///opt/contivo/Help/FormDettagliCategoria.htm" },
        { "Indice.HTML#backup", Kind::OpenPage, "file:///opt/contivo/Help/Indice.HTML#backup" },
        { "#comandi", Kind::OpenPage, "file:///opt/contivo/Help/FormContivoMain.htm#comandi" },
        { "../Help/Altro.htm", Kind::OpenPage, "file:///opt/contivo/Help/Altro.htm" },
        { "https://www.example.org/a", Kind::OpenExternal, "https://www.example.org/a" },
        { "HTTP://www.example.org/", Kind::OpenExternal, "http://www.example.org/" },
        { "mailto:chi@example.org", Kind::OpenExternal, "mailto:chi@example.org" },
        { "img/principale.png", Kind::Refuse, "file:///opt/contivo/Help/img/principale.png" },
        { "../Interfacce/Movimenti.hdr", Kind::Refuse, "file:///opt/contivo/Interfacce/Movimenti.hdr" },
        { "file:///etc/passwd", Kind::Refuse, "file:///etc/passwd" },
        { "javascript:alert(1)", Kind::Refuse, "javascript:alert(1)" },
        { "ftp://example.org/x.htm", Kind::Refuse, "ftp://example.org/x.htm" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const LinkDecision decision = LinkPolicy::decide(QUrl(QString::fromUtf8(c.link)), page);
        EXPECT_EQ(decision.kind, c.kind);
        EXPECT_EQ(decision.target, QUrl(QString::fromUtf8(c.target)));
        // Only a refusal carries a message.
        EXPECT_EQ(decision.message.isEmpty(), c.kind != Kind::Refuse);
    }
    // The message quotes just the file name, not its folder.
    EXPECT_TRUE(LinkPolicy::decide(QUrl(QStringLiteral("img/principale.png")), page)
                    .message.contains(QStringLiteral("\"principale.png\" non è una pagina")));
}

TEST(LinkPolicyTest, ReadsTheArgumentAndThePageText)
{
    // Surrounding double quotes and blanks are stripped, a quoted empty argument gives a null
    // string, and a relative path is made absolute against the current folder.
    EXPECT_EQ(LinkPolicy::pageFromArgument(QStringLiteral("\"/a b/Help/P.htm\"")),
        QStringLiteral("/a b/Help/P.htm"));
    EXPECT_EQ(LinkPolicy::pageFromArgument(QStringLiteral("  /x/P.htm ")), QStringLiteral("/x/P.htm"));
    EXPECT_EQ(LinkPolicy::pageFromArgument(QStringLiteral("\"\"")), QString());
    EXPECT_EQ(LinkPolicy::pageFromArgument(QStringLiteral("P.htm")),
        QDir::current().absoluteFilePath(QStringLiteral("P.htm")));

    const struct {
        QByteArray bytes;
        QString text;
    } pages[] = {
        { "<p>perch\xC3\xA9</p>", QStringLiteral("<p>perché</p>") }, // UTF-8 without a charset
        { "<p>perch\xE9 \x80</p>", QStringLiteral("<p>perché €</p>") }, // the placeholder's code page
        { "<meta charset=\"windows-1252\"><p>\xE8</p>",
            QStringLiteral("<meta charset=\"windows-1252\"><p>è</p>") },
        { "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\xC3\xA8",
            QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">è") },
    };
    for (const auto& p : pages)
        EXPECT_EQ(LinkPolicy::decodePage(p.bytes), p.text) << p.bytes.toStdString();
}

class GuidoraWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // The text of the page now shown, without markup.
    QString plain() const { return m_window.browser()->toPlainText(); }

    QTemporaryDir m_dir;
    // Google Test builds a fresh fixture for each test, so every test starts with a new window and
    // an empty history.
    GuidoraWindow m_window;
};

TEST_F(GuidoraWindowTest, OpensAShippedPageAndFollowsItsLinks)
{
    const QString mainPage = shippedHelp() + QStringLiteral("FormContivoMain.htm");
    ASSERT_TRUE(QFile::exists(mainPage)) << mainPage.toStdString();
    m_window.openPage(mainPage);
    EXPECT_EQ(m_window.browser()->source(), QUrl::fromLocalFile(mainPage));
    EXPECT_TRUE(plain().contains(QStringLiteral("Exchange"))) << plain().toStdString();
    EXPECT_TRUE(m_window.windowTitle().endsWith(QStringLiteral(" - Guida di Contivo")));
    // The home page is Indice.htm in the shipped Help folder.
    EXPECT_EQ(m_window.homePage(), QUrl::fromLocalFile(shippedHelp() + QStringLiteral("Indice.htm")));

    // Every page link of the page leads to a page that exists.
    const QString html = m_window.browser()->toHtml();
    int followed = 0;
    for (const QString& target :
        { QStringLiteral("FormDettagliCategoria.htm"), QStringLiteral("Indice.htm") }) {
        // Each target must appear as a real href in the page, so the test follows links the page
        // really holds.
        ASSERT_TRUE(html.contains(QStringLiteral("href=\"") + target)) << target.toStdString();
        m_window.followLink(QUrl(target));
        EXPECT_EQ(m_window.browser()->source(), QUrl::fromLocalFile(shippedHelp() + target));
        EXPECT_FALSE(plain().contains(QStringLiteral("Pagina non disponibile")));
        ++followed;
    }
    EXPECT_EQ(followed, 2);

    // Back and forward through the history.
    m_window.browser()->backward();
    EXPECT_EQ(m_window.browser()->source(),
        QUrl::fromLocalFile(shippedHelp() + QStringLiteral("FormDettagliCategoria.htm")));
    m_window.browser()->backward();
    EXPECT_EQ(m_window.browser()->source(), QUrl::fromLocalFile(mainPage));
    EXPECT_TRUE(m_window.browser()->isForwardAvailable());
}

TEST_F(GuidoraWindowTest, EveryShippedPageLinksOnlyToPagesThatExist)
{
    const QStringList pages = QDir(shippedHelp()).entryList({ QStringLiteral("*.htm") });
    // At least ten pages are required, so a missing or empty Help folder fails instead of passing
    // with nothing checked.
    ASSERT_GE(pages.size(), 10);
    for (const QString& name : pages) {
        SCOPED_TRACE(name.toStdString());
        m_window.openPage(shippedHelp() + name);
        EXPECT_FALSE(m_window.browser()->documentTitle().isEmpty());
        // Every picture of the page is shipped too.
        QTextDocument* document = m_window.browser()->document();
        // Every fragment of the laid-out document is visited: pictures must exist in the Help
        // folder, and every link must either open an existing page or go outside, so no shipped
        // link is refused.
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (format.isImageFormat()) {
                    const QString image = format.toImageFormat().name();
                    EXPECT_TRUE(QFile::exists(shippedHelp() + image)) << image.toStdString();
                }
                if (format.isAnchor()) {
                    const QUrl href(format.anchorHref());
                    const LinkDecision decision
                        = LinkPolicy::decide(href, QUrl::fromLocalFile(shippedHelp() + name));
                    if (decision.kind == LinkDecision::Kind::OpenPage)
                        EXPECT_TRUE(QFile::exists(decision.target.toLocalFile()))
                            << href.toString().toStdString();
                    else
                        EXPECT_EQ(decision.kind, LinkDecision::Kind::OpenExternal)
                            << href.toString().toStdString();
                }
            }
        }
    }
}

TEST_F(GuidoraWindowTest, ARefusedLinkStaysOnThePageAndSaysWhy)
{
    const QString page = m_dir.path() + QStringLiteral("/Pagina.htm");
    writeFile(
        page, "<html><head><title>Prova</title></head><body><a href=\"dati.csv\">dati</a></body></html>");
    writeFile(m_dir.path() + QStringLiteral("/dati.csv"), "a;b\n");
    m_window.openPage(page);
    // The target file exists, yet a link to it is refused for not being a page, so the page, its
    // title and history stay as they were and the status bar says why.
    m_window.followLink(QUrl(QStringLiteral("dati.csv")));
    EXPECT_EQ(m_window.browser()->source(), QUrl::fromLocalFile(page));
    EXPECT_TRUE(m_window.statusText().contains(QStringLiteral("\"dati.csv\" non è una pagina")))
        << m_window.statusText().toStdString();
    EXPECT_EQ(m_window.windowTitle(), QStringLiteral("Prova - Guida di Contivo"));
}

TEST_F(GuidoraWindowTest, AMissingPageShowsAClearMessage)
{
    const QString missing = m_dir.path() + QStringLiteral("/Assente.htm");
    // A missing file yields an error page in the browser, naming the path with native separators
    // and using the error as the window title.
    m_window.openPage(missing);
    EXPECT_TRUE(plain().contains(QStringLiteral("Pagina non disponibile")));
    EXPECT_TRUE(plain().contains(QStringLiteral("il file non esiste")));
    EXPECT_TRUE(plain().contains(QDir::toNativeSeparators(missing)));
    EXPECT_EQ(m_window.windowTitle(), QStringLiteral("Pagina non disponibile - Guida di Contivo"));
}

TEST_F(GuidoraWindowTest, AnUnreadablePageShowsAClearMessage)
{
    const QString locked = m_dir.path() + QStringLiteral("/Chiusa.htm");
    writeFile(locked, "<html><body>segreto</body></html>");
    // The file keeps only owner write permission; root can still read it, so the test is skipped
    // there.
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    if (QFileInfo(locked).isReadable())
        GTEST_SKIP() << "running as root: permissions do not stop reads";
    m_window.openPage(locked);
    EXPECT_TRUE(plain().contains(QStringLiteral("Pagina non disponibile")));
    EXPECT_FALSE(plain().contains(QStringLiteral("segreto")));
}

TEST_F(GuidoraWindowTest, FindsTextInThePageFromEitherEnd)
{
    const QString page = m_dir.path() + QStringLiteral("/Pagina.htm");
    writeFile(page, "<html><body><p>alfa beta</p><p>gamma beta</p></body></html>");
    m_window.openPage(page);
    // Each search starts after the current selection, so the second match lies further down the
    // page.
    ASSERT_TRUE(m_window.findText(QStringLiteral("beta")));
    const int first = m_window.browser()->textCursor().selectionStart();
    ASSERT_TRUE(m_window.findText(QStringLiteral("beta")));
    const int second = m_window.browser()->textCursor().selectionStart();
    EXPECT_GT(second, first);
    // Past the last one the search starts again from the top.
    ASSERT_TRUE(m_window.findText(QStringLiteral("beta")));
    EXPECT_EQ(m_window.browser()->textCursor().selectionStart(), first);
    EXPECT_TRUE(m_window.statusText().contains(QStringLiteral("dall'inizio")));
    EXPECT_FALSE(m_window.findText(QStringLiteral("delta")));
    EXPECT_TRUE(m_window.statusText().contains(QStringLiteral("non si trova")));
}

// The real viewer program started as the program starts it: one argument, the page path.
TEST(GuidoraProgramTest, StartsOnThePageGivenAsItsOneArgument)
{
    QProcess viewer;
    // The viewer program is shipped in the Help folder beside the pages.
    viewer.setProgram(shippedHelp() + QStringLiteral("Guidora"));
    viewer.setArguments({ shippedHelp() + QStringLiteral("FormContivoMain.htm") });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    viewer.setProcessEnvironment(env);
    viewer.start();
    ASSERT_TRUE(viewer.waitForStarted(30000)) << viewer.errorString().toStdString();
    // Still running after a moment: it shows the page and waits for the user.
    EXPECT_FALSE(viewer.waitForFinished(1500)) << viewer.readAllStandardError().toStdString();
    // The viewer waits for the user and never ends by itself, so it is killed and reaped before
    // the test returns.
    viewer.kill();
    viewer.waitForFinished(10000);
}

}
