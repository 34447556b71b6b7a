// The interface suggester on small bank exports of the layouts banks write: the interface it
// writes, read back from its file text, imports every movement of the side asked for exactly.
#include "import/CsvInterfaceSuggester.h"
#include "import/ImportCSV.h"
#include "import/ImportTestSupport.h"

using namespace contivo;
using contivo::testing::CsvFixture;

namespace {

struct Fixture {
    const char* name;
    QByteArray bytes;
    QString dateFormat;
    int headerRows;
    QStringList income; // Data|Commento|Movimento of each ENTRATE row
    QStringList expenses; // the same for USCITE
};

QByteArray crlf(std::initializer_list<const char*> lines)
{
    QByteArray out;
    for (const char* l : lines)
        out += QByteArray(l) + "\r\n";
    return out;
}

QList<Fixture> fixtures()
{
    return {
        // UTF-8 with a byte-order mark, semicolons, every field in quotes, two lines (and blank
        // lines) before the German heading; a balance and a value date to leave alone.
        { "de.csv",
            "\xEF\xBB\xBF"
                + crlf({ "Konto;DE12 3456", "", "Zeitraum;01.03.2024 - 31.03.2024", "",
                    R"("Buchungstag";"Wertstellung";"Verwendungszweck";"Betrag";"Saldo")",
                    R"("01.03.2024";"02.03.2024";"Miete M)"
                    "\xC3\xA4"
                    R"(rz";"-750,00";"1.250,00")",
                    R"("15.03.2024";"15.03.2024";"Gehalt ""M)"
                    "\xC3\xA4"
                    R"(rz""";"2.000,00";"3.250,00")",
                    R"("20.03.2024";"21.03.2024";"Supermarkt; Filiale 3";"-45,30";"3.204,70")" }),
            "dd.MM.yyyy", 2, { "15/03/2024|Gehalt \"März\"|2000" },
            { "01/03/2024|Miete März|750", "20/03/2024|Supermarkt; Filiale 3|45,3" } },
        // Commas and decimal points, month-first dates, English headings, no quotes.
        { "en.csv",
            crlf({ "Date,Description,Amount", "03/02/2024,Coffee shop,-3.50", "03/15/2024,Salary,1500.00",
                "03/28/2024,Books,-12.00" }),
            "MM/dd/yyyy", 1, { "15/03/2024|Salary|1500" },
            { "02/03/2024|Coffee shop|3,5", "28/03/2024|Books|12" } },
        // Italian: four lines before the heading, two amount columns, the other one blank.
        { "it.csv",
            cp1252::encode(QString::fromUtf8(crlf({ "Estratto conto", "Intestatario;Mario Rossi",
                "Conto;IT60X0542811101000000123456", "Periodo;marzo 2024",
                "Data operazione;Data valuta;Descrizione;Addebiti;Accrediti",
                "01/03/2024;02/03/2024;Pagamento POS caffè;3,20;",
                "05/03/2024;05/03/2024;Bonifico stipendio;;1.800,00",
                "09/03/2024;10/03/2024;Utenza luce;1.045,10;", "30/03/2024;30/03/2024;Interessi;;0,15" }))),
            "dd/MM/yyyy", 5, { "05/03/2024|Bonifico stipendio|1800", "30/03/2024|Interessi|0,15" },
            { "01/03/2024|Pagamento POS caffè|3,2", "09/03/2024|Utenza luce|1045,1" } },
        // French, cp1252: a signed amount with a separate column telling the direction, blanks
        // grouping thousands.
        { "fr.csv",
            cp1252::encode(QString::fromUtf8(crlf({ "Date;Libellé;Montant;Sens", "05/03/2024;Loyer;-800,00;D",
                "06/03/2024;Virement reçu;1 200,00;C", "07/03/2024;Boulangerie;-4,60;D" }))),
            "dd/MM/yyyy", 1, { "06/03/2024|Virement reçu|1200" },
            { "05/03/2024|Loyer|800", "07/03/2024|Boulangerie|4,6" } },
        // Dutch: dates of digits alone, year first.
        { "nl.csv",
            crlf({ "Boekdatum;Omschrijving;Bedrag", "20240301;Albert Heijn;-23,45",
                "20240325;Salaris;2.100,00" }),
            "yyyyMMdd", 1, { "25/03/2024|Salaris|2100" }, { "01/03/2024|Albert Heijn|23,45" } },
        // Austrian: tabs, two-digit years, the debit and credit columns named Soll and Haben.
        { "at.csv",
            crlf({ "Buchungsdatum\tBuchungstext\tSoll\tHaben", "03.03.24\tBILLA DANKT\t-12,99\t",
                "31.03.24\tGEHALT\t\t1.900,00" }),
            "dd.MM.yy", 1, { "31/03/2024|GEHALT|1900" }, { "03/03/2024|BILLA DANKT|12,99" } },
        // No heading at all: the columns are found by their contents.
        { "bare.csv",
            crlf({ "12/03/2024;PAGAMENTO POS BAR CENTRALE;-3,20", "13/03/2024;STIPENDIO;1.800,00" }),
            "dd/MM/yyyy", 0, { "13/03/2024|STIPENDIO|1800" },
            { "12/03/2024|PAGAMENTO POS BAR CENTRALE|3,2" } },
    };
}

}

