// A realistic month of data for the ledger's preview programs (screenshots under Xvfb): six types
// with colours and January 2024 of the category "Conto corrente" on both sides.
#pragma once

#include "base/DateTime.h"
#include "platform/Folders.h"
#include "storage/TDC.h"

#include <QDate>

#include <initializer_list>
#include <utility>

namespace contivo::ledger::preview {

// One movement of the preview month: day of the month, type name, comment and amount. The strings
// are UTF-8 literals.
struct Item {
    int giorno;
    const char* tipo;
    const char* commento;
    double importo;
};

// Builds a table named Anteprima with the movement fields and appends one posted row per item,
// dated day giorno of month mese in 2024. Mese is written with the same month as the date. The
// table is then saved to path through the data module's SaveFormat.
inline void scrivi(TDC& dc, const QString& path, int mese, std::initializer_list<Item> voci)
{
    RecordTable t(QStringLiteral("Anteprima"));
    TDC::DeclareMovementFields(t);
    for (const Item& v : voci) {
        t.Append();
        t.FieldByName(QStringLiteral("Data")).SetAsDateTime(dt::fromDate(QDate(2024, mese, v.giorno)));
        t.FieldByName(QStringLiteral("Tipologia")).SetAsString(QString::fromUtf8(v.tipo));
        t.FieldByName(QStringLiteral("Commento")).SetAsString(QString::fromUtf8(v.commento));
        t.FieldByName(QStringLiteral("Movimento")).SetAsFloat(v.importo);
        t.FieldByName(QStringLiteral("Mese")).SetAsInteger(mese);
        t.Post();
    }
    dc.SaveFormat.Save(t, path);
}

/// Fills the data module's types and writes the month's two side files into the user folder.
inline void writePreviewMonth(TDC& dc)
{
    // Six type names with colour numbers in the form the Colore field holds. Each pair is posted
    // as one row of the data module's Tipologie table.
    const std::pair<const char*, int> tipi[] = { { "Stipendio", 0x3D7900 }, { "Spesa", 0x0080FF },
        { "Casa", 0x800080 }, { "Auto", 0x804000 }, { "Svago", 0xB77B00 }, { "Bollette", 0x20238E } };
    for (const auto& [nome, colore] : tipi) {
        dc.Tipologie.Append();
        dc.Tipologie.FieldByName(QStringLiteral("Tipologia")).SetAsString(QString::fromUtf8(nome));
        dc.Tipologie.FieldByName(QStringLiteral("Colore")).SetAsInteger(colore);
        dc.Tipologie.Post();
    }
    // The 2024 year folder under the user folder. The two side files are named after the category
    // with the IN and OUT suffixes.
    const QString cartella = SottocartellaUtente(QStringLiteral("Tabelle/2024"));
    // The income item of day 15 has an empty type, so the preview also shows a movement without
    // one.
    scrivi(dc, cartella + QStringLiteral("Conto corrente.IN"), 1,
        { { 10, "Stipendio", "Stipendio di gennaio", 1850.00 }, { 15, "", "Rimborso spese mediche", 74.30 },
            { 22, "Svago", "Vendita bicicletta usata", 120.00 },
            { 27, "Stipendio", "Straordinari dicembre", 212.45 } });
    scrivi(dc, cartella + QStringLiteral("Conto corrente.OUT"), 1,
        { { 2, "Casa", "Affitto gennaio", 950.00 }, { 3, "Spesa", "Supermercato", 86.72 },
            { 8, "Bollette", "Luce e gas bimestre", 143.18 }, { 10, "Spesa", "Mercato rionale", 32.50 },
            { 12, "Auto", "Rifornimento", 65.00 }, { 15, "Svago", "Cinema e cena", 58.90 },
            { 19, "Spesa", "Supermercato", 104.37 }, { 24, "Auto", "Tagliando", 289.00 },
            { 28, "Bollette", "Telefono e internet", 29.99 }, { 30, "Casa", "Condominio", 1480.00 } });
}

}
