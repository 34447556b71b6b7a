#include "ledger/LedgerComputation.h"

#include "ledger/LedgerDates.h"
#include "platform/Folders.h"
#include "storage/CategoryFiles.h"
#include "storage/TDC.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>
#include <tuple>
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

/// Counts a change this class makes itself, so the row notification it causes is not taken for
/// a change made elsewhere.
class OwnChange {
public:
    explicit OwnChange(int& counter)
        : m_counter(counter)
    {
        ++m_counter;
    }
    ~OwnChange() { --m_counter; }
    OwnChange(const OwnChange&) = delete;
    OwnChange& operator=(const OwnChange&) = delete;

private:
    int& m_counter;
};

}

LedgerComputation::LedgerComputation(TDC& dc)
    : m_dc(dc)
    , m_watch(std::make_unique<QObject>())
{
    // A row posted or deleted by someone else may belong to any month: forget them all.
    for (RecordTable* side : { &income(), &expenses() }) {
        QObject::connect(side, &RecordTable::rowChanged, m_watch.get(), [this](int, int) {
            if (m_ownChanges == 0)
                forgetMonths();
        });
    }
    RecordTable& months = m_dc.TabellaMesi;
    if (months.TotalRowCount() == 0) {
        Field& month = months.FieldByName(QStringLiteral("Mese"));
        for (int m = 1; m <= 12; ++m) {
            months.Append();
            month.SetAsInteger(m);
            months.Post();
        }
        months.First();
    }
}

LedgerComputation::~LedgerComputation() = default;

RecordTable& LedgerComputation::income()
{
    return m_dc.TabellaEntrate;
}
RecordTable& LedgerComputation::expenses()
{
    return m_dc.TabellaUscite;
}

QString LedgerComputation::sideFilePath(const QString& suffix) const
{
    const QString sub = QStringLiteral("Tabelle/") + QString::number(m_year);
    const QString folder
        = m_createFolders ? SottocartellaUtente(sub) : CartellaUtente() + sub + QLatin1Char('/');
    return categoryFilePath(folder, m_categoryName, suffix);
}

bool LedgerComputation::CaricaMovimenti(RecordTable& table, const QString& suffix)
{
    const QString path = sideFilePath(suffix);
    forgetMonths();
    OwnChange own(m_ownChanges);
    table.EmptyTable();
    bool completed = false;
    if (QFileInfo::exists(path)) {
        table.LoadFromFileViaFormat(path, m_dc.SaveFormat);
        completed = TDC::CompleteMovementFields(table);
        for (const QString& amountName : { QStringLiteral("Movimento"), QStringLiteral("Saldo") }) {
            if (Field* f = table.FindField(amountName))
                f->SetDisplayFormat(QStringLiteral("0.00"));
        }
    }
    table.SortOn(QStringLiteral("Mese;Data"));

    // Every row of the year gets the month of its date, whatever month is selected. Posting a
    // changed month moves the row in the sort order, so the rows to fix are listed first.
    LinkSuspended linkOff(table);
    ControlsSuspended quiet(table);
    Field& dateField = table.FieldByName(QStringLiteral("Data"));
    Field& month = table.FieldByName(QStringLiteral("Mese"));
    std::vector<std::pair<Bookmark, int>> toFix;
    for (table.First(); !table.Eof(); table.Next()) {
        const int m = monthOf(dateField.AsDateTime());
        if (month.IsNull() || month.AsInteger() != m)
            toFix.emplace_back(table.GetBookmark(), m);
    }
    for (const auto& [mark, m] : toFix) {
        table.GotoBookmark(mark);
        table.Edit();
        month.SetAsInteger(m);
        table.Post();
    }
    table.First();
    return completed;
}

void LedgerComputation::SalvaMovimenti(RecordTable& table, const QString& suffix)
{
    if (m_categoryName.isEmpty())
        return;
    if (sideUnreadable(suffix))
        throw std::runtime_error(unreadableSideMessage(suffix).toStdString());
    table.SaveToFileViaFormat(sideFilePath(suffix), m_dc.SaveFormat);
}

QString LedgerComputation::unreadableSideMessage(const QString& suffix) const
{
    return QStringLiteral("Il file \"%1\" non si è potuto leggere: per non perderne il contenuto non "
                          "viene sovrascritto e la modifica non è salvata.")
        .arg(sideFilePath(suffix));
}