class CsvInterfaceSuggesterTest : public CsvFixture { };

TEST_F(CsvInterfaceSuggesterTest, SuggestionsImportEverySideExactly)
{
    for (const Fixture& f : fixtures()) {
        const QString csv = writeBytes(QString::fromLatin1(f.name), f.bytes);
        for (const MovementSide side : { MovementSide::Income, MovementSide::Expenses }) {
            const QStringList& expected = side == MovementSide::Income ? f.income : f.expenses;
            const QStringList& other = side == MovementSide::Income ? f.expenses : f.income;
            const std::string label
                = std::string(f.name) + (side == MovementSide::Income ? " ENTRATE" : " USCITE");
            const CsvSuggestion s = CsvInterfaceSuggester(side).suggest(csv);
            EXPECT_EQ(s.layout.dateFormat, f.dateFormat) << label;
            EXPECT_EQ(s.layout.headerRows, f.headerRows) << label;
            EXPECT_EQ(s.imported, expected.size()) << label;
            EXPECT_EQ(s.skipped, other.size()) << label;
            EXPECT_TRUE(s.errors.isEmpty()) << label << ": " << s.errors.join('\n').toStdString();

            // The file the user saves, read back by the import.
            const QString hdr = writeBytes("suggested.hdr", cp1252::encode(s.fileText()));
            RecordTable table(QStringLiteral("Lato"));
            declareMovements(table);
            table.Open();
            ImportCSV engine;
            EXPECT_EQ(engine.Import(table, hdr, csv, false), expected.size()) << label;
            EXPECT_EQ(rowsOf(table, { "Data", "Commento", "Movimento" }), expected)
                << label << "\n"
                << s.fileText().toStdString();
            EXPECT_TRUE(engine.Errors().isEmpty()) << label;
        }
    }
}

TEST_F(CsvInterfaceSuggesterTest, BothSidesWithoutASideGetTheIncomeInterfaceAndSaySo)
{
    const QString csv = writeBytes(
        "x.csv", crlf({ "Data;Descrizione;Importo", "01/03/2024;A;-1,00", "02/03/2024;B;2,00" }));
    const CsvSuggestion s = CsvInterfaceSuggester().suggest(csv);
    EXPECT_EQ(s.layout.amountSign, AmountSign::Positive);
    EXPECT_TRUE(s.fileText().contains("--side uscite")) << s.fileText().toStdString();
    ASSERT_EQ(s.preview.size(), 1);
    EXPECT_EQ(s.preview.front(), (QStringList { "02/03/2024", "", "B", "2,00" }));
    // Notes are comments: no line but the key lines holds an '='.
    for (const QString& line : s.fileText().split("\r\n", Qt::SkipEmptyParts))
        EXPECT_EQ(line.startsWith('#'), !line.contains('=')) << line.toStdString();
    // A file holding one side only gets no sign keys.
    const QString one = writeBytes("y.csv", crlf({ "Data;Descrizione;Importo", "01/03/2024;A;1,00" }));
    EXPECT_EQ(CsvInterfaceSuggester().suggest(one).layout.amountSign, AmountSign::Any);
}

TEST_F(CsvInterfaceSuggesterTest, FilesWithoutMovementsAreRefused)
{
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        { "single.csv", crlf({ "solo testo", "nessun separatore" }) },
        { "nodate.csv", crlf({ "Nome;Importo", "Mario;1,00", "Luigi;2,00" }) },
        { "noamount.csv", crlf({ "Data;Nome", "01/03/2024;Mario" }) },
        { "empty.csv", QByteArray() },
    };
    for (const auto& c : cases) {
        const QString csv = writeBytes(QString::fromLatin1(c.name), c.bytes);
        EXPECT_THROW(CsvInterfaceSuggester().suggest(csv), CsvSuggestionError) << c.name;
    }
    EXPECT_THROW(CsvInterfaceSuggester().suggest(path("missing.csv")), std::runtime_error);
}
