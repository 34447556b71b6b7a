/*
 * Shows an error report in a modal window and passes it on. The report text and screenshot path
 * are set from outside. Invia and Salva then turn the files in the report folder into an archive
 * through BuildReportArchive. Invia hands that archive to the ReportSender when one was given, and
 * otherwise to the desktop's mail program. Salva copies the archive's bytes to a file the user
 * chooses. Each handler runs through guarded, and eventFilter watches the path strip for resizes
 * (its children are laid out by hand) and the path field for double-clicks.
 */
#include "diag/TFormExceptMessage.h"

#include "base/AtomicFile.h"
#include "diag/ExceptionReport.h"
#include "diag/ReportArchive.h"
#include "support/DialogProvider.h"
#include "support/Guard.h"
#include "support/MessageBoxes.h"
#include "support/SystemHelpers.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace contivo {
namespace {

constexpr int kPathNarrowing = 33; // the path field is this much narrower than its strip
constexpr int kButtonGap = 3; // "..." stands this far right of the path field

}

QString TFormExceptMessage::helpText()
{
    // The text goes to a QTextEdit through setHtml, so the <br> and <b> tags are rendered, not
    // shown.
    return QStringLiteral(
        "Si è verificato un errore inatteso nell'applicazione. L'errore rappresenta una anomalia del "
        "programma che può derivare da incongruenze ed omissioni nel codice, manomissioni volontarie o "
        "involantarie dei file di supporto o da confilitti non previsti con il sistema ospitante.<br><br>"
        "<b>Assistenza:</b> Ai fini di garantire una più rapida comprensione ed analisi del problema "
        "verificatosi è possibile salvare le informazioni dell'errore in un file di testo tramite il "
        "pulsante <b>Salva</b> e inviarlo via mail all'assistenza Stellaro.  Se la connessione internet è "
        "attiva, è possibile inviare direttamente il messaggio di errore premendo il pulsante <b>Invia</b>.");
}

TFormExceptMessage::TFormExceptMessage(ReportSender* sender, QWidget* parent)
    : TModalForm(parent)
    , m_sender(sender)
{
    setObjectName(QStringLiteral("FormExceptMessage"));
    setWindowTitle(QStringLiteral("Errore nell'applicazione"));
    // This is the starting size, and the centring at the end of the constructor uses it.
    resize(438, 444);

    m_aiuto = new QTextEdit(this);
    m_aiuto->setObjectName(QStringLiteral("Aiuto"));
    m_aiuto->setReadOnly(true);
    m_aiuto->setFixedHeight(150);
    m_aiuto->setHtml(helpText());

    m_titoloErrore = new QLabel(QStringLiteral(" Info errore"), this);
    m_titoloErrore->setObjectName(QStringLiteral("TitoloErrore"));
    m_titoloErrore->setAutoFillBackground(true);
    m_titoloErrore->setStyleSheet(
        QStringLiteral("QLabel { background: #3a5f8f; color: white; font-weight: bold; padding: 2px; }"));

    m_memoErrore = new QPlainTextEdit(this);
    m_memoErrore->setObjectName(QStringLiteral("MemoErrore"));
    m_memoErrore->setReadOnly(true);
    m_memoErrore->setLineWrapMode(QPlainTextEdit::NoWrap);

    // The strip has no layout: PnlImmagineResize places the path field and the "..." button each
    // time the strip is resized.
    m_pnlImmagine = new QWidget(this);
    m_pnlImmagine->setObjectName(QStringLiteral("PnlImmagine"));
    m_pnlImmagine->setFixedHeight(24);
    m_editFileImmagine = new QLineEdit(m_pnlImmagine);
    m_editFileImmagine->setObjectName(QStringLiteral("EditS_FileImmagine"));
    m_editFileImmagine->setReadOnly(true);
    // This filter and the one on the strip both go to eventFilter: a double-click on the field
    // opens the image, and a resize of the strip lays it out.
    m_editFileImmagine->installEventFilter(this);
    m_btnMostraImmagine = new QToolButton(m_pnlImmagine);
    m_btnMostraImmagine->setObjectName(QStringLiteral("BtnMostraImmagine"));
    m_btnMostraImmagine->setText(QStringLiteral("..."));
    m_pnlImmagine->installEventFilter(this);

    // A ticked box means the screenshot is left out: buildArchive passes the box's negation as
    // attachPicture.
    m_chkAllegaImmagine = new QCheckBox(QStringLiteral("Non allegare immagine"), this);
    m_chkAllegaImmagine->setObjectName(QStringLiteral("ChkAllegaImmagine"));

    m_btnChiudi = new QPushButton(QStringLiteral("Chiudi"), this);
    m_btnChiudi->setObjectName(QStringLiteral("BtnChiudi"));
    m_btnInvia = new QPushButton(QStringLiteral("Invia"), this);
    m_btnInvia->setObjectName(QStringLiteral("BtnInvia"));
    m_btnSalva = new QPushButton(QStringLiteral("Salva"), this);
    m_btnSalva->setObjectName(QStringLiteral("BtnSalva"));
    // As the default button, Chiudi is the one that Enter triggers.
    m_btnChiudi->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_chkAllegaImmagine);
    buttons->addStretch();
    buttons->addWidget(m_btnChiudi);
    buttons->addWidget(m_btnInvia);
    buttons->addWidget(m_btnSalva);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(m_aiuto);
    layout->addWidget(m_titoloErrore);
    // Stretch factor 1 gives all extra height to the report text, while the other rows keep their
    // fixed or natural height.
    layout->addWidget(m_memoErrore, 1);
    layout->addWidget(m_pnlImmagine);
    layout->addLayout(buttons);

    // Each click runs its handler inside guarded, as the double-click in eventFilter does.
    connect(m_btnChiudi, &QPushButton::clicked, this, [this] { guarded([this] { BtnChiudiClick(); }); });
    connect(m_btnInvia, &QPushButton::clicked, this, [this] { guarded([this] { BtnInviaClick(); }); });
    connect(m_btnSalva, &QPushButton::clicked, this, [this] { guarded([this] { BtnSalvaClick(); }); });
    connect(m_btnMostraImmagine, &QToolButton::clicked, this,
        [this] { guarded([this] { BtnMostraImmagineClick(); }); });

    // Centred on the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // A frame of the window's size is centred on the screen's available area, and its top-left
        // corner becomes the window position. With no primary screen, the window stays where it
        // was.
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TFormExceptMessage::setReportLines(const QStringList& lines)
{
    // The lines are joined with newlines, and reportLines splits on them. Lines that contain no
    // newline come back as the same list, but a line that contains one comes back as several.
    m_memoErrore->setPlainText(lines.join(QLatin1Char('\n')));
}