void LedgerComputation::reloadSides()
{
    // A side counts as loaded only once its file has been read whole; a side whose file cannot
    // be read stays marked, so no command writes the few rows in memory over the file. The other
    // side is still loaded, and can be worked on; the first error then goes to the caller.
    m_unreadable = { QStringLiteral("OUT"), QStringLiteral("IN") };
    std::exception_ptr firstError;
    const auto load = [&](RecordTable& table, const QString& suffix) {
        try {
            const bool completed = CaricaMovimenti(table, suffix);
            m_unreadable.removeAll(suffix);
            return completed;
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
            return false;
        }
    };
    const bool expensesCompleted = load(expenses(), QStringLiteral("OUT"));
    const bool incomeCompleted = load(income(), QStringLiteral("IN"));
    if (firstError)
        std::rethrow_exception(firstError);
    // Both sides are loaded before the balances are derived: every day's balance needs both, and
    // the year's day table is built once for the two.
    if (!expensesCompleted && !incomeCompleted)
        return;
    CalcolaSituazione(lastDayNumber(m_year, 12), 1, 12, 0);
    if (expensesCompleted)
        deriveBalances(expenses());
    if (incomeCompleted)
        deriveBalances(income());
}

void LedgerComputation::deriveBalances(RecordTable& table)
{
    OwnChange own(m_ownChanges);
    LinkSuspended linkOff(table);
    ControlsSuspended quiet(table);
    Field& dateField = table.FieldByName(QStringLiteral("Data"));
    Field& balanceField = table.FieldByName(QStringLiteral("Saldo"));
    std::vector<std::pair<Bookmark, double>> balances;
    for (table.First(); !table.Eof(); table.Next()) {
        const auto g = m_days.find(dateField.AsDateTime());
        if (g != m_days.end())
            balances.emplace_back(table.GetBookmark(), g->second.balance);
    }
    for (const auto& [mark, value] : balances) {
        table.GotoBookmark(mark);
        table.Edit();
        balanceField.SetAsFloat(value);
        table.Post();
    }
    table.First();
}

std::optional<TMovimento> LedgerComputation::currentMovement(const RecordTable& table) const
{
    if (table.IsEmpty() || table.RecNo() < 0)
        return std::nullopt;
    TMovimento m;
    m.Data = table.FieldByName(QStringLiteral("Data")).AsDateTime();
    m.Movimento = table.FieldByName(QStringLiteral("Movimento")).AsFloat();
    m.Commento = table.FieldByName(QStringLiteral("Commento")).AsString();
    m.Tipologia = table.FieldByName(QStringLiteral("Tipologia")).AsString();
    return m;
}

bool LedgerComputation::findMovement(RecordTable& table, const TMovimento& movement)
{
    auto matches = [&] {
        const std::optional<TMovimento> m = currentMovement(table);
        return m && m->Data == movement.Data && m->Movimento == movement.Movimento
            && m->Commento == movement.Commento && m->Tipologia == movement.Tipologia;
    };
    if (matches())
        return true;
    if (table.IsEmpty())
        return false;
    const Bookmark before = table.RecNo() >= 0 ? table.GetBookmark() : kNoBookmark;
    ControlsSuspended quiet(table);
    for (table.First(); !table.Eof(); table.Next()) {
        if (matches())
            return true;
    }
    if (before != kNoBookmark)
        table.GotoBookmark(before);
    return false;
}

int LedgerComputation::selectedMonth() const
{
    const RecordTable& months = m_dc.TabellaMesi;
    if (months.RecNo() < 0)
        return 0;
    return static_cast<int>(months.FieldByName(QStringLiteral("Mese")).AsInteger());
}

void LedgerComputation::selectMonth(int month)
{
    if (selectedMonth() != month)
        m_dc.TabellaMesi.Locate(QStringLiteral("Mese"), QString::number(month));
}

int LedgerComputation::mergeSide(RecordTable& table, bool isIncome, double limit, Days& days)
{
    Field& dateField = table.FieldByName(QStringLiteral("Data"));
    Field& movement = table.FieldByName(QStringLiteral("Movimento"));
    int leftOut = 0;
    for (table.First(); !table.Eof(); table.Next()) {
        const double d = dateField.AsDateTime();
        if (d > limit) {
            ++leftOut;
            continue;
        }
        Day& g = days[d];
        (isIncome ? g.income : g.expenses) += movement.AsFloat();
        ++g.movements;
    }
    return leftOut;
}

