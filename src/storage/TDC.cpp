/*
 * Implements the data module and the free table helpers around it. The constructor declares every
 * table's fields and indexes, links the movement and import tables to TabellaMesi through Mese,
 * and registers the first instance as the one DC() returns. Table, DataSource and ReportDataSet
 * map names to member tables. Loading and saving use the registered module's SaveFormat, and
 * filterYearFrom walks rows by bookmark inside a WholeTableWalk, which keeps controls disabled and
 * the link suspended until the walk ends. The lookup helpers wrap FindField and Locate, and turn a
 * missing field into -1, an empty string or false.
 */
#include "storage/TDC.h"

#include "base/DateTime.h"
#include "base/StringUtils.h"
#include "config/Startup.h"
#include "platform/Folders.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace contivo {
namespace {
// A function-local static, so the slot exists before any TDC is built, and DC(), the constructor
// and the destructor all read and write the same pointer.
TDC*& instance()
{
    static TDC* dc = nullptr;
    return dc;
}

// With no registered module, loads and saves fall back to a default-constructed format that lives
// for the whole run, so the returned reference never dangles.
const TableFileFormat& format()
{
    static const TableFileFormat fallback;
    return DC() ? DC()->SaveFormat : fallback;
}

// The user subfolder is trimmed and then given a trailing separator, so callers can append name,
// dot and extension directly.
QString folderPath(const QString& folder)
{
    return str::withTrailingSeparator(SottocartellaUtente(folder).trimmed());
}

// Restores notification and link however the walk ends.
class WholeTableWalk {
public:
    // Controls are disabled first and the link suspended second; the destructor undoes them in the
    // reverse order.
    explicit WholeTableWalk(RecordTable& table)
        : m_table(table)
    {
        m_table.DisableControls();
        m_table.SuspendLink();
    }
    // ResumeLink and First may throw, and a destructor throwing during unwinding would terminate.
    // EnableControls sits after the try, so controls come back even when resuming the link fails.
    ~WholeTableWalk()
    {
        try {
            m_table.ResumeLink();
            if (m_table.State() == TableState::Browse)
                m_table.First();
        } catch (...) {
            // The walk's own error is the one the caller needs to see.
        }
        m_table.EnableControls();
    }
    WholeTableWalk(const WholeTableWalk&) = delete;
    WholeTableWalk& operator=(const WholeTableWalk&) = delete;

private:
    RecordTable& m_table;
};
}

TDC* DC()
{
    return instance();
}

// The order of these declarations is also the order in which CompleteMovementFields appends
// missing fields; 16 and 128 are the string lengths.
void TDC::DeclareMovementFields(RecordTable& table)
{
    table.AddField(QStringLiteral("Data"), FieldType::Date);
    table.AddField(QStringLiteral("Tipologia"), FieldType::String, 16);
    table.AddField(QStringLiteral("Commento"), FieldType::String, 128);
    table.AddField(QStringLiteral("Movimento"), FieldType::Float).SetDisplayFormat(QStringLiteral("0.00"));
    table.AddField(QStringLiteral("Mese"), FieldType::Integer);
    table.AddField(QStringLiteral("Saldo"), FieldType::Float).SetDisplayFormat(QStringLiteral("0.00"));
}

// A throwaway model table supplies the movement definitions, and each one missing by name is
// appended to a copy of the table's own definitions. For example, a file holding Data, Tipologia,
// Commento and Movimento gains Mese and then Saldo. When nothing is missing, the table is left
// untouched.
bool TDC::CompleteMovementFields(RecordTable& table)
{
    RecordTable model(QStringLiteral("Movimenti"));
    DeclareMovementFields(model);
    std::vector<FieldDef> fields = table.FieldDefs();
    bool added = false;
    for (const FieldDef& def : model.FieldDefs()) {
        if (!table.FindField(def.name)) {
            fields.push_back(def);
            added = true;
        }
    }
    if (!added)
        return false;
    // Every row is copied in table order, then the content is rebuilt with the extended field list
    // and the existing index definitions.
    std::vector<RowData> rows;
    rows.reserve(static_cast<size_t>(table.TotalRowCount()));
    // The new fields' values are null: ReplaceContent gives every row one value per field.
    table.ForEachRowInOrder([&rows](const RowData& row) { rows.push_back(row); });
    table.ReplaceContent(std::move(fields), table.IndexDefs(), std::move(rows));
    return true;
}

