#include "ledger/LedgerComputation.h"

#include "ledger/LedgerDates.h"
#include "platform/Folders.h"
#include "storage/CategoryFiles.h"
#include "storage/TDC.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <vector>

namespace contivo::ledger {

namespace {

/// Suspends the grid notifications of a table for a scope, also when an error leaves it.
class ControlsSuspended {
public:
    explicit ControlsSuspended(RecordTable& t)
        : m_t(t)
    {
        m_t.DisableControls();
    }
    ~ControlsSuspended() { m_t.EnableControls(); }
    ControlsSuspended(const ControlsSuspended&) = delete;
    ControlsSuspended& operator=(const ControlsSuspended&) = delete;

private:
    RecordTable& m_t;
};

class LinkSuspended {
public:
    explicit LinkSuspended(RecordTable& t)
        : m_t(t)
    {
        m_t.SuspendLink();
    }
    ~LinkSuspended() { m_t.ResumeLink(); }
    LinkSuspended(const LinkSuspended&) = delete;
    LinkSuspended& operator=(const LinkSuspended&) = delete;

private:
    RecordTable& m_t;
};

}

LedgerComputation::LedgerComputation(TDC& dc)
    : m_dc(dc)
{
    RecordTable& mesi = m_dc.TabellaMesi;
    if (mesi.TotalRowCount() == 0) {
        Field& mese = mesi.FieldByName(QStringLiteral("Mese"));
        for (int m = 1; m <= 12; ++m) {
            mesi.Append();
            mese.SetAsInteger(m);
            mesi.Post();
        }
        mesi.First();
    }
}

RecordTable& LedgerComputation::income()
{
    return m_dc.TabellaEntrate;
}
RecordTable& LedgerComputation::expenses()
{
    return m_dc.TabellaUscite;
}

QString LedgerComputation::sideFilePath(const QString& suffisso) const
{
    const QString sub = QStringLiteral("Tabelle/") + QString::number(m_year);
    const QString folder
        = m_createFolders ? SottocartellaUtente(sub) : CartellaUtente() + sub + QLatin1Char('/');
    return categoryFilePath(folder, m_categoryName, suffisso);
}

bool LedgerComputation::CaricaMovimenti(RecordTable& tabella, const QString& suffisso)
{
    const QString path = sideFilePath(suffisso);
    tabella.EmptyTable();
    bool completata = false;
    if (QFileInfo::exists(path)) {
        tabella.LoadFromFileViaFormat(path, m_dc.SaveFormat);
        completata = TDC::CompleteMovementFields(tabella);
        for (const QString& importo : { QStringLiteral("Movimento"), QStringLiteral("Saldo") }) {
            if (Field* f = tabella.FindField(importo))
                f->SetDisplayFormat(QStringLiteral("0.00"));
        }
    }
    tabella.SortOn(QStringLiteral("Mese;Data"));

    // Every row of the year gets the month of its date, whatever month is selected. Posting a
    // changed month moves the row in the sort order, so the rows to fix are listed first.
    LinkSuspended tutte(tabella);
    ControlsSuspended quiete(tabella);
    Field& data = tabella.FieldByName(QStringLiteral("Data"));
    Field& mese = tabella.FieldByName(QStringLiteral("Mese"));
    std::vector<std::pair<Bookmark, int>> daCorreggere;
    for (tabella.First(); !tabella.Eof(); tabella.Next()) {
        const int m = monthOf(data.AsDateTime());
        if (mese.IsNull() || mese.AsInteger() != m)
            daCorreggere.emplace_back(tabella.GetBookmark(), m);
    }
    for (const auto& [segno, m] : daCorreggere) {
        tabella.GotoBookmark(segno);
        tabella.Edit();
        mese.SetAsInteger(m);
        tabella.Post();
    }
    tabella.First();
    return completata;
}

void LedgerComputation::SalvaMovimenti(RecordTable& tabella, const QString& suffisso)
{
    if (m_categoryName.isEmpty())
        return;
    tabella.SaveToFileViaFormat(sideFilePath(suffisso), m_dc.SaveFormat);
}

void LedgerComputation::reloadSides()
{
    const bool usciteCompletate = CaricaMovimenti(expenses(), QStringLiteral("OUT"));
    const bool entrateCompletate = CaricaMovimenti(income(), QStringLiteral("IN"));
    // Both sides are loaded before the balances are derived: every day's balance needs both.
    if (usciteCompletate)
        deriveBalances(expenses());
    if (entrateCompletate)
        deriveBalances(income());
}

void LedgerComputation::deriveBalances(RecordTable& tabella)
{
    CalcolaSituazione(lastDayNumber(m_year, 12), 1, 12, 0);
    LinkSuspended tutte(tabella);
    ControlsSuspended quiete(tabella);
    Field& data = tabella.FieldByName(QStringLiteral("Data"));
    Field& saldo = tabella.FieldByName(QStringLiteral("Saldo"));
    std::vector<std::pair<Bookmark, double>> saldi;
    for (tabella.First(); !tabella.Eof(); tabella.Next()) {
        const auto g = m_days.find(data.AsDateTime());
        if (g != m_days.end())
            saldi.emplace_back(tabella.GetBookmark(), g->second.balance);
    }
    for (const auto& [segno, valore] : saldi) {
        tabella.GotoBookmark(segno);
        tabella.Edit();
        saldo.SetAsFloat(valore);
        tabella.Post();
    }
    tabella.First();
}

std::optional<TMovimento> LedgerComputation::currentMovement(const RecordTable& tabella) const
{
    if (tabella.IsEmpty() || tabella.RecNo() < 0)
        return std::nullopt;
    TMovimento m;
    m.Data = tabella.FieldByName(QStringLiteral("Data")).AsDateTime();
    m.Movimento = tabella.FieldByName(QStringLiteral("Movimento")).AsFloat();
    m.Commento = tabella.FieldByName(QStringLiteral("Commento")).AsString();
    m.Tipologia = tabella.FieldByName(QStringLiteral("Tipologia")).AsString();
    return m;
}

bool LedgerComputation::findMovement(RecordTable& tabella, const TMovimento& movimento)
{
    auto uguale = [&] {
        const std::optional<TMovimento> m = currentMovement(tabella);
        return m && m->Data == movimento.Data && m->Movimento == movimento.Movimento
            && m->Commento == movimento.Commento && m->Tipologia == movimento.Tipologia;
    };
    if (uguale())
        return true;
    if (tabella.IsEmpty())
        return false;
    const Bookmark prima = tabella.RecNo() >= 0 ? tabella.GetBookmark() : kNoBookmark;
    ControlsSuspended quiete(tabella);
    for (tabella.First(); !tabella.Eof(); tabella.Next()) {
        if (uguale())
            return true;
    }
    if (prima != kNoBookmark)
        tabella.GotoBookmark(prima);
    return false;
}

int LedgerComputation::selectedMonth() const
{
    const RecordTable& mesi = m_dc.TabellaMesi;
    if (mesi.RecNo() < 0)
        return 0;
    return static_cast<int>(mesi.FieldByName(QStringLiteral("Mese")).AsInteger());
}

void LedgerComputation::selectMonth(int mese)
{
    if (selectedMonth() != mese)
        m_dc.TabellaMesi.Locate(QStringLiteral("Mese"), QString::number(mese));
}

void LedgerComputation::mergeSide(RecordTable& tabella, bool entrate, double limite)
{
    Field& data = tabella.FieldByName(QStringLiteral("Data"));
    Field& movimento = tabella.FieldByName(QStringLiteral("Movimento"));
    for (tabella.First(); !tabella.Eof(); tabella.Next()) {
        const double d = data.AsDateTime();
        if (d > limite)
            continue;
        Day& g = m_days[d];
        (entrate ? g.income : g.expenses) += movimento.AsFloat();
        ++g.movements;
    }
}

void LedgerComputation::CalcolaSituazione(double limite, int m1, int m2, double saldoIniziale)
{
    RecordTable& situazione = m_dc.TabellaSituazione;
    {
        ControlsSuspended e(income());
        ControlsSuspended u(expenses());
        situazione.EmptyTable();
        situazione.SortOn(QStringLiteral("Data"));
        const int ricordato = selectedMonth();

        // The day rows are gathered by date in memory (the same sums, in the same order, as
        // merging into the day table row by row) and written out once, in date order.
        m_days.clear();
        struct RipristinaMese {
            LedgerComputation& l;
            int mese;
            ~RipristinaMese()
            {
                if (mese > 0)
                    l.selectMonth(mese);
            }
        } ripristino { *this, ricordato };
        for (int i = m1; i <= m2; ++i) {
            selectMonth(i);
            mergeSide(income(), true, limite);
            mergeSide(expenses(), false, limite);
        }
    }

    ControlsSuspended quiete(situazione);
    Field& data = situazione.FieldByName(QStringLiteral("Data"));
    Field& commento = situazione.FieldByName(QStringLiteral("Commento"));
    Field& entrate = situazione.FieldByName(QStringLiteral("Entrate"));
    Field& uscite = situazione.FieldByName(QStringLiteral("Uscite"));
    Field& saldo = situazione.FieldByName(QStringLiteral("Saldo"));
    double corrente = saldoIniziale;
    for (auto& [giorno, g] : m_days) {
        corrente += g.income;
        corrente -= g.expenses;
        g.balance = corrente;
        situazione.Append();
        data.SetAsDateTime(giorno);
        commento.SetAsString(QString::number(g.movements) + QStringLiteral(" movimenti"));
        entrate.SetAsFloat(g.income);
        uscite.SetAsFloat(g.expenses);
        saldo.SetAsFloat(g.balance);
        situazione.Post();
    }
    situazione.First();
}

double LedgerComputation::CalcolaSaldoIniziale(int mese)
{
    CalcolaSituazione(lastDayNumber(m_year, mese), 1, mese - 1, 0);
    RecordTable& situazione = m_dc.TabellaSituazione;
    if (situazione.IsEmpty())
        return 0;
    situazione.Last();
    return situazione.FieldByName(QStringLiteral("Saldo")).AsFloat();
}

double LedgerComputation::walkSide(RecordTable& tabella, const QString& nomeLato)
{
    const bool entrate = nomeLato.toUpper() == QLatin1String("ENTRATE");
    const bool uscite = nomeLato.toUpper() == QLatin1String("USCITE");
    ControlsSuspended quiete(tabella);
    Field& data = tabella.FieldByName(QStringLiteral("Data"));
    Field& movimento = tabella.FieldByName(QStringLiteral("Movimento"));
    Field& saldo = tabella.FieldByName(QStringLiteral("Saldo"));
    double totale = 0;
    for (tabella.First(); !tabella.Eof(); tabella.Next()) {
        const auto g = m_days.find(data.AsDateTime());
        if (g != m_days.end() && (saldo.IsNull() || saldo.AsFloat() != g->second.balance)) {
            tabella.Edit();
            saldo.SetAsFloat(g->second.balance);
            tabella.Post();
        }
        totale += movimento.AsFloat();
    }
    if (entrate)
        m_totals.income = totale;
    else if (uscite)
        m_totals.expenses = totale;
    m_totals.closing = m_totals.opening + m_totals.income - m_totals.expenses;
    return totale;
}

void LedgerComputation::AggiornaMese()
{
    const int s = selectedMonth();
    CalcolaSituazione(lastDayNumber(m_year, s), s, s, m_totals.opening);
    m_totals.income = 0;
    m_totals.expenses = 0;
    m_totals.closing = 0;
    walkSide(income(), QStringLiteral("Entrate"));
    walkSide(expenses(), QStringLiteral("Uscite"));
    if (!m_dc.TabellaSituazione.IsEmpty())
        m_dc.TabellaSituazione.Last();
}

void LedgerComputation::changeMonth(int mese)
{
    selectMonth(mese);
    m_totals.opening = 0;
    if (mese > 1)
        m_totals.opening = CalcolaSaldoIniziale(mese);
    AggiornaMese();
}

bool LedgerComputation::storeMovement(const TMovimento& movimento, RecordTable& tabella, StoreMode modo)
{
    // A date or an amount that did not convert arrives as a non-finite number or a day outside
    // the calendar; such a movement is refused before the table is touched.
    if (!std::isfinite(movimento.Movimento) || !std::isfinite(movimento.Data) || movimento.Data < 1
        || movimento.Data > 2958465)
        return false;
    try {
        if (modo == StoreMode::Add || tabella.IsEmpty())
            tabella.Append();
        else
            tabella.Edit();
        tabella.FieldByName(QStringLiteral("Data")).SetAsDateTime(movimento.Data);
        tabella.FieldByName(QStringLiteral("Commento")).SetAsString(movimento.Commento);
        tabella.FieldByName(QStringLiteral("Tipologia")).SetAsString(movimento.Tipologia);
        tabella.FieldByName(QStringLiteral("Movimento")).SetAsFloat(movimento.Movimento);
        tabella.FieldByName(QStringLiteral("Mese")).SetAsInteger(monthOf(movimento.Data));
        tabella.Post();
    } catch (const DatabaseError&) {
        if (tabella.State() == TableState::Edit || tabella.State() == TableState::Insert)
            tabella.Cancel();
        throw;
    }
    return true;
}

}