void LedgerComputation::CalcolaSituazione(double limit, int m1, int m2, double opening)
{
    RecordTable& dayTable = m_dc.TabellaSituazione;
    {
        ControlsSuspended e(income());
        ControlsSuspended u(expenses());
        dayTable.EmptyTable();
        dayTable.SortOn(QStringLiteral("Data"));
        const int remembered = selectedMonth();

        // The day rows are gathered by date in memory (the same sums, in the same order, as
        // merging into the day table row by row) and written out once, in date order.
        m_days.clear();
        m_daysLeftOut = 0;
        const auto restorer = qScopeGuard([this, remembered] {
            if (remembered > 0)
                selectMonth(remembered);
        });
        for (int i = m1; i <= m2; ++i) {
            selectMonth(i);
            m_daysLeftOut += mergeSide(income(), true, limit, m_days);
            m_daysLeftOut += mergeSide(expenses(), false, limit, m_days);
        }
    }

    ControlsSuspended quiet(dayTable);
    Field& dateField = dayTable.FieldByName(QStringLiteral("Data"));
    Field& commentField = dayTable.FieldByName(QStringLiteral("Commento"));
    Field& incomeField = dayTable.FieldByName(QStringLiteral("Entrate"));
    Field& expenseField = dayTable.FieldByName(QStringLiteral("Uscite"));
    Field& balanceField = dayTable.FieldByName(QStringLiteral("Saldo"));
    double running = opening;
    for (auto& [day, g] : m_days) {
        running += g.income;
        running -= g.expenses;
        g.balance = running;
        dayTable.Append();
        dateField.SetAsDateTime(day);
        commentField.SetAsString(QString::number(g.movements) + QStringLiteral(" movimenti"));
        incomeField.SetAsFloat(g.income);
        expenseField.SetAsFloat(g.expenses);
        balanceField.SetAsFloat(g.balance);
        dayTable.Post();
    }
    dayTable.First();
}

double LedgerComputation::CalcolaSaldoIniziale(int month)
{
    CalcolaSituazione(lastDayNumber(m_year, month), 1, month - 1, 0);
    RecordTable& dayTable = m_dc.TabellaSituazione;
    if (dayTable.IsEmpty())
        return 0;
    dayTable.Last();
    return dayTable.FieldByName(QStringLiteral("Saldo")).AsFloat();
}

double LedgerComputation::walkSide(RecordTable& table, const QString& sideName)
{
    const bool isIncome = sideName.toUpper() == QLatin1String("ENTRATE");
    const bool isExpense = sideName.toUpper() == QLatin1String("USCITE");
    OwnChange own(m_ownChanges);
    ControlsSuspended quiet(table);
    Field& dateField = table.FieldByName(QStringLiteral("Data"));
    Field& movement = table.FieldByName(QStringLiteral("Movimento"));
    Field& balanceField = table.FieldByName(QStringLiteral("Saldo"));
    double total = 0;
    for (table.First(); !table.Eof(); table.Next()) {
        const auto g = m_days.find(dateField.AsDateTime());
        if (g != m_days.end() && (balanceField.IsNull() || balanceField.AsFloat() != g->second.balance)) {
            table.Edit();
            balanceField.SetAsFloat(g->second.balance);
            table.Post();
        }
        total += movement.AsFloat();
    }
    if (isIncome)
        m_totals.income = total;
    else if (isExpense)
        m_totals.expenses = total;
    m_totals.closing = m_totals.opening + m_totals.income - m_totals.expenses;
    return total;
}

void LedgerComputation::AggiornaMese()
{
    const int s = selectedMonth();
    checkRowCounts();
    CalcolaSituazione(lastDayNumber(m_year, s), s, s, m_totals.opening);
    // The month's day sums come for free here; they are whole when the limit left no row out.
    if (s >= 1 && s <= 12 && !m_kept[s].kept && m_daysLeftOut == 0) {
        m_kept[s].days = m_days;
        m_kept[s].kept = true;
        noteRowCounts();
    }
    m_totals.income = 0;
    m_totals.expenses = 0;
    m_totals.closing = 0;
    walkSide(income(), QStringLiteral("Entrate"));
    walkSide(expenses(), QStringLiteral("Uscite"));
    if (!m_dc.TabellaSituazione.IsEmpty())
        m_dc.TabellaSituazione.Last();
}

void LedgerComputation::changeMonth(int month)
{
    selectMonth(month);
    m_totals.opening = 0;
    if (month > 1)
        m_totals.opening = openingBalance(month);
    AggiornaMese();
}

void LedgerComputation::forgetMonths()
{
    for (KeptMonth& k : m_kept) {
        k.kept = false;
        k.days.clear();
    }
    m_keptRowCounts = { -1, -1 };
}

void LedgerComputation::forgetMonth(int month)
{
    if (month < 1 || month > 12)
        return;
    m_kept[month].kept = false;
    m_kept[month].days.clear();
}

int LedgerComputation::keptMonths() const
{
    return static_cast<int>(
        std::count_if(m_kept.begin(), m_kept.end(), [](const KeptMonth& k) { return k.kept; }));
}

void LedgerComputation::checkRowCounts()
{
    if (m_keptRowCounts[0] != income().TotalRowCount() || m_keptRowCounts[1] != expenses().TotalRowCount())
        forgetMonths();
}

