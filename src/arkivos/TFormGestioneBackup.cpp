/*
 * Shows a modal window over a BackupSession that lists the backup files of its listing folder and
 * acts on the selected one. Aggiorna rebuilds m_backups and the tree together, row for row, so
 * selected() can map the current row to its listing. Each button handler reads that selection,
 * calls the session or removes the file, and then refreshes the list. Questions and messages go
 * through Prompts, which default to the message boxes built here. setPrompts can replace them so
 * the handlers run without dialogs.
 */
#include "arkivos/TFormGestioneBackup.h"

#include "arkivos/BackupSession.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace arkivos {
namespace {

// The desktop's formats; Italian ones when the system names none (the C locale).
QLocale displayLocale()
{
    const QLocale system = QLocale::system();
    return system.language() == QLocale::C ? QLocale(QLocale::Italian, QLocale::Italy) : system;
}

// The short date with a four-digit year, and the time to the minute.
QString dateTimeText(const QDateTime& moment)
{
    const QLocale locale = displayLocale();
    // A short format with a two-digit year is widened, so "dd/MM/yy" becomes "dd/MM/yyyy". A
    // format that already has "yyyy" is kept as it is.
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return locale.toString(moment.date(), format) + QStringLiteral(" ")
        + locale.toString(moment.time(), QStringLiteral("HH:mm"));
}

QString sizeText(qint64 bytes)
{
    const QLocale locale = displayLocale();
    // Uses steps of 1024 with one decimal, so 1536 bytes give 1.5 KB (with the locale's decimal
    // separator). Every size from 1 MiB up is shown in MB.
    if (bytes < 1024)
        return QStringLiteral("%1 byte").arg(bytes);
    if (bytes < 1024 * 1024)
        return locale.toString(bytes / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return locale.toString(bytes / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

TFormGestioneBackup::Prompts messageBoxPrompts()
{
    TFormGestioneBackup::Prompts p;
    p.confirm = [](QWidget* owner, const QString& title, const QString& text) {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, owner);
        // No is the default, so pressing Enter never confirms a restore or a deletion.
        box.setDefaultButton(QMessageBox::No);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("Sì"));
        box.button(QMessageBox::No)->setText(QStringLiteral("No"));
        return box.exec() == QMessageBox::Yes;
    };
    p.tell = [](QWidget* owner, const QString& title, const QString& text, bool error) {
        QMessageBox box(
            error ? QMessageBox::Critical : QMessageBox::Information, title, text, QMessageBox::Ok, owner);
        box.exec();
    };
    p.chooseFolder = [](QWidget* owner, const QString& initial) {
        // A cancelled dialog returns an empty string, which BtnCartellaClick treats as no change.
        return QFileDialog::getExistingDirectory(owner, QStringLiteral("Cartella dei backup"), initial);
    };
    return p;
}

}

TFormGestioneBackup::TFormGestioneBackup(BackupSession& session, QWidget* parent)
    : QDialog(parent)
    , m_session(session)
    , m_prompts(messageBoxPrompts())
{
    // The object names let each widget be found by name with findChild.
    setObjectName(QStringLiteral("FormGestioneBackup"));
    setWindowTitle(session.program() + QStringLiteral(" - Gestione backup"));
    setModal(true);
    resize(720, 420);

    auto* layout = new QVBoxLayout(this);
    auto* folderRow = new QHBoxLayout;
    auto* folderLabel = new QLabel(QStringLiteral("Cartella dei backup:"), this);
    m_folder = new QLineEdit(this);
    m_folder->setObjectName(QStringLiteral("EditCartella"));
    // The field is read-only, so the folder changes only through the "Cambia cartella..." button.
    m_folder->setReadOnly(true);
    auto* btnCartella = new QPushButton(QStringLiteral("Cambia cartella..."), this);
    btnCartella->setObjectName(QStringLiteral("BtnCartella"));
    folderRow->addWidget(folderLabel);
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(btnCartella);
    layout->addLayout(folderRow);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ElencoBackup"));
    m_list->setRootIsDecorated(false);
    m_list->setAlternatingRowColors(true);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({ QStringLiteral("Backup"), QStringLiteral("Data"), QStringLiteral("Dimensione"),
        QStringLiteral("N. file") });
    // The name column takes the spare width and the other columns fit their contents.
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(3, QHeaderView::ResizeToContents);
    m_list->header()->setStretchLastSection(false);
    layout->addWidget(m_list, 1);

    auto* buttons = new QHBoxLayout;
    // Buttons are added to the row in creation order, and the stretch added after Elimina pushes
    // Chiudi to the far right.
    const auto makeButton = [this, buttons](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    m_btnNuovo = makeButton(QStringLiteral("Nuovo backup"), "BtnNuovo");
    m_btnVerifica = makeButton(QStringLiteral("Verifica"), "BtnVerifica");
    m_btnRipristina = makeButton(QStringLiteral("Ripristina..."), "BtnRipristina");
    m_btnElimina = makeButton(QStringLiteral("Elimina..."), "BtnElimina");
    buttons->addStretch(1);
    auto* btnChiudi = makeButton(QStringLiteral("Chiudi"), "BtnChiudi");
    layout->addLayout(buttons);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("LblStato"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);

    connect(m_btnNuovo, &QPushButton::clicked, this, &TFormGestioneBackup::BtnNuovoClick);
    connect(m_btnVerifica, &QPushButton::clicked, this, &TFormGestioneBackup::BtnVerificaClick);
    connect(m_btnRipristina, &QPushButton::clicked, this, &TFormGestioneBackup::BtnRipristinaClick);
    connect(m_btnElimina, &QPushButton::clicked, this, &TFormGestioneBackup::BtnEliminaClick);
    connect(btnCartella, &QPushButton::clicked, this, &TFormGestioneBackup::BtnCartellaClick);
    connect(btnChiudi, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &TFormGestioneBackup::updateButtons);
    // A double-click runs the same verification as the Verifica button.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &TFormGestioneBackup::BtnVerificaClick);

    // The list is filled before the window is shown.
    Aggiorna();
}

void TFormGestioneBackup::Aggiorna()
{
    const QString folder = m_session.listingFolder();
    m_folder->setText(folder);
    // The selected path is saved before the refresh because clear deletes the items and m_backups
    // is replaced. The same file is then selected again by its path.
    const QString keep = selected() ? selected()->path : QString();
    // m_backups and the tree rows keep the same order, which selected relies on.
    m_backups = listBackups(folder, m_session.masks());
    m_list->clear();
    for (const BackupListing& b : m_backups) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, b.name);
        item->setText(1, dateTimeText(b.created));
        item->setText(2, sizeText(b.size));
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(3, b.files < 0 ? QStringLiteral("non leggibile") : QString::number(b.files));
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(0, b.path);
        if (b.path == keep)
            m_list->setCurrentItem(item);
    }
    // When the old selection is gone, the first row is selected.
    if (!m_list->currentItem() && m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    setStatus(m_backups.empty() ? QStringLiteral("Nessun backup in questa cartella.")
                                : QStringLiteral("%1 backup in questa cartella.").arg(m_backups.size()));
    updateButtons();
}

const BackupListing* TFormGestioneBackup::selected() const
{
    // Guards calls made before the list exists.
    if (!m_list)
        return nullptr;
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    // row is -1 when no item is current.
    if (row < 0 || row >= static_cast<int>(m_backups.size()))
        return nullptr;
    return &m_backups[static_cast<std::size_t>(row)];
}

void TFormGestioneBackup::updateButtons()
{
    const bool any = selected() != nullptr;
    m_btnVerifica->setEnabled(any);
    m_btnRipristina->setEnabled(any);
    m_btnElimina->setEnabled(any);
}

void TFormGestioneBackup::setStatus(const QString& text)
{
    m_status->setText(text);
}

void TFormGestioneBackup::BtnNuovoClick()
{
    // The new file goes into the listing folder, and after a success the session remembers that
    // folder.
    const QString file = m_session.newBackupPath(m_session.listingFolder());
    // The wait cursor is restored before any message box appears.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = m_session.compress(file, true);
    QGuiApplication::restoreOverrideCursor();
    if (!ok) {
        m_prompts.tell(this, windowTitle(),
            QStringLiteral("Il backup non è stato creato.\n") + m_session.lastError(), true);
        return;
    }
    Aggiorna();
    // Selects the new backup by its path. Nothing changes when its name matches none of the masks
    // and it is therefore not listed.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_backups[static_cast<std::size_t>(i)].path == file)
            m_list->setCurrentItem(m_list->topLevelItem(i));
    setStatus(QStringLiteral("Creato il backup %1.").arg(QFileInfo(file).fileName()));
}

void TFormGestioneBackup::BtnVerificaClick()
{
    const BackupListing* b = selected();
    if (!b)
        return;
    if (m_session.verify(b->path)) {
        setStatus(QStringLiteral("Il backup %1 è integro.").arg(b->name));
        // The count shown is the manifest's count taken from the listing.
        m_prompts.tell(this, windowTitle(),
            QStringLiteral("Il backup %1 è integro: %2 file controllati.").arg(b->name).arg(b->files), false);
    } else {
        setStatus(QStringLiteral("Il backup %1 è danneggiato.").arg(b->name));
        m_prompts.tell(this, windowTitle(), m_session.lastError(), true);
    }
}

void TFormGestioneBackup::BtnRipristinaClick()
{
    const BackupListing* b = selected();
    if (!b)
        return;
    const QString text
        = QStringLiteral("Ripristinare il backup del %1?\nI file attuali dei dati vengono prima salvati in "
                         "una copia di sicurezza.")
              .arg(dateTimeText(b->created));
    if (!m_prompts.confirm(this, windowTitle(), text))
        return;
    // The path is copied because Aggiorna replaces m_backups, which leaves b invalid.
    const QString path = b->path;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // keepSafetyCopy is always set here, so the restore is refused unless a safety copy of the
    // current data was made.
    const bool ok = m_session.extract(path, true);
    QGuiApplication::restoreOverrideCursor();
    // The list is refreshed whether or not the restore worked, since a safety copy may have been
    // written into the listing folder.
    Aggiorna();
    if (!ok) {
        m_prompts.tell(this, windowTitle(),
            QStringLiteral("Il ripristino non è riuscito.\n") + m_session.lastError(), true);
        return;
    }
    const QString done
        = QStringLiteral("Backup ripristinato. La copia di sicurezza dei dati precedenti è %1.")
              .arg(QFileInfo(m_session.lastSafetyCopy()).fileName());
    setStatus(done);
    m_prompts.tell(this, windowTitle(), done, false);
}

void TFormGestioneBackup::BtnEliminaClick()
{
    const BackupListing* b = selected();
    if (!b)
        return;
    if (!m_prompts.confirm(this, windowTitle(), QStringLiteral("Eliminare il backup %1?").arg(b->name)))
        return;
    // The name is copied before the file is removed and Aggiorna replaces the storage that b
    // points into.
    const QString name = b->name;
    // The file is removed directly, without going through the session.
    if (!QFile::remove(b->path)) {
        m_prompts.tell(
            this, windowTitle(), QStringLiteral("Impossibile eliminare il backup %1.").arg(name), true);
        return;
    }
    Aggiorna();
    setStatus(QStringLiteral("Eliminato il backup %1.").arg(name));
}

void TFormGestioneBackup::BtnCartellaClick()
{
    // The folder dialog starts from the folder being shown.
    const QString folder = m_prompts.chooseFolder(this, m_session.listingFolder());
    if (folder.isEmpty())
        return;
    // The choice is stored in the settings file, and the list is then read again from that folder.
    m_session.setBackupFolder(folder);
    Aggiorna();
}

}