// Registration happens only when no instance exists, so a second TDC is an ordinary object that
// DC() never returns.
TDC::TDC(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("DC"));
    if (!instance())
        instance() = this;

    const QString mese = QStringLiteral("Mese");

    // The unique primary index on Mese allows at most one row per month value; the movement and
    // import tables follow this table on their own Mese field.
    TabellaMesi.AddField(mese, FieldType::Integer);
    TabellaMesi.AddIndex(QStringLiteral("TabellaMesiIdx"), mese, { .unique = true, .primary = true });

    for (RecordTable* t : { &TabellaEntrate, &TabellaUscite }) {
        DeclareMovementFields(*t);
        t->SetMasterSource(&TabellaMesi);
        t->SetMasterFields(mese);
    }

    // TabellaGlobale is declared field by field: the first four movement fields, then Tipo and
    // Mese in place of Mese and Saldo, with an index on Tipo.
    TabellaGlobale.AddField(QStringLiteral("Data"), FieldType::Date);
    TabellaGlobale.AddField(QStringLiteral("Tipologia"), FieldType::String, 16);
    TabellaGlobale.AddField(QStringLiteral("Commento"), FieldType::String, 128);
    TabellaGlobale.AddField(QStringLiteral("Movimento"), FieldType::Float)
        .SetDisplayFormat(QStringLiteral("0.00"));
    TabellaGlobale.AddField(QStringLiteral("Tipo"), FieldType::String, 16);
    TabellaGlobale.AddField(mese, FieldType::Integer);
    TabellaGlobale.AddIndex(QStringLiteral("IndiceTipo"), QStringLiteral("Tipo"));

    // Here Mese is a 16-character string, not the integer it is in the other tables.
    TabellaRiepilogo.AddField(mese, FieldType::String, 16);
    TabellaRiepilogo.AddField(QStringLiteral("Tipologia"), FieldType::String, 16);
    TabellaRiepilogo.AddField(QStringLiteral("Entrate"), FieldType::Float);
    TabellaRiepilogo.AddField(QStringLiteral("Uscite"), FieldType::Float);

    TabellaSituazione.AddField(QStringLiteral("Data"), FieldType::Date);
    TabellaSituazione.AddField(QStringLiteral("Commento"), FieldType::String, 128);
    TabellaSituazione.AddField(QStringLiteral("Entrate"), FieldType::Float);
    TabellaSituazione.AddField(QStringLiteral("Uscite"), FieldType::Float);
    TabellaSituazione.AddField(QStringLiteral("Saldo"), FieldType::Float);

    // The import table holds a category side file, so it has the movement table's six fields:
    // a file it creates opens in the ledger, and a "Tipologia" column of the interface maps.
    DeclareMovementFields(TabellaImport);
    TabellaImport.SetMasterSource(&TabellaMesi);
    TabellaImport.SetMasterFields(mese);

    // The unique primary index allows at most one row per type name.
    Tipologie.AddField(QStringLiteral("Tipologia"), FieldType::String, 32);
    Tipologie.AddField(QStringLiteral("Colore"), FieldType::Integer);
    Tipologie.AddIndex(
        QStringLiteral("IndiceTipologia"), QStringLiteral("Tipologia"), { .unique = true, .primary = true });
}

// The registration is cleared only when this instance holds it, so destroying an unregistered TDC
// leaves DC() untouched.
TDC::~TDC()
{
    if (instance() == this)
        instance() = nullptr;
}

void TDC::DCCreate()
{
    InizializzaCartelle(QStringLiteral("Stellaro/Contivo"));
    CaricaTabella(Tipologie, QStringLiteral("Tabelle"), QStringLiteral("Tipologie"));
}

// A linear search over the eight member tables, with an exact, case-sensitive comparison of
// Name().
RecordTable* TDC::Table(const QString& name)
{
    for (RecordTable* t : { &TabellaEntrate, &TabellaUscite, &TabellaMesi, &TabellaGlobale, &TabellaRiepilogo,
             &TabellaSituazione, &TabellaImport, &Tipologie })
        if (t->Name() == name)
            return t;
    return nullptr;
}

// DataSource1 is the name bound to TabellaSituazione; TabellaImport and Tipologie have no data
// source name. Names are matched exactly.
RecordTable* TDC::DataSource(const QString& name)
{
    static const std::pair<const char*, const char*> sources[] = {
        { "DataEntrate", "TabellaEntrate" },
        { "DataUscite", "TabellaUscite" },
        { "DataMesi", "TabellaMesi" },
        { "DataGlobale", "TabellaGlobale" },
        { "DataRiepilogo", "TabellaRiepilogo" },
        { "DataSource1", "TabellaSituazione" },
    };
    for (const auto& [source, table] : sources)
        if (name == QLatin1String(source))
            return Table(QString::fromLatin1(table));
    return nullptr;
}