void LedgerComputation::noteRowCounts()
{
    m_keptRowCounts = { income().TotalRowCount(), expenses().TotalRowCount() };
}

void LedgerComputation::noteRowCountsIfKept()
{
    if (keptMonths() > 0)
        noteRowCounts();
}

void LedgerComputation::keepMonthsUpTo(int last)
{
    bool missing = false;
    for (int i = 1; i <= last; ++i)
        missing = missing || !m_kept[i].kept;
    if (!missing)
        return;
    // One suspension for the whole walk, as in CalcolaSituazione: the grids reload once.
    ControlsSuspended e(income());
    ControlsSuspended u(expenses());
    const int remembered = selectedMonth();
    const auto restorer = qScopeGuard([this, remembered] {
        if (remembered > 0)
            selectMonth(remembered);
    });
    constexpr double kNoLimit = std::numeric_limits<double>::infinity();
    for (int i = 1; i <= last; ++i) {
        if (m_kept[i].kept)
            continue;
        Days days;
        selectMonth(i);
        mergeSide(income(), true, kNoLimit, days);
        mergeSide(expenses(), false, kNoLimit, days);
        m_kept[i].days = std::move(days);
        m_kept[i].kept = true;
    }
    noteRowCounts();
}

double LedgerComputation::openingBalance(int month)
{
    if (month <= 1)
        return 0;
    const int last = std::min(month - 1, 12);
    checkRowCounts();
    keepMonthsUpTo(last);

    // The days of the earlier months up to the limit, in date order, then the same running sum
    // as the day table's: the opening balance is the balance at the close of the last day.
    const double limit = lastDayNumber(m_year, month);
    std::vector<std::tuple<double, double, double>> days;
    for (int i = 1; i <= last; ++i) {
        for (const auto& [d, g] : m_kept[i].days) {
            if (d <= limit)
                days.emplace_back(d, g.income, g.expenses);
        }
    }
    std::sort(days.begin(), days.end(),
        [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    // A date kept under two months (a row whose month is not that of its date) would be summed
    // in another order than the full walk's: that rare case takes the full walk.
    for (std::size_t k = 1; k < days.size(); ++k) {
        if (std::get<0>(days[k]) == std::get<0>(days[k - 1]))
            return CalcolaSaldoIniziale(month);
    }
    double running = 0;
    for (const auto& [d, in, out] : days) {
        running += in;
        running -= out;
    }
    return running;
}

bool LedgerComputation::storeMovement(const TMovimento& movement, RecordTable& table, StoreMode mode)
{
    // A date or an amount that did not convert arrives as a non-finite number or a day outside
    // the calendar; such a movement is refused before the table is touched.
    if (!std::isfinite(movement.Movimento) || !std::isfinite(movement.Data) || movement.Data < 1
        || movement.Data > 2958465)
        return false;
    // The month the row leaves and the month it joins both change.
    checkRowCounts();
    if (mode == StoreMode::Update && !table.IsEmpty() && table.RecNo() >= 0) {
        const Field& monthField = table.FieldByName(QStringLiteral("Mese"));
        if (!monthField.IsNull())
            forgetMonth(static_cast<int>(monthField.AsInteger()));
    }
    forgetMonth(monthOf(movement.Data));
    OwnChange own(m_ownChanges);
    try {
        if (mode == StoreMode::Add || table.IsEmpty())
            table.Append();
        else
            table.Edit();
        table.FieldByName(QStringLiteral("Data")).SetAsDateTime(movement.Data);
        table.FieldByName(QStringLiteral("Commento")).SetAsString(movement.Commento);
        table.FieldByName(QStringLiteral("Tipologia")).SetAsString(movement.Tipologia);
        table.FieldByName(QStringLiteral("Movimento")).SetAsFloat(movement.Movimento);
        table.FieldByName(QStringLiteral("Mese")).SetAsInteger(monthOf(movement.Data));
        table.Post();
    } catch (const DatabaseError&) {
        if (table.State() == TableState::Edit || table.State() == TableState::Insert)
            table.Cancel();
        throw;
    }
    noteRowCountsIfKept();
    return true;
}

bool LedgerComputation::deleteMovement(RecordTable& table)
{
    if (table.IsEmpty() || table.RecNo() < 0)
        return false;
    checkRowCounts();
    const Field& monthField = table.FieldByName(QStringLiteral("Mese"));
    if (monthField.IsNull())
        forgetMonths();
    else
        forgetMonth(static_cast<int>(monthField.AsInteger()));
    OwnChange own(m_ownChanges);
    table.Delete();
    noteRowCountsIfKept();
    return true;
}

}