QStringList TFormExceptMessage::reportLines() const
{
    return m_memoErrore->toPlainText().split(QLatin1Char('\n'));
}

void TFormExceptMessage::setImagePath(const QString& path)
{
    m_editFileImmagine->setText(path);
}

QString TFormExceptMessage::imagePath() const
{
    return m_editFileImmagine->text();
}

bool TFormExceptMessage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pnlImmagine && event->type() == QEvent::Resize)
        PnlImmagineResize();
    else if (watched == m_editFileImmagine && event->type() == QEvent::MouseButtonDblClick)
        guarded([this] { EditS_FileImmagineDblClick(); });
    // The base filter is still called and nothing is consumed, so the field and the strip still
    // receive these events.
    return TModalForm::eventFilter(watched, event);
}

void TFormExceptMessage::PnlImmagineResize()
{
    const int width = m_pnlImmagine->width();
    const int height = m_pnlImmagine->height();
    // Example: a strip 400 wide gives a field 367 wide whose right edge is 366. The button starts
    // at 366 + 1 + 3 = 370 and is 30 wide. qMax keeps both widths from going negative when the
    // strip is narrow.
    m_editFileImmagine->setGeometry(0, 0, qMax(0, width - kPathNarrowing), height);
    const int left = m_editFileImmagine->geometry().right() + 1 + kButtonGap;
    m_btnMostraImmagine->setGeometry(left, 0, qMax(0, width - left), height);
}

QString TFormExceptMessage::buildArchive()
{
    // The archive is built again on each click, so it follows the checkbox as it stands at that
    // moment.
    return BuildReportArchive(ReportFolder(), imagePath(), !m_chkAllegaImmagine->isChecked());
}

void TFormExceptMessage::BtnChiudiClick()
{
    close();
}

void TFormExceptMessage::BtnInviaClick()
{
    // The archive is built before any sending, so a std::runtime_error from BuildReportArchive
    // ends the click before the sender or the mail program is reached.
    const QString archive = buildArchive();
    if (m_sender != nullptr) {
        // With a sender, the report lines and the archive path go to it, and no mail program is
        // started.
        m_sender->send(reportLines(), { archive });
        return;
    }
    // No sender is known to the program: the desktop's mail program gets the archive.
    if (!SendReportMail(
            archive, QStringLiteral("Errore nell'applicazione Contivo"), m_memoErrore->toPlainText()))
        ShowWarning(
            QStringLiteral("Impossibile avviare il programma di posta. L'archivio con le informazioni "
                           "dell'errore si trova in:\n%1")
                .arg(archive));
}

void TFormExceptMessage::BtnSalvaClick()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Salva informazioni errore");
    request.filter = QStringLiteral("Archivio errore (*.exc);;Tutti i file (*)");
    request.defaultExtension = QStringLiteral("exc");
    request.initialFile = QStringLiteral("Excp.exc");
    const QString target = DialogProvider::instance().saveFileName(this, request);
    // A cancelled dialog returns here, before any archive is built.
    if (target.isEmpty())
        return;
    const QString archive = buildArchive();
    // The archive is first made in the report folder, and its bytes are then written atomically to
    // the chosen path.
    writeFileAtomically(target, readWholeFile(archive));
}

void TFormExceptMessage::BtnMostraImmagineClick()
{
    if (imagePath().isEmpty())
        return;
    // The viewer runs on its own; the window does not wait for it.
    std::unique_ptr<QProcess> viewer = ShellExecuteProcess(
        this, QStringLiteral("open"), imagePath(), {}, {}, 1, QStringLiteral("Errore nell'applicazione"));
    if (viewer) {
        // Ownership moves from the unique_ptr to the application object, so the viewer outlives
        // this window. deleteLater frees it once the process finishes. A null result leaves
        // nothing to keep.
        QProcess* running = viewer.release();
        running->setParent(qApp);
        connect(running, &QProcess::finished, running, &QObject::deleteLater);
    }
}

void TFormExceptMessage::EditS_FileImmagineDblClick()
{
    // A double-click on the path field does the same as the "..." button, including doing nothing
    // when no path is set.
    BtnMostraImmagineClick();
}

}
