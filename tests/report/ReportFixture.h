#pragma once
// Small data sets shaped like the summary tables the ledger builds, and helpers to prepare a
// template from text or from the shipped templates.

#include "base/DateTime.h"
#include "base/SystemFormats.h"
#include "report/ReportEngine.h"
#include "storage/RecordTable.h"

#include <QDate>
#include <QString>

#include <memory>
#include <ostream>

#ifndef CONTIVO_QSTRING_PRINTER
#define CONTIVO_QSTRING_PRINTER
/// Lets GoogleTest print QString (and lists of them) as text in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
#endif

namespace contivo::testing {

/// Italian number and date formats for every test that reads formatted amounts.
struct ItalianFormats {
    ItalianFormats()
    {
        SystemFormats::override(
            { QLatin1Char(','), QLatin1Char('.'), QStringLiteral("dd/MM/yyyy"), QStringLiteral("HH:mm:ss") });
    }
    ~ItalianFormats() { SystemFormats::reset(); }
};

struct Movement {
    QDate date;
    QString type;
    QString comment;
    double amount;
    QString side; ///< "Entrate" or "Uscite"
};

/// A table with the fields of TabellaGlobale.
inline std::unique_ptr<RecordTable> globalTable(const std::vector<Movement>& rows)
{
    auto t = std::make_unique<RecordTable>(QStringLiteral("TabellaGlobale"));
    t->AddField(QStringLiteral("Data"), FieldType::Date);
    t->AddField(QStringLiteral("Tipologia"), FieldType::String, 16);
    t->AddField(QStringLiteral("Commento"), FieldType::String, 128);
    t->AddField(QStringLiteral("Movimento"), FieldType::Float);
    t->AddField(QStringLiteral("Tipo"), FieldType::String, 16);
    t->AddField(QStringLiteral("Mese"), FieldType::Integer);
    t->Open();
    for (const Movement& m : rows) {
        t->Append();
        t->FieldByName(QStringLiteral("Data")).SetAsDateTime(dt::fromDate(m.date));
        t->FieldByName(QStringLiteral("Tipologia")).SetAsString(m.type);
        t->FieldByName(QStringLiteral("Commento")).SetAsString(m.comment);
        t->FieldByName(QStringLiteral("Movimento")).SetAsFloat(m.amount);
        t->FieldByName(QStringLiteral("Tipo")).SetAsString(m.side);
        t->FieldByName(QStringLiteral("Mese")).SetAsInteger(m.date.month());
        t->Post();
    }
    return t;
}

/// A table with the fields of TabellaSituazione: one row per day.
inline std::unique_ptr<RecordTable> situationTable(
    int days, double income, double expense, const QString& comment)
{
    auto t = std::make_unique<RecordTable>(QStringLiteral("TabellaSituazione"));
    t->AddField(QStringLiteral("Data"), FieldType::Date);
    t->AddField(QStringLiteral("Commento"), FieldType::String, 128);
    t->AddField(QStringLiteral("Entrate"), FieldType::Float);
    t->AddField(QStringLiteral("Uscite"), FieldType::Float);
    t->AddField(QStringLiteral("Saldo"), FieldType::Float);
    t->Open();
    double balance = 0;
    for (int d = 0; d < days; ++d) {
        balance += income - expense;
        t->Append();
        t->FieldByName(QStringLiteral("Data"))
            .SetAsDateTime(dt::fromDate(QDate(2024, 1, 1).addDays(d % 366)));
        t->FieldByName(QStringLiteral("Commento")).SetAsString(comment);
        t->FieldByName(QStringLiteral("Entrate")).SetAsFloat(income);
        t->FieldByName(QStringLiteral("Uscite")).SetAsFloat(expense);
        t->FieldByName(QStringLiteral("Saldo")).SetAsFloat(balance);
        t->Post();
    }
    return t;
}

/// A table with the fields of TabellaRiepilogo: the twelve months.
inline std::unique_ptr<RecordTable> summaryTable(const std::vector<std::pair<double, double>>& months)
{
    static const char* names[] = { "Gennaio", "Febbraio", "Marzo", "Aprile", "Maggio", "Giugno", "Luglio",
        "Agosto", "Settembre", "Ottobre", "Novembre", "Dicembre" };
    auto t = std::make_unique<RecordTable>(QStringLiteral("TabellaRiepilogo"));
    t->AddField(QStringLiteral("Mese"), FieldType::String, 16);
    t->AddField(QStringLiteral("Tipologia"), FieldType::String, 16);
    t->AddField(QStringLiteral("Entrate"), FieldType::Float);
    t->AddField(QStringLiteral("Uscite"), FieldType::Float);
    t->Open();
    for (size_t m = 0; m < months.size(); ++m) {
        t->Append();
        t->FieldByName(QStringLiteral("Mese")).SetAsString(QString::fromLatin1(names[m % 12]));
        t->FieldByName(QStringLiteral("Entrate")).SetAsFloat(months[m].first);
        t->FieldByName(QStringLiteral("Uscite")).SetAsFloat(months[m].second);
        t->Post();
    }
    return t;
}

/// Every text of a prepared report, page after page.
inline QStringList allTexts(const report::PreparedReport& r)
{
    QStringList texts;
    for (const auto& page : r.pages)
        for (const auto& item : page.items)
            if (item.kind == report::PreparedItem::Kind::Text)
                texts << item.text;
    return texts;
}

inline QString shippedTemplate(const QString& name)
{
    return QStringLiteral(CONTIVO_SOURCE_DIR "/resources/Moduli/") + name;
}

}
