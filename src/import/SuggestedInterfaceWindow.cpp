/*
 * Shows a suggested movement interface and saves it as a .hdr file. The dialog's constructor lays
 * out four parts: the suggestion's counts, a read-only grid of its preview rows, its key lines and
 * the name field. save() checks the name, asks before replacing an existing file, writes the
 * suggestion's text in CP1252 through an atomic replace, keeps the path and only then accepts.
 * offerSuggestedInterface() runs the suggester for one side, opens the dialog modally only when at
 * least one row would be imported, and returns the saved path.
 */
#include "import/SuggestedInterfaceWindow.h"

#include "base/AtomicFile.h"
#include "base/Cp1252.h"
#include "support/MessageBoxes.h"
#include "support/Seams.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace contivo {

SuggestedInterfaceWindow::SuggestedInterfaceWindow(
    const CsvSuggestion& suggestion, const QString& folder, const QString& name, QWidget* parent)
    : QDialog(parent)
    , m_suggestion(suggestion)
    , m_folder(folder)
    , m_name(new QLineEdit(name, this))
{
    setObjectName(QStringLiteral("FormInterfacciaSuggerita"));
    setWindowTitle(QStringLiteral("Interfaccia suggerita"));
    resize(760, 440);

    // The counts in order: rows imported, rows skipped as belonging to the other side, and rows in
    // error.
    auto* intro = new QLabel(QStringLiteral("Nessuna interfaccia adatta al file. Con questa interfaccia "
                                            "si importano %1 righe (%2 dell'altro lato, %3 in errore). "
                                            "Le prime righe come verranno importate:")
                                 .arg(suggestion.imported)
                                 .arg(suggestion.skipped)
                                 .arg(suggestion.errors.size()),
        this);
    intro->setObjectName(QStringLiteral("LabelRiepilogo"));
    intro->setWordWrap(true);

    // One grid row per preview row and four fixed columns; a preview row with more than four cells
    // loses the rest, and a shorter one leaves its last cells empty.
    auto* grid = new QTableWidget(static_cast<int>(suggestion.preview.size()), 4, this);
    grid->setObjectName(QStringLiteral("GrigliaAnteprima"));
    grid->setHorizontalHeaderLabels({ QStringLiteral("Data"), QStringLiteral("Tipologia"),
        QStringLiteral("Commento"), QStringLiteral("Movimento") });
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    for (int r = 0; r < suggestion.preview.size(); ++r) {
        const QStringList& row = suggestion.preview[r];
        for (int c = 0; c < row.size() && c < 4; ++c) {
            auto* item = new QTableWidgetItem(row[c]);
            // Column 3 holds the amount, so it is right-aligned.
            if (c == 3)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->setItem(r, c, item);
        }
    }

    auto* keys = new QLabel(suggestion.keyLines.join(QLatin1Char('\n')), this);
    keys->setObjectName(QStringLiteral("LabelChiavi"));
    keys->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* nameRow = new QHBoxLayout;
    auto* nameLabel = new QLabel(QStringLiteral("Nome dell'interfaccia:"), this);
    m_name->setObjectName(QStringLiteral("EditNome"));
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(m_name, 1);
    nameRow->addWidget(new QLabel(QStringLiteral(".hdr"), this));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* save = buttons->addButton(QStringLiteral("Salva"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("BtnSalva"));
    save->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Annulla"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BtnAnnulla"));
    // "Salva" runs save() on click instead of closing through the box's accepted signal, so a
    // rejected name or a failed write leaves the window open; save() alone calls accept().
    connect(save, &QPushButton::clicked, this, &SuggestedInterfaceWindow::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(grid, 1);
    layout->addWidget(keys);
    layout->addLayout(nameRow);
    layout->addWidget(buttons);
}

void SuggestedInterfaceWindow::save()
{
    const QString name = m_name->text().trimmed();
    // A plain file name: no folders, nothing hidden.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.startsWith(QLatin1Char('.'))) {
        // The message shows the trimmed name; nothing is written and the window stays open.
        ShowError(
            QStringLiteral("Il nome '%1' non è valido: scrivere un nome di file senza cartelle.").arg(name));
        return;
    }
    const QString path = QDir(m_folder).filePath(name + QStringLiteral(".hdr"));
    // Any answer other than yes returns with nothing written and the window still open.
    if (QFileInfo::exists(path)
        && AskConfirm(QStringLiteral("L'interfaccia '%1' esiste già. Sostituirla?").arg(path)) != IDYES)
        return;
    try {
        writeFileAtomically(path, cp1252::encode(m_suggestion.fileText()));
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("Impossibile salvare l'interfaccia '%1': %2")
                      .arg(path, QString::fromUtf8(e.what())));
        return;
    }
    // Set before accept(), so savedPath() is non-empty only after a write succeeded.
    m_savedPath = path;
    accept();
}

std::optional<QString> offerSuggestedInterface(
    QWidget* owner, const QString& csvFile, MovementSide side, const QString& folder)
{
    CsvSuggestion suggestion;
    try {
        suggestion = CsvInterfaceSuggester(side).suggest(csvFile);
    } catch (const std::exception&) {
        // Any exception thrown while working out the suggestion is swallowed here.
        return std::nullopt; // nothing to offer: the caller reports the failed import as it is
    }
    // A suggestion that imports no row, or reports a negative count, is not offered.
    if (suggestion.imported <= 0)
        return std::nullopt;
    SuggestedInterfaceWindow window(suggestion, folder, QStringLiteral("Movimenti"), owner);
    // Both checks are needed: the window must be accepted and save() must have stored a path.
    if (RunModal(window) != QDialog::Accepted || window.savedPath().isEmpty())
        return std::nullopt;
    return window.savedPath();
}

}
