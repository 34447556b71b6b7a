#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <memory>
#include <optional>

class QObject;

namespace contivo {
class RecordTable;
class TDC;
class Field;
}

namespace contivo::ledger {

/// Shown when a movement cannot be stored because its date or amount does not convert.
inline constexpr const char* kMovementFormatMessage
    = "La data o l'importo del movimento non sono nel formato corretto.";

/// One movement as the edit fields give it, on its way to a side table.
struct TMovimento {
    double Data = 0; ///< date-time number
    double Movimento = 0; ///< the amount
    QString Commento;
    QString Tipologia;
};

enum class StoreMode { Add, Update };

/// The month view's four numbers.
struct MonthTotals {
    double opening = 0; ///< the balance at the start of the month
    double income = 0;
    double expenses = 0;
    double closing = 0; ///< opening + income - expenses
};

/// The ledger of one category and one year over the data module's tables: loading and saving
/// the two side files, the day-by-day balance table, the opening balance of a month, the month
/// view with its totals and the balance beside every movement, and the store of a movement.
///
/// The side tables are detail tables of the month list on "Mese": every walk sees the selected
/// month's rows only.
///
/// A month change needs the balance at the start of the month, that is every earlier month of
/// the year. The day sums of each month (income, expenses and movements per date) are kept once
/// worked out, so a month change walks only the months changed since: the opening balance is
/// then folded from the kept sums, in the same order and with the same additions as the full
/// walk of CalcolaSaldoIniziale, so it is the same number to the last bit. Every change made
/// through this class forgets the months it touches (storeMovement, deleteMovement) or all of
/// them (loading, a year or category switch). A change made to the side tables elsewhere must
/// call forgetMonths; as a safety net a posted or deleted row this class did not make, or a
/// side whose row count moved, forgets every month too.
class LedgerComputation {
public:
    /// Fills the month list with 1..12 when it is empty.
    explicit LedgerComputation(TDC& dc);
    ~LedgerComputation();
    LedgerComputation(const LedgerComputation&) = delete;
    LedgerComputation& operator=(const LedgerComputation&) = delete;

    /// The year shown.
    int Anno() const { return m_year; }
    void setAnno(int year)
    {
        m_year = year;
        forgetMonths();
    }
    /// The category's name; it forms the file names.
    const QString& NomeCategoria() const { return m_categoryName; }
    void setNomeCategoria(const QString& name)
    {
        m_categoryName = name;
        forgetMonths();
    }
    /// When false, loading forms paths without creating the year folder (read-only callers).
    bool createsFolders() const { return m_createFolders; }
    void setCreatesFolders(bool on) { m_createFolders = on; }

    TDC& dc() { return m_dc; }
    RecordTable& income();
    RecordTable& expenses();

    /// The year file of a side: user data folder, "Tabelle/", year, "/", name, ".", suffix. An
    /// existing file is found whatever the case of its name (categoryFilePath), so the category
    /// opens and saves the files it has instead of writing a second pair.
    QString sideFilePath(const QString& suffix) const;

    /// Loads a side's year file (a missing file leaves the side empty), sets the amount formats,
    /// sorts on "Mese;Data" and gives every row the month of its date. A file with fewer fields
    /// (no Mese or Saldo) gets them in memory; it is written in the six-field form only when a
    /// command saves the side. Returns true when fields were added.
    bool CaricaMovimenti(RecordTable& table, const QString& suffix);
    /// Writes every row of the side to its year file; nothing when the category has no name.
    /// A side that the last reloadSides did not load (its file, or the other side's before it,
    /// could not be read) is never written: that would replace the rows the file still holds with
    /// the few in memory. Throws std::runtime_error with unreadableSideMessage then.
    void SalvaMovimenti(RecordTable& table, const QString& suffix);
    /// Loads the expense side, then the income side. A side whose file lacked Saldo gets the
    /// balance at the close of each movement's day for every month of the year. When a file
    /// cannot be read the other side is loaded all the same, the first error then goes to the
    /// caller, and the side not loaded cannot be saved.
    void reloadSides();
    /// True when the side was not loaded by the last reloadSides.
    bool sideUnreadable(const QString& suffix) const { return m_unreadable.contains(suffix); }
    /// The message of a refused save of the side's file.
    QString unreadableSideMessage(const QString& suffix) const;