RecordTable* TDC::ReportDataSet(const QString& name)
{
    if (name == QLatin1String("ReportGlobale"))
        return &TabellaGlobale;
    if (name == QLatin1String("ReportRiepilogo"))
        return &TabellaRiepilogo;
    if (name == QLatin1String("ReportSituazione"))
        return &TabellaSituazione;
    return nullptr;
}

// A missing file is not an error, and the sort runs either way, so it also reorders whatever the
// table already holds.
void CaricaTabella(RecordTable& table, const QString& folder, const QString& name, const QString& sort,
    const QString& extension)
{
    const QString file = folderPath(folder) + name + u'.' + extension;
    if (QFile::exists(file))
        table.LoadFromFileViaFormat(file, format());
    if (!sort.trimmed().isEmpty())
        table.SortOn(sort.trimmed());
}

// Any flag other than 1, such as 0, 2 or a negative value, writes nothing.
void SalvaTabella(
    RecordTable& table, const QString& folder, const QString& name, int flag, const QString& extension)
{
    if (flag != 1)
        return; // not even the folder is created
    const QString path = folderPath(folder);
    ForceDirectories(path);
    table.SaveToFileViaFormat(path + name + u'.' + extension, format());
}

// The walk starts at position 0, so when count is the table's row count the result is the number
// of rows kept: a count of 10 with 3 rows from other years gives 7.
int FiltraAnno(RecordTable& table, int year, int count)
{
    return count - filterYearFrom(table, year, 0);
}

int filterYearFrom(RecordTable& table, int year, int firstRow)
{
    Field& data = table.FieldByName(QStringLiteral("Data"));
    const int dataIndex = data.Index();
    const int meseIndex = table.FieldByName(QStringLiteral("Mese")).Index();
    // The walk starts before bookmarks are collected, so positions are read with the link
    // suspended and controls disabled.
    WholeTableWalk walk(table);
    // Every row is visited once, by bookmark, whatever the order does as months change.
    std::vector<Bookmark> rows;
    // Bookmarks are taken before any row changes, because deleting rows or editing Mese can shift
    // positions. For example, n = 5 and firstRow = 2 gives the bookmarks of positions 2, 3 and 4;
    // a negative firstRow starts at 0, and a firstRow at or past n visits nothing.
    const int n = table.RecordCount();
    rows.reserve(static_cast<size_t>(std::max(n - firstRow, 0)));
    for (int i = std::max(firstRow, 0); i < n; ++i)
        rows.push_back(table.VisibleBookmark(i));
    int deleted = 0;
    for (Bookmark b : rows) {
        table.GotoBookmark(b);
        const double value = table.Fields(dataIndex).AsDateTime();
        // A number no calendar holds belongs to no year.
        const QDate day = std::isfinite(value) && std::fabs(value) < 1e9 ? dt::toDate(value) : QDate();
        // Rows whose date is non-finite, has a magnitude of at least 1e9, or converts to an
        // invalid QDate are deleted along with rows from other years.
        if (!day.isValid() || day.year() != year) {
            table.Delete();
            ++deleted;
        } else {
            // A kept row gets Mese set to the month (1 to 12) of its date, and is posted at once
            // before the next bookmark.
            table.Edit();
            table.Fields(meseIndex).SetAsInteger(day.month());
            table.Post();
        }
    }
    return deleted;
}

bool CercaValore(RecordTable& table, const QString& fields, const QString& value)
{
    return table.Locate(fields, value);
}

bool CercaInizio(RecordTable& table, const QString& fields, const QString& value)
{
    return table.Locate(fields, value, { .caseInsensitive = true, .partialKey = true });
}

bool EsisteCampo(const RecordTable& table, const QString& field)
{
    return table.FindField(field) != nullptr;
}

int TipoCampo(const RecordTable& table, const QString& field)
{
    const Field* f = table.FindField(field);
    return f ? static_cast<int>(f->DataType()) : -1;
}

bool CampoIntero(const RecordTable& table, const QString& field)
{
    const Field* f = table.FindField(field);
    return f && (f->DataType() == FieldType::SmallInt || f->DataType() == FieldType::Integer);
}

QString ValoreCampo(const RecordTable& table, const QString& field)
{
    const Field* f = table.FindField(field);
    return f ? f->AsString() : QString();
}

// Any exception from AsInteger gives -1, the same result as a missing field, so a stored -1 cannot
// be told apart from either case.
qint64 ValoreIntero(const RecordTable& table, const QString& field)
{
    const Field* f = table.FindField(field);
    if (!f)
        return -1;
    try {
        return f->AsInteger();
    } catch (...) {
        return -1;
    }
}

}
