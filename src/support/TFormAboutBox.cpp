/*
 * Builds the about dialog: a fixed-size box with an introductory text, a logo, a panel of
 * scrolling credits, contact and donation links, and an OK button. While the panel is visible, its
 * timer moves the lines up one pixel per tick. paintEvent draws every line offset from the bottom
 * edge by the current position. The credit lines are rebuilt on every show. CreateAboutBox builds
 * the box under a guard that can yield null, and ShowAboutBox runs it modally through RunModal,
 * which tests can intercept.
 */
#include "support/TFormAboutBox.h"

#include "base/AppInfo.h"
#include "base/SystemFormats.h"
#include "platform/Folders.h"
#include "support/Guard.h"
#include "support/Help.h"
#include "support/Seams.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace contivo {

namespace {

constexpr int kClientWidth = 312;
constexpr int kClientHeight = 337;
// One pixel every 40 ms gives 25 pixels of scrolling per second.
constexpr int kScrollIntervalMs = 40;
const QColor kCreditsBackground(0x1f, 0x3f, 0x6f);
const QColor kCreditsText(0xff, 0xff, 0xff);

QString htmlLink(const QString& target, const QString& text)
{
    // Only the visible text is HTML-escaped; the target is inserted as given.
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(target, text.toHtmlEscaped());
}

}

// ---- credits ---------------------------------------------------------------------------------

CreditsPanel::CreditsPanel(QWidget* parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    // Without auto-fill the Window colour set below would not paint the background.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kCreditsBackground);
    palette.setColor(QPalette::WindowText, kCreditsText);
    setPalette(palette);
    m_timer->setInterval(kScrollIntervalMs);
    // The timer is started and stopped by the show and hide events, so scrolling happens only
    // while the panel is visible.
    connect(m_timer, &QTimer::timeout, this, &CreditsPanel::step);
}

void CreditsPanel::setLines(const QStringList& lines)
{
    m_lines = lines;
    // Resetting the position makes the new lines enter again from the bottom edge.
    m_position = 0;
    update();
}

int CreditsPanel::cycleLength() const
{
    // Example: a height of 104 with 9 lines of 16 px gives 104 + 144 = 248 pixels, which takes
    // about 9.9 s at 40 ms per step.
    return height() + static_cast<int>(m_lines.size()) * fontMetrics().lineSpacing();
}

void CreditsPanel::step()
{
    ++m_position;
    // At the full cycle length the last line's top is minus one line height, so every line has
    // left the top. Going back to 0 restarts the pass below the bottom edge.
    if (m_position > cycleLength())
        m_position = 0;
    update();
}

void CreditsPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const int lineHeight = fontMetrics().lineSpacing();
    // At position 0 the first line's top equals height(), just outside the visible area.
    int top = height() - m_position;
    for (int i = 0; i < m_lines.size(); ++i, top += lineHeight) {
        // Lines lying wholly above or below the panel are not drawn.
        if (top + lineHeight < 0 || top > height())
            continue;
        QFont font = this->font();
        // The program's name stands out as the title of the credits.
        font.setBold(i == 0);
        painter.setFont(font);
        // Each line is drawn in a rectangle inset by 4 px on each side and centred in it.
        painter.drawText(
            QRect(4, top, width() - 8, lineHeight), Qt::AlignHCenter | Qt::AlignVCenter, m_lines[i]);
    }
}

void CreditsPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

