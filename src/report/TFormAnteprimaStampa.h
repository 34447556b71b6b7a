#pragma once

#include "report/ReportApi.h"
#include "report/ReportEngine.h"
#include "support/DialogProvider.h"
#include "support/TModalForm.h"

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QLineEdit;
class QMainWindow;
class QMenu;
class QToolBar;
class QToolButton;

namespace contivo {

namespace report {
class ReportPreviewArea;
class TExportPagine;
}

/// The print context: a named, ordered list of name=value entries through which a template reads
/// its variables (ContestoStampa.<name>). Setting a name removes its old entry and appends the new
/// one at the end; a name never set reads as the empty text.
class TContesto {
public:
    explicit TContesto(QString name)
        : m_name(std::move(name))
    {
    }
    QString name() const { return m_name; }
    void setValue(const QString& name, const QString& value);
    QString value(const QString& name) const;
    /// The entries as "name=value", in order.
    QStringList entries() const;
    const QList<QPair<QString, QString>>& pairs() const { return m_entries; }

private:
    QString m_name;
    QList<QPair<QString, QString>> m_entries;
};

/// One entry of the export menu: its object name, caption, default extension (with the dot), the
/// save dialog's filter ("Description|*.EXT" pairs) and the engine's format, or empty for the
/// formats of the page exporter (TExportPagine), whose operation the extension chooses.
struct ExportMenuEntry {
    const char* objectName;
    const char* caption;
    const char* extension;
    const char* filter;
    const char* format;
};
/// The entries in the menu's order.
const QList<ExportMenuEntry>& ExportMenuEntries();

/// What the export's save dialog remembers for the life of the window: the folder, the last file
/// chosen and the extension it was chosen for. A name chosen for one format is not offered for
/// another.
class ExportDialogState {
public:
    /// The request for the entry (updates the remembered extension, clearing the file name when
    /// it changes).
    FileDialogRequest request(const ExportMenuEntry& entry);
    /// Remembers the chosen file.
    void chosen(const QString& path);
    QString lastFile() const { return m_file; }

private:
    QString m_folder;
    QString m_file;
    QString m_extension;
};

/// The print preview window: shows a prepared report page by page, zooms, turns pages, finds
/// text, prints through the print dialog and exports to files.
class TFormAnteprimaStampa : public TModalForm {
    Q_OBJECT
public:
    /// language: applied to the window when shown (empty: none).
    explicit TFormAnteprimaStampa(QWidget* parent = nullptr, const QString& language = QString());
    ~TFormAnteprimaStampa() override;

    TContesto& context() { return *m_context; }
    /// The data sets the template reads (not owned; they must outlive the window).
    void setDataSets(const QList<QPair<QString, const RecordTable*>>& dataSets) { m_dataSets = dataSets; }

    /// Loads the template, prepares its first page with the rounding, shows it at page width and
    /// runs the window modally; the rest of the report is prepared while the window is open. A
    /// failure is reported ("Errore nella generazione dell'anteprima.") and the window is not
    /// shown; returns false then.
    bool showReport(const QString& templatePath, ReportRounding rounding = ReportRounding::Normal);
    /// Loads the template and prepares the first page; the rest is prepared by
    /// prepareStep, run from the event loop, while the status bar shows the progress and offers
    /// to cancel. Returns false (reported) when loading or the first page fails.
    bool startReport(const QString& templatePath, ReportRounding rounding = ReportRounding::Normal);
    /// startReport, then the whole report prepared at once (callers that need every page).
    bool loadReport(const QString& templatePath, ReportRounding rounding = ReportRounding::Normal);
    /// Whether pages are still being prepared.
    bool preparing() const;
    /// Prepares some more pages and updates the preview and the progress (the event loop runs it
    /// while preparing()).
    void prepareStep();
    /// Stops the preparation: the pages prepared so far stay in the preview and can be printed
    /// and exported; their page counts read "…".
    void BtnAnnullaPreparazioneClick();

    /// The engine asks for a name: ContestoStampa.<name> is read from the print context (true);
    /// any other name is left to the engine (false).
    bool ReportGetValue(const QString& name, QString& value) const;

    const report::PreparedReport* preparedReport() const { return m_report; }
    report::ReportPreviewArea* previewArea() const { return m_preview; }
    /// The page exporter of the window's picture exports.
    report::TExportPagine& pageExport() { return *m_pageExport; }

    void AggiornaNumeroPagina();
    void BtnZoomInClick();
    void BtnZoomOutClick();
    void BtnNormalZoomClick();
    void BtnPageRightClick();
    void BtnPageLeftClick();
    void BtnStampaClick();
    void BtnImpostaStampaClick();
    void BtnRicercaClick();
    void BtnChiudiPaginaClick();
    void BtnEsportaClick();
    /// Runs one export item: the save dialog, then the engine's export or the page exporter.
    void exportItem(const ExportMenuEntry& entry);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildWindow();
    QToolButton* addButton(
        const char* name, const char* hint, const char* picture, void (TFormAnteprimaStampa::*handler)());
    ReportRequest currentRequest() const;
    void focusPages();
    void endPreparation();
    void setPrintAndExportEnabled(bool enabled);

    std::unique_ptr<TContesto> m_context;
    QString m_language;
    QList<QPair<QString, const RecordTable*>> m_dataSets;
    ReportRounding m_rounding = ReportRounding::Normal;
    std::optional<report::ReportTemplate> m_template;
    std::unique_ptr<report::ReportPreparation> m_preparation;
    const report::PreparedReport* m_report = nullptr; ///< the pages prepared, in m_preparation
    QTimer* m_prepareTimer = nullptr;
    QLabel* m_prepareLabel = nullptr;
    QProgressBar* m_prepareBar = nullptr;
    QPushButton* m_prepareCancel = nullptr;
    QToolButton* m_btnStampa = nullptr;
    QMainWindow* m_frame = nullptr;
    QToolBar* m_bar = nullptr;
    report::ReportPreviewArea* m_preview = nullptr;
    QLineEdit* m_editPagina = nullptr;
    QLineEdit* m_editRicerca = nullptr;
    QToolButton* m_btnEsporta = nullptr;
    QMenu* m_popupEsporta = nullptr;
    ExportDialogState m_exportDialog;
    std::unique_ptr<report::TExportPagine> m_pageExport;
    bool m_pageExportRunning = false;
    // Where the last match of find is: page (1-based), item, and the offset after the match.
    int m_findPage = 0;
    int m_findItem = -1;
    QString m_findText;
};

}
