#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <optional>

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
/// month's rows only. Nothing is cached between month changes except the opening balance.
class LedgerComputation {
public:
    /// Fills the month list with 1..12 when it is empty.
    explicit LedgerComputation(TDC& dc);

    /// The year shown.
    int Anno() const { return m_year; }
    void setAnno(int year) { m_year = year; }
    /// The category's name; it forms the file names.
    const QString& NomeCategoria() const { return m_categoryName; }
    void setNomeCategoria(const QString& name) { m_categoryName = name; }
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

    /// Adds the movement, or writes it over the side's current row (an empty month adds it).
    /// Returns false, storing nothing, when the date or the amount did not convert (a non-finite
    /// number or a day outside the calendar); the caller then shows kMovementFormatMessage.
    bool storeMovement(const TMovimento& movement, RecordTable& table, StoreMode mode);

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
    void mergeSide(RecordTable& table, bool entrate, double limit);
    double walkSide(RecordTable& table, const QString& sideName);

    struct Day {
        double income = 0;
        double expenses = 0;
        int movements = 0;
        double balance = 0;
    };

    TDC& m_dc;
    int m_year = 0;
    QString m_categoryName;
    bool m_createFolders = true;
    QStringList m_unreadable; ///< suffixes of the sides the last reloadSides did not load
    MonthTotals m_totals;
    std::map<double, Day> m_days; ///< the day table of the last CalcolaSituazione, by date
};

}
