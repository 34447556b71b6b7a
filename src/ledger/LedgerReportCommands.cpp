// The ledger window's print and export menus: each item builds one summary of the category's
// year, then prints it through the report engine or writes its table as a spreadsheet.

#include "ledger/TFormDettagliCategoria.h"

#include "export/TableExport.h"
#include "ledger/TFormSelezioneData.h"
#include "report/ReportApi.h"
#include "storage/TDC.h"
#include "support/DialogProvider.h"
#include "support/Guard.h"
#include "support/MessageBoxes.h"

#include <QMenu>

namespace contivo::ledger {

namespace {

/// Shown when a print is asked for and no report engine is registered.
const char* const kPrintUnavailable = "La stampa dei report non è disponibile: il motore dei report non è "
                                      "installato in questa versione del programma.";

}

// Builds the print and export pop-up menus with the same layout: a monthly item, a situation
// submenu for today, year end and a chosen date, and an annual submenu by type and by movement.
// Each action gets an object name and is connected through guardedSlot to one handler of this
// window.
void TFormDettagliCategoria::buildReportMenus()
{
    m_menuStampa = new QMenu(this);
    m_menuStampa->setObjectName(QStringLiteral("MenuStampa"));
    m_menuEsporta = new QMenu(this);
    m_menuEsporta->setObjectName(QStringLiteral("MenuEsporta"));
    using Handler = void (TFormDettagliCategoria::*)();
    auto menuItem = [this](QMenu* m, const char* name, const char* text, Handler handler) {
        QAction* a = m->addAction(QString::fromUtf8(text));
        a->setObjectName(QString::fromUtf8(name));
        connect(a, &QAction::triggered, this, guardedSlot(this, handler));
        return a;
    };
    auto subMenu = [](QMenu* m, const char* name, const char* text) {
        QMenu* s = m->addMenu(QString::fromUtf8(text));
        s->setObjectName(QString::fromUtf8(name));
        // The submenu and the action that opens it get the same object name.
        s->menuAction()->setObjectName(QString::fromUtf8(name));
        return s;
    };
    using F = TFormDettagliCategoria;
    menuItem(m_menuStampa, "PopStampaRiepilogoMensile", "Stampa riepilogo mensile",
        &F::PopStampaRiepilogoMensileClick);
    QMenu* ps = subMenu(m_menuStampa, "PopStampaSituazioneAl", "Stampa situazione al...");
    menuItem(ps, "Situazioneaoggi1", "Situazione a oggi", &F::Situazioneaoggi1Click);
    menuItem(ps, "Situazioneafineanno1", "Situazione a fine anno", &F::Situazioneafineanno1Click);
    menuItem(ps, "Situazioneadata1", "Situazione alla data", &F::Situazioneadata1Click);
    QMenu* pa = subMenu(m_menuStampa, "PopStampaRiepilogoAnnuale", "Stampa riepilogo annuale");
    menuItem(pa, "PopStampaRiepilogoTipologia", "Stampa riepilogo per tipologia",
        &F::PopStampaRiepilogoTipologiaClick);
    // The by-movement item builds the Riepilogo summary, the month-by-month income and expense
    // sums.
    menuItem(pa, "Stampariepilogopermovimento1", "Stampa riepilogo per movimento",
        &F::PopStampaRiepilogoAnnualeClick);
    menuItem(m_menuEsporta, "PopEsportaRiepilogoMensile", "Esporta Riepilogo Mensile",
        &F::PopEsportaRiepilogoMensileClick);
    QMenu* es = subMenu(m_menuEsporta, "PopEsportaSituazioneAl", "Esporta Situazione al...");
    menuItem(es, "Situazioneaoggi2", "Situazione a oggi", &F::Situazioneaoggi2Click);
    menuItem(es, "Situazioneafineanno2", "Situazione a fine anno", &F::Situazioneafineanno2Click);
    menuItem(es, "Situazionealladata1", "Situazione alla data", &F::Situazionealladata1Click);
    QMenu* ea = subMenu(m_menuEsporta, "PopEsportaRiepilogoAnnuale", "Esporta Riepilogo Annuale");
    menuItem(ea, "PopEsportaRiepilogoTipologia", "Esporta riepilogo per tipologia",
        &F::PopEsportaRiepilogoTipologiaClick);
    menuItem(ea, "PopEsportaRiepilogopMovimento", "Esporta riepilogo per movimento",
        &F::PopEsportaRiepilogoAnnualeClick);
}

double TFormDettagliCategoria::askSituationDate(const QString& caption)
{
    const int year = m_ledger.Anno();
    // The dialog spans January to December of the ledger's year and opens on now when now falls in
    // that year, else on 31 December; a returned value whose day part is 0 makes PreparaSituazione
    // build nothing.
    return ScegliData(caption, 1, year, 12, year, situationInitialDate(year), this);
}

void TFormDettagliCategoria::printSummary(Summary summary, double situationLimit)
{
    // The summary is built before the engine is checked, so its table is refilled even when
    // printing turns out to be unavailable.
    if (!m_summaries.prepare(summary, situationLimit))
        return;
    const ReportRoutes& routes = reportRoutes();
    // With no registered preview route the user gets an error and nothing is printed.
    if (!routes.preview) {
        ShowError(QString::fromUtf8(kPrintUnavailable));
        return;
    }
    routes.preview(this, m_summaries.request(summary, situationLimit, currencyText()));
}

void TFormDettagliCategoria::exportSummary(Summary summary, double situationLimit)
{
    // The summary is built before the file dialog, so a cancelled dialog still leaves the table
    // rebuilt; an empty path means cancel and nothing is written.
    if (!m_summaries.prepare(summary, situationLimit))
        return;
    const QString path = DialogProvider::instance().saveFileName(this, EsportaFile);
    if (path.isEmpty())
        return;
    WriteXls(m_summaries.table(summary), path, false);
}

void TFormDettagliCategoria::PopStampaRiepilogoMensileClick()
{
    // Summaries other than the situation pass no limit; prepare ignores it for them.
    printSummary(Summary::Mese);
}
void TFormDettagliCategoria::Situazioneaoggi1Click()
{
    // The today limit keeps the current time of day, while the year-end limit is 31 December of
    // the ledger's year at 00:00.
    printSummary(Summary::Situazione, situationToday());
}
void TFormDettagliCategoria::Situazioneafineanno1Click()
{
    printSummary(Summary::Situazione, situationYearEnd(m_ledger.Anno()));
}
void TFormDettagliCategoria::Situazioneadata1Click()
{
    // Whatever the dialog returns goes straight on; printSummary stops when prepare rejects it.
    const double limit = askSituationDate(QStringLiteral("Seleziona data limite"));
    printSummary(Summary::Situazione, limit);
}
void TFormDettagliCategoria::PopStampaRiepilogoTipologiaClick()
{
    printSummary(Summary::Tipologie);
}
void TFormDettagliCategoria::PopStampaRiepilogoAnnualeClick()
{
    printSummary(Summary::Riepilogo);
}

// The export handlers mirror the print handlers one for one, writing the same built table as a
// spreadsheet instead of printing it.
void TFormDettagliCategoria::PopEsportaRiepilogoMensileClick()
{
    exportSummary(Summary::Mese);
}
void TFormDettagliCategoria::Situazioneaoggi2Click()
{
    exportSummary(Summary::Situazione, situationToday());
}
void TFormDettagliCategoria::Situazioneafineanno2Click()
{
    exportSummary(Summary::Situazione, situationYearEnd(m_ledger.Anno()));
}
void TFormDettagliCategoria::Situazionealladata1Click()
{
    const double limit = askSituationDate(QStringLiteral("Seleziona data"));
    exportSummary(Summary::Situazione, limit);
}
void TFormDettagliCategoria::PopEsportaRiepilogoTipologiaClick()
{
    exportSummary(Summary::Tipologie);
}
void TFormDettagliCategoria::PopEsportaRiepilogoAnnualeClick()
{
    exportSummary(Summary::Riepilogo);
}

}
