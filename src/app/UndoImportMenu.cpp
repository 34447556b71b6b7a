/*
 * Ties the main window's undo-import item to the ImportUndo store. UndoLastImport reads the last
 * record and builds a question from its description, adding a warning when rows changed after the
 * import. It undoes only on Yes, then calls reload. The command itself, the Strumenti menu's
 * aboutToShow and the store's changed callback all call RefreshUndoImportItem, so the item's
 * enabled state tracks canUndo. The changed callback is set through a static member, so it holds a
 * QPointer to the window and is cleared when the window is destroyed.
 */
#include "app/UndoImportMenu.h"

#include "app/TFormContivoMain.h"
#include "import/ImportUndo.h"
#include "lang/Language.h"
#include "support/MessageBoxes.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QPointer>

namespace contivo {

namespace {

const QString kItemName = QStringLiteral("PopAnnullaImportazione");

QString msg(const char* key, const QString& italian)
{
    return GetLanguageText(QLatin1String(key), italian);
}

}

void UndoLastImport(const ImportUndo& store, const std::function<void()>& reload)
{
    // An empty optional means no import has been recorded, so there is nothing to undo.
    const std::optional<ImportUndoRecord> record = store.last();
    if (!record) {
        ShowInfo(msg("MsgInfo.AnnullaImportazione.Nessuna",
            QStringLiteral("Non c'è alcuna importazione da annullare.")));
        return;
    }
    QString text = ImportUndo::describe(*record);
    unsigned flags = MB_ICONQUESTION | MB_YESNO;
    QString title = confirmTitle();
    // Example: 1 changed row picks the singular text; 3 picks the plural text with {0} replaced by
    // 3; 0 adds no warning.
    const int changed = store.rowsChangedSince(*record);
    if (changed > 0) {
        // The rows changed after the import go too: the safer answer is the default.
        text += QStringLiteral("\n\n")
            + (changed == 1 ? msg("MsgWarn.AnnullaImportazione.Modifica",
                   QStringLiteral("Dopo l'importazione 1 riga è stata modificata: annullando "
                                  "l'importazione andrà persa anche questa modifica."))
                            : FormatMessageArgs(msg("MsgWarn.AnnullaImportazione.Modifiche",
                                                    QStringLiteral("Dopo l'importazione {0} righe sono state "
                                                                   "modificate: annullando l'importazione "
                                                                   "andranno perse anche queste modifiche.")),
                                { QString::number(changed) }));
        // MB_DEFBUTTON2 makes No the default, so pressing Enter does not throw away the later
        // changes.
        flags = MB_ICONWARNING | MB_YESNO | MB_DEFBUTTON2;
        title = warningTitle();
    }
    text += QStringLiteral("\n\n")
        + msg("MsgConf.AnnullaImportazione.Domanda",
            QStringLiteral("Annullare l'importazione e riportare i file com'erano prima?"));
    // Any answer but Yes, closing the box included, leaves every file as it was.
    if (ShowMessageBox(text, title, flags) != IDYES)
        return;
    store.undo(*record);
    // An empty reload is skipped; the undo has already happened by then.
    if (reload)
        reload();
}

void RefreshUndoImportItem(TFormContivoMain& window)
{
    // The item is looked up by object name; when no such action exists, nothing changes.
    if (QAction* item = window.findChild<QAction*>(kItemName))
        item->setEnabled(ImportUndo().canUndo());
}

void InstallUndoImportCommand(TFormContivoMain& window)
{
    window.setCommand(kItemName, [&window] {
        // The item's state follows the store even when the undo fails half-way.
        struct Refresh {
            TFormContivoMain& w;
            ~Refresh() { RefreshUndoImportItem(w); }
        } refresh { window };
        UndoLastImport(ImportUndo(), [&window] { window.RicaricaDati(); });
    });
    if (QMenu* tools = window.findChild<QMenu*>(QStringLiteral("MnuStrumenti")))
        QObject::connect(tools, &QMenu::aboutToShow, &window, [&window] { RefreshUndoImportItem(window); });
    // Every import recorded (the watched folder, the ledger, the types table) and every undo.
    const QPointer<TFormContivoMain> guard(&window);
    // The guard keeps the store's callback from reaching a destroyed window, because the store
    // outlives it.
    ImportUndo::setChangedCallback([guard] {
        if (guard)
            RefreshUndoImportItem(*guard);
    });
    // Clearing the callback on destruction drops the closure, so later records run nothing for
    // this window.
    QObject::connect(&window, &QObject::destroyed, [] { ImportUndo::setChangedCallback({}); });
    // The initial state is set now, so the item is right before the menu first opens.
    RefreshUndoImportItem(window);
}

}
