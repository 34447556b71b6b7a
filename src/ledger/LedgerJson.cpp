/*
 * Turns the ledger's selected month and its day-by-day situation into JSON text built by hand.
 * jsonNumber and jsonString format single values; the row builders read named fields of a
 * RecordTable while moving its cursor from the first row to the end, so each call leaves that
 * table's cursor past its last row. monthJson joins the month totals with both sides' rows, and
 * situationJson walks the day table the same way.
 */
#include "ledger/LedgerJson.h"

#include "base/DateTime.h"
#include "ledger/LedgerComputation.h"
#include "storage/RecordTable.h"

#include <QLocale>
#include <cmath>

namespace contivo::ledger {

QString jsonNumber(double value)
{
    // JSON has no NaN or infinity literal, so those become null.
    if (!std::isfinite(value))
        return QStringLiteral("null");
    // QString::number ignores the locale, so the decimal point is always '.'; the 'g' format may
    // give exponents such as 1e+20, which JSON accepts.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString jsonString(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

namespace {

QString isoDate(const Field& dateField)
{
    // A null date is the bare JSON null, not a quoted string.
    if (dateField.IsNull())
        return QStringLiteral("null");
    return jsonString(dt::toDate(dateField.AsDateTime()).toString(QStringLiteral("yyyy-MM-dd")));
}

QString sideRows(RecordTable& t)
{
    // Field references are looked up once; they read whichever row the cursor is on.
    const Field& dateField = t.FieldByName(QStringLiteral("Data"));
    const Field& typeField = t.FieldByName(QStringLiteral("Tipologia"));
    const Field& commentField = t.FieldByName(QStringLiteral("Commento"));
    const Field& amountField = t.FieldByName(QStringLiteral("Movimento"));
    const Field& balanceField = t.FieldByName(QStringLiteral("Saldo"));
    QStringList rows;
    for (t.First(); !t.Eof(); t.Next()) {
        rows << QStringLiteral(
            "{\"data\": %1, \"tipologia\": %2, \"commento\": %3, \"movimento\": %4, \"saldo\": %5}")
                    .arg(isoDate(dateField), jsonString(typeField.AsString()),
                        jsonString(commentField.AsString()), jsonNumber(amountField.AsFloat()),
                        jsonNumber(balanceField.AsFloat()));
    }
    // A side with no rows gives [].
    return QLatin1Char('[') + rows.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}

QString monthJson(LedgerComputation& ledger)
{
    const MonthTotals& t = ledger.totals();
    // The totals come first, then the rows of both sides, each of which moves that side table's
    // cursor to its end.
    return QStringLiteral(
        "{\"opening\": %1, \"income\": %2, \"expense\": %3, \"closing\": %4, \"entrate\": %5, "
        "\"uscite\": %6}")
        .arg(jsonNumber(t.opening), jsonNumber(t.income), jsonNumber(t.expenses), jsonNumber(t.closing),
            sideRows(ledger.income()), sideRows(ledger.expenses()));
}

QString situationJson(RecordTable& dayTable)
{
    const Field& dateField = dayTable.FieldByName(QStringLiteral("Data"));
    const Field& commentField = dayTable.FieldByName(QStringLiteral("Commento"));
    const Field& incomeField = dayTable.FieldByName(QStringLiteral("Entrate"));
    const Field& expenseField = dayTable.FieldByName(QStringLiteral("Uscite"));
    const Field& balanceField = dayTable.FieldByName(QStringLiteral("Saldo"));
    QStringList rows;
    for (dayTable.First(); !dayTable.Eof(); dayTable.Next()) {
        rows << QStringLiteral(
            "{\"data\": %1, \"commento\": %2, \"entrate\": %3, \"uscite\": %4, \"saldo\": %5}")
                    .arg(isoDate(dateField), jsonString(commentField.AsString()),
                        jsonNumber(incomeField.AsFloat()), jsonNumber(expenseField.AsFloat()),
                        jsonNumber(balanceField.AsFloat()));
    }
    return QLatin1Char('[') + rows.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}