    /// Rebuilds the day table: one row per date of months m1..m2 not after the limit, with the
    /// day's income, expenses, "n movimenti" and the balance at the close of the day.
    void CalcolaSituazione(double limit, int m1, int m2, double opening);
    /// The balance at the start of month m of Anno, counted from 0 on 1 January.
    double CalcolaSaldoIniziale(int month);
    /// Recomputes the selected month from the stored opening balance: the day table, the balance
    /// beside every movement and the totals. Leaves each side on its month's last row.
    void AggiornaMese();
    /// Month change: selects the month, works out its opening balance, then AggiornaMese.
    void changeMonth(int month);
    /// The balance at the start of month m of Anno: the value of CalcolaSaldoIniziale, folded
    /// from the kept day sums of the earlier months (a month not kept is walked and kept). Leaves
    /// the day table alone.
    double openingBalance(int month);

    /// Forgets the kept day sums of every month (after the side tables changed behind this class).
    void forgetMonths();
    /// Forgets the kept day sums of one month (1..12; anything else is ignored).
    void forgetMonth(int month);
    /// The number of months whose day sums are kept.
    int keptMonths() const;

    /// Adds the movement, or writes it over the side's current row (an empty month adds it).
    /// Returns false, storing nothing, when the date or the amount did not convert (a non-finite
    /// number or a day outside the calendar); the caller then shows kMovementFormatMessage.
    bool storeMovement(const TMovimento& movement, RecordTable& table, StoreMode mode);
    /// Removes the side's current row and forgets its month; false, removing nothing, when the
    /// selected month has no row on that side.
    bool deleteMovement(RecordTable& table);

    /// The movement on the side's current row; none when the selected month has no row.
    std::optional<TMovimento> currentMovement(const RecordTable& table) const;
    /// Makes current the selected month's row that holds exactly this movement's date, amount,
    /// comment and type (the current row when it does); false, leaving the cursor alone, when
    /// the month has no such row. Commands asked about one row find it again with this after
    /// anything (a reload) may have moved the cursor.
    bool findMovement(RecordTable& table, const TMovimento& movement);

    /// The selected month of the month list (1..12; 0 when the list has no current row).
    int selectedMonth() const;
    void selectMonth(int month);

    const MonthTotals& totals() const { return m_totals; }
    void setOpeningBalance(double v) { m_totals.opening = v; }

private:
    /// Sets Saldo of every row of the side (all months) to the balance at the close of its day,
    /// counted from 0 on 1 January over both sides, as the month views compute it: the day table
    /// of the whole year (CalcolaSituazione) must have been built first.
    void deriveBalances(RecordTable& table);
    struct Day {
        double income = 0;
        double expenses = 0;
        int movements = 0;
        double balance = 0;
    };
    using Days = std::map<double, Day>;
    /// Adds the side's visible rows dated up to the limit to the days; returns the number of rows
    /// left out by the limit.
    int mergeSide(RecordTable& table, bool entrate, double limit, Days& days);
    double walkSide(RecordTable& table, const QString& sideName);
    /// Walks the months not kept among 1..last and keeps their day sums.
    void keepMonthsUpTo(int last);
    /// Forgets everything when a side's row count is not the one the kept sums were made from.
    void checkRowCounts();
    void noteRowCounts();
    /// After a change of this class's own, whose months it has forgotten: the kept sums of the
    /// other months stay good for the new row counts.
    void noteRowCountsIfKept();

    /// The day sums of one month, all its rows whatever their date (balance left at 0).
    struct KeptMonth {
        bool kept = false;
        Days days;
    };

    TDC& m_dc;
    int m_year = 0;
    QString m_categoryName;
    bool m_createFolders = true;
    QStringList m_unreadable; ///< suffixes of the sides the last reloadSides did not load
    MonthTotals m_totals;
    Days m_days; ///< the day table of the last CalcolaSituazione, by date
    int m_daysLeftOut = 0; ///< rows the limit of the last CalcolaSituazione left out
    std::array<KeptMonth, 13> m_kept; ///< by month number, 1..12
    std::array<int, 2> m_keptRowCounts { -1, -1 }; ///< income and expense rows when last kept
    int m_ownChanges = 0; ///< > 0 while this class posts or deletes a row itself
    std::unique_ptr<QObject> m_watch; ///< receives the side tables' row notifications
};

}
