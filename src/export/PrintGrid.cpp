/*
 * Turns a table view into print content and sends it to a printer or to a file. CollectGridContent
 * reads columns and rows through the view's header and model. PrintGrid chooses the output from
 * kind: either the print dialog followed by PrintContentTo, or a printfile renderer whose bytes
 * are written to a path the user picks. The printer check and the dialog go through a process-wide
 * PrinterSeam, and each empty member falls back to the system's own.
 */
#include "export/PrintGrid.h"

#include "base/AtomicFile.h"
#include "support/DialogProvider.h"
#include "support/MessageBoxes.h"

#include <QHeaderView>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTableView>

#include <stdexcept>

namespace contivo {

namespace {

PrinterSeam& seam()
{
    // There is one seam per process, and it starts with both functions empty, which means the
    // system's printers and dialog.
    static PrinterSeam s;
    return s;
}

bool hasPrinter()
{
    // A set member overrides the system check; an empty std::function tests false.
    if (seam().hasPrinter)
        return seam().hasPrinter();
    return !QPrinterInfo::availablePrinters().isEmpty();
}

bool runPrintDialog(QPrinter& printer, QWidget* owner)
{
    if (seam().runPrintDialog)
        return seam().runPrintDialog(printer, owner);
    QPrintDialog dialog(&printer, owner);
    return dialog.exec() == QDialog::Accepted;
}

Qt::Alignment horizontal(const QVariant& v)
{
    if (!v.isValid())
        return Qt::AlignLeft;
    // Only the horizontal bits are kept, and right wins over centre. So AlignRight|AlignVCenter
    // gives AlignRight, while justify or no flag gives left.
    const Qt::Alignment a = Qt::Alignment(v.toInt()) & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignRight)
        return Qt::AlignRight;
    if (a & Qt::AlignHCenter)
        return Qt::AlignHCenter;
    return Qt::AlignLeft;
}

}

void setPrinterSeam(const PrinterSeam& s)
{
    // The seam is replaced whole, so installing one with a member left empty restores the system
    // behaviour for that member.
    seam() = s;
}

bool PrinterInstalled()
{
    return hasPrinter();
}

bool RunPrintDialogFor(QPrinter& printer, QWidget* owner)
{
    return runPrintDialog(printer, owner);
}

PrintContent CollectGridContent(const QTableView& grid, const QString& title)
{
    PrintContent content;
    content.title = title;
    const QAbstractItemModel* model = grid.model();
    if (!model)
        return content;
    const QHeaderView* header = grid.horizontalHeader();
    QList<int> shown;
    // Columns are walked in visual order so they print as they appear on screen, and logicalIndex
    // maps each one back to its model column.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        // Columns with a width of 0 or 1 pixel count as hidden.
        if (grid.isColumnHidden(logical) || grid.columnWidth(logical) <= 1)
            continue;
        shown << logical;
        PrintColumn column;
        column.title = model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        column.width = grid.columnWidth(logical);
        QVariant alignment;
        // Alignment is taken from row 0 alone. An empty model gives an invalid QVariant, which
        // horizontal turns into left.
        if (model->rowCount() > 0)
            alignment = model->data(model->index(0, logical), Qt::TextAlignmentRole);
        column.alignment = horizontal(alignment);
        content.columns << column;
    }
    const int rows = model->rowCount();
    content.rows.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QStringList texts;
        // Cells are read only for the columns in shown, so each row lines up with content.columns.
        for (const int logical : shown)
            texts << model->data(model->index(r, logical), Qt::DisplayRole).toString();
        content.rows << texts;
    }
    return content;
}

QString PrintGrid(const QTableView& grid, const QString& title, const QString& kind, QWidget* owner)
{
    if (kind == QLatin1String("PRINTER")) {
        if (!hasPrinter()) {
            ShowError(QStringLiteral("Nessuna stampante installata: impossibile stampare."));
            return QString();
        }
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(title);
        // If the user cancels the dialog, nothing is printed and the result is empty.
        if (!runPrintDialog(printer, owner))
            return QString();
        PrintContentTo(CollectGridContent(grid, title), printer);
        return kind;
    }

    QByteArray (*render)(const PrintContent&) = nullptr;
    if (kind == QLatin1String("TXT"))
        render = printfile::Text;
    else if (kind == QLatin1String("CSV"))
        render = printfile::Csv;
    else if (kind == QLatin1String("HTML"))
        render = printfile::Html;
    else if (kind == QLatin1String("RTF"))
        render = printfile::Rtf;
    else
        throw std::invalid_argument("Unknown print output kind: " + kind.toStdString());

    FileDialogRequest request;
    // For kind "CSV" the filter is "File CSV (*.csv *.CSV);;Tutti i file (*)".
    request.filter = QStringLiteral("File %1 (*.%2 *.%1);;Tutti i file (*)").arg(kind, kind.toLower());
    request.defaultExtension = kind;
    const QString path = DialogProvider::instance().saveFileName(owner, request);
    if (path.isEmpty())
        return path;
    // Content is collected only after a path is chosen, so a cancel costs no reading of the model.
    writeFileAtomically(path, render(CollectGridContent(grid, title)));
    return path;
}

}