void CreditsPanel::hideEvent(QHideEvent* event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

// ---- about box -------------------------------------------------------------------------------

TFormAboutBox::TFormAboutBox(QWidget* parent)
    : QDialog(parent)
    , m_credits(new CreditsPanel)
{
    // The object name must be set before EnableHelpKey, because the help page is chosen by object
    // name.
    setObjectName(QStringLiteral("FormAboutBox"));
    setWindowTitle(QStringLiteral("Autore"));
    // The title-bar help button is removed; help is reached with F1 instead.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    EnableHelpKey(this);

    auto* intro = new QLabel(QStringLiteral(
        "Contivo è un programma gratuito, ma ogni contributo al suo sviluppo è bene accetto.<br><br>"
        "Si può contribuire segnalando errori, o suggerendo migliorie e nuove funzioni, oppure è possibile "
        "incentivare il progetto effettuando una donazione."));
    intro->setObjectName(QStringLiteral("MemoInfo"));
    intro->setTextFormat(Qt::RichText);
    intro->setWordWrap(true);
    intro->setFrameShape(QFrame::StyledPanel);
    intro->setMargin(4);
    intro->setAutoFillBackground(true);
    QPalette introPalette = intro->palette();
    introPalette.setColor(QPalette::Window, QColor(0xff, 0xfb, 0xe6));
    introPalette.setColor(QPalette::WindowText, QColor(0x30, 0x30, 0x30));
    intro->setPalette(introPalette);
    // The box keeps its design size, so its texts use a slightly smaller font than the dialog's.
    QFont small = font();
    // Example: a 9 pt dialog font becomes 7.65 pt.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    intro->setFont(small);

    auto* logo = new QLabel;
    logo->setObjectName(QStringLiteral("ImgLogo"));
    logo->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    const QPixmap picture(SottocartellaProgramma(QStringLiteral("pics")) + QStringLiteral("Logo.png"));
    // A missing logo leaves the label empty, but its fixed 100 px width keeps the layout
    // unchanged.
    if (!picture.isNull())
        logo->setPixmap(picture);
    logo->setFixedWidth(100);

    m_credits->setObjectName(QStringLiteral("PnlCrediti"));
    m_credits->setFixedHeight(104);
    auto* middle = new QHBoxLayout;
    middle->addWidget(logo);
    // Stretch factor 1 gives the credits all the width left over beside the logo.
    middle->addWidget(m_credits, 1);

    auto* contact = new QLabel(QStringLiteral("Per eventuali segnalazioni scrivere a:<br>")
        + htmlLink(QStringLiteral("mailto:") + QLatin1String(kMakerContact), QLatin1String(kMakerContact)));
    contact->setObjectName(QStringLiteral("LblContatti"));
    contact->setTextFormat(Qt::RichText);
    // Clicking a link opens it through the desktop, so no handler is needed.
    contact->setOpenExternalLinks(true);
    auto* donation = new QLabel(QStringLiteral("Per fare una donazione visitare:<br>")
        + htmlLink(QLatin1String(kMakerWebSite), QStringLiteral("www.stellaro.it")));
    donation->setObjectName(QStringLiteral("LblDonazione"));
    donation->setTextFormat(Qt::RichText);
    donation->setOpenExternalLinks(true);
    contact->setFont(small);
    donation->setFont(small);

    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("BtnOK"));
    ok->setDefault(true);
    ok->setMinimumWidth(88);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(intro);
    layout->addLayout(middle);
    layout->addWidget(contact);
    layout->addWidget(donation);
    // The stretch pushes the OK button row to the bottom of the box.
    layout->addStretch(1);
    layout->addLayout(buttons);

    // Single border: the client area keeps its size.
    setFixedSize(kClientWidth, kClientHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centres the box on the primary screen's free area. For example, an area of 1920×1040 at
        // 0,0 gives x 804 and y 351.
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

QStringList TFormAboutBox::creditLines(const QString& programFile)
{
    QString modified;
    const QFileInfo info(programFile);
    // When the file cannot be read, the date line stays empty, so the list still has nine rows.
    if (info.isFile() && info.isReadable()) {
        const QDateTime when = info.lastModified();
        modified = SystemFormats::formatDate(when.date()) + QLatin1Char(' ')
            + when.time().toString(SystemFormats::longTimeFormat());
    }
    // The first entry is drawn in bold by the panel, and the empty strings become blank spacer
    // rows.
    return {
        QString::fromLatin1(kAppTitle),
        QStringLiteral("Versione ") + QLatin1String(kAppVersion),
        QString(),
        QStringLiteral("Ultima Modifica"),
        modified,
        QString(),
        QStringLiteral("Visita il sito di ") + QLatin1String(kMakerName),
        QStringLiteral("www.stellaro.it"),
        QString(),
    };
}

void TFormAboutBox::FormShow()
{
    // Rebuilding the lines on every show keeps the date current and restarts the scroll.
    m_credits->setLines(creditLines(QCoreApplication::applicationFilePath()));
}

void TFormAboutBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The base handling runs first, then the credits are filled through guarded.
    guarded([this] { FormShow(); });
}

std::unique_ptr<TFormAboutBox> CreateAboutBox(QWidget* parent)
{
    std::unique_ptr<TFormAboutBox> box;
    // If construction fails, box stays null, and ShowAboutBox tests for that.
    guardedAt(
        CatchSite { QStringLiteral("Errore nella creazione della finestra."), "AboutBox", "Create", 57 },
        [&] { box = std::make_unique<TFormAboutBox>(parent); });
    return box;
}

void ShowAboutBox(QWidget* parent)
{
    if (const std::unique_ptr<TFormAboutBox> box = CreateAboutBox(parent))
        RunModal(*box);
}

}
