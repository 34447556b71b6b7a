// The search rules (words, case, fields, the four conditions) as tables of cases, and the search
// window's "Prossimo" moving the grid and wrapping once.
#include "TablesFixture.h"

#include "base/DateTime.h"
#include "storage/RecordTableModel.h"
#include "tables/CalcEdit.h"
#include "tables/TFormRicercaInTabella.h"
#include "tables/TableSearch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>

using namespace contivo;
using namespace contivo::tables::testing;

namespace {

// Values follow the order in which SetUp adds the fields, so they serve as field indices.
enum Field { Nome, Commento, Importo, Quantita, Giorno, Attivo };

class SearchTest : public TablesFixture {
protected:
    void SetUp() override
    {
        TablesFixture::SetUp();
        t.AddField(QStringLiteral("Nome"), FieldType::String, 32);
        t.AddField(QStringLiteral("Commento"), FieldType::String, 64);
        t.AddField(QStringLiteral("Importo"), FieldType::Float);
        t.AddField(QStringLiteral("Quantita"), FieldType::Integer);
        t.AddField(QStringLiteral("Giorno"), FieldType::Date);
        t.AddField(QStringLiteral("Attivo"), FieldType::Boolean);
        // Rows 0 and 2 share "casa" in Nome, the 1 March date and Attivo true. Rows 1 and 2 share
        // 42.5. Row 3 holds "CENA" in upper case.
        row("Spesa Casa", "affitto di marzo", 700, 1, QDate(2024, 3, 1), true);
        row("Cibo", "spesa al mercato", 42.5, 3, QDate(2024, 3, 2), false);
        row("Casa vacanze", "caparra", 42.5, 1, QDate(2024, 3, 1), true);
        row("Svago", "cinema e CENA", 18, 2, QDate(2024, 4, 7), false);
        // Puts the table on row 0 before any test runs.
        t.First();
    }
    void row(const char* nome, const char* commento, double importo, int quantita, QDate giorno, bool attivo)
    {
        t.Append();
        t.FieldByName(QStringLiteral("Nome")).SetAsString(QString::fromUtf8(nome));
        t.FieldByName(QStringLiteral("Commento")).SetAsString(QString::fromUtf8(commento));
        t.FieldByName(QStringLiteral("Importo")).SetAsFloat(importo);
        t.FieldByName(QStringLiteral("Quantita")).SetAsInteger(quantita);
        t.FieldByName(QStringLiteral("Giorno")).SetAsDateTime(dt::fromDate(giorno));
        t.FieldByName(QStringLiteral("Attivo")).SetAsBoolean(attivo);
        t.Post();
    }
    // Collects, in row order, the indices of the rows that rowMatches accepts.
    std::vector<int> matching(const SearchCriteria& c)
    {
        std::vector<int> rows;
        for (int r = 0; r < t.RecordCount(); ++r)
            if (rowMatches(t, r, c))
                rows.push_back(r);
        return rows;
    }
    RecordTable t { QStringLiteral("Ricerca") };
};

// Builds single-box criteria: words split by searchWords, the all-words and case flags, and the
// fields to look in.
SearchCriteria standard(const char* keys, bool all, bool caseSensitive, std::vector<int> fields)
{
    SearchCriteria c;
    c.words = { searchWords(QString::fromUtf8(keys)), all, caseSensitive };
    c.fields = std::move(fields);
    return c;
}

TEST_F(SearchTest, WordsCaseAndFields)
{
    const std::vector<int> all = { Nome, Commento, Importo, Quantita, Giorno, Attivo };
    struct Case {
        const char* what;
        SearchCriteria criteria;
        std::vector<int> rows;
    };
    // "spesa" is in row 0's Nome and in row 1's Commento, so each field limit picks a different
    // row. Numbers and dates match their grid text: "42,5" and "01/03/2024". Blank keys give no
    // words and so match nothing.
    const std::vector<Case> cases = {
        { "one word, any case", standard("casa", true, false, all), { 0, 2 } },
        { "blanks around and between words", standard("  casa   marzo ", true, false, all), { 0 } },
        { "all words may sit in different fields", standard("cibo mercato", true, false, all), { 1 } },
        { "at least one word", standard("caparra cinema", false, false, all), { 2, 3 } },
        { "all words, one missing", standard("caparra cinema", true, false, all), {} },
        { "case-sensitive", standard("Casa", true, true, all), { 0, 2 } },
        { "case-sensitive refuses other case", standard("cena", true, true, all), {} },
        { "case-insensitive finds it", standard("cena", true, false, all), { 3 } },
        { "limited to a field", standard("spesa", true, false, { Nome }), { 0 } },
        { "limited to another field", standard("spesa", true, false, { Commento }), { 1 } },
        { "numbers as the grid shows them", standard("42,5", true, false, all), { 1, 2 } },
        { "dates as the grid shows them", standard("01/03/2024", true, false, all), { 0, 2 } },
        { "no words matches nothing", standard("   ", true, false, all), {} },
    };
    for (const Case& k : cases)
        EXPECT_EQ(matching(k.criteria), k.rows) << k.what;
}

TEST_F(SearchTest, ConditionsByFieldTypeCombinedWithAnd)
{
    // Each helper builds one condition for a fixed field. Text uses words with the all/case flags;
    // the other kinds compare for equality.
    auto text = [](int field, const char* keys, bool all = true, bool cs = false) {
        FieldCondition c;
        c.field = field;
        c.kind = ConditionKind::Text;
        c.words = { searchWords(QString::fromUtf8(keys)), all, cs };
        return c;
    };
    auto number = [](double v) {
        FieldCondition c;
        c.field = Importo;
        c.kind = ConditionKind::Number;
        c.number = v;
        return c;
    };
    auto integer = [](qint64 v) {
        FieldCondition c;
        c.field = Quantita;
        c.kind = ConditionKind::Integer;
        c.integer = v;
        return c;
    };
    auto date = [](QDate d) {
        FieldCondition c;
        c.field = Giorno;
        c.kind = ConditionKind::Date;
        c.date = dt::fromDate(d);
        return c;
    };
    auto boolean = [](bool b) {
        FieldCondition c;
        c.field = Attivo;
        c.kind = ConditionKind::Boolean;
        c.boolean = b;
        return c;
    };
    struct Case {
        const char* what;
        std::vector<FieldCondition> conditions;
        std::vector<int> rows;
    };
    const std::vector<Case> cases = {
        { "text contains", { text(Nome, "casa") }, { 0, 2 } },
        { "text, at least one word", { text(Commento, "cinema caparra", false) }, { 2, 3 } },
        { "text, case-sensitive", { text(Commento, "CENA", true, true) }, { 3 } },
        { "number equal", { number(42.5) }, { 1, 2 } },
        { "number equal, not contained", { number(4) }, {} },
        { "integer equal", { integer(1) }, { 0, 2 } },
        { "date equal", { date(QDate(2024, 3, 1)) }, { 0, 2 } },
        { "boolean equal", { boolean(false) }, { 1, 3 } },
        { "two conditions AND", { text(Nome, "casa"), number(42.5) }, { 2 } },
        { "four conditions AND", { number(42.5), integer(1), date(QDate(2024, 3, 1)), boolean(true) },
            { 2 } },
        { "four conditions, one fails", { number(42.5), integer(3), date(QDate(2024, 3, 1)), boolean(true) },
            {} },
    };
    for (const Case& k : cases) {
        SearchCriteria c;
        // With multiple set, the conditions replace the word search and must all hold.
        c.multiple = true;
        c.conditions = k.conditions;
        EXPECT_EQ(matching(c), k.rows) << k.what;
    }
    EXPECT_EQ(conditionKindOf(FieldType::String), ConditionKind::Text);
    EXPECT_EQ(conditionKindOf(FieldType::Float), ConditionKind::Number);
    // SmallInt maps to the Integer condition too.
    EXPECT_EQ(conditionKindOf(FieldType::SmallInt), ConditionKind::Integer);
    EXPECT_EQ(conditionKindOf(FieldType::Date), ConditionKind::Date);
    EXPECT_EQ(conditionKindOf(FieldType::Boolean), ConditionKind::Boolean);
}

TEST_F(SearchTest, NextStartsAfterTheCurrentRowAndWrapsOnce)
{
    const SearchCriteria casa = standard("casa", true, false, { Nome });
    struct Case {
        int current;
        int row;
        bool wrapped;
    };
    // The search starts after the current row. From 0 or 1 it finds 2; from 2 or 3 it passes the
    // end and wraps to 0 with wrapped set. From -1 it begins at row 0 without wrapping.
    const Case cases[]
        = { { -1, 0, false }, { 0, 2, false }, { 1, 2, false }, { 2, 0, true }, { 3, 0, true } };
    for (const Case& k : cases) {
        const SearchResult r = findNextRow(t, k.current, casa);
        EXPECT_EQ(r.row, k.row) << "from " << k.current;
        EXPECT_EQ(r.wrapped, k.wrapped) << "from " << k.current;
    }
    // The only match is the current row: found again by wrapping.
    const SearchResult only = findNextRow(t, 3, standard("svago", true, false, { Nome }));
    EXPECT_EQ(only.row, 3);
    EXPECT_TRUE(only.wrapped);
    // With no match anywhere the row is -1.
    EXPECT_EQ(findNextRow(t, 1, standard("nulla", true, false, { Nome })).row, -1);
}

// Shows the table in a grid, then opens the search window on that grid. TearDown deletes the
// window instance, so each test builds a new one.
class SearchWindowTest : public SearchTest {
protected:
    void SetUp() override
    {
        SearchTest::SetUp();
        // model is declared before grid, so the grid is destroyed first and never holds a dead
        // model.
        model = std::make_unique<RecordTableModel>(&t);
        grid.setModel(model.get());
        grid.show();
        search = TFormRicercaInTabella::ShowSearch(&grid);
    }
    void TearDown() override
    {
        delete TFormRicercaInTabella::instance();
        SearchTest::TearDown();
    }
    // A missing child is recorded as a failure, and null is returned.
    template <class T> T* c(const QString& name)
    {
        T* x = search->findChild<T*>(name);
        EXPECT_NE(x, nullptr) << name.toStdString();
        return x;
    }
    void next() { c<QPushButton>(QStringLiteral("BtnCercaProssimo"))->click(); }
    QString info() { return c<QLabel>(QStringLiteral("LabelInfo"))->text(); }

    std::unique_ptr<RecordTableModel> model;
    QTableView grid;
    TFormRicercaInTabella* search = nullptr;
};

TEST_F(SearchWindowTest, ProssimoMovesTheTableAndSaysWhenItWrapsOrFindsNothing)
{
    EXPECT_EQ(c<QListWidget>(QStringLiteral("ListaCampi"))->count(), 6);
    EXPECT_EQ(c<QComboBox>(QStringLiteral("EditCampo3"))->count(), 6);
    EXPECT_EQ(c<QListWidget>(QStringLiteral("ListaCampi"))->item(0)->text(), QStringLiteral("Nome"));

    c<QLineEdit>(QStringLiteral("EditChiaviRicerca"))->setText(QStringLiteral("casa"));
    // From row 0 the first "casa" match is 2. The next search wraps to 0 and says so.
    next();
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_EQ(info(), QString());
    next();
    EXPECT_EQ(t.RecNo(), 0);
    EXPECT_EQ(
        info(), QStringLiteral("Raggiunta la fine della tabella: la ricerca è ripartita dalla prima riga."));

    // Limited to Commento, "casa" is nowhere.
    auto* fields = c<QListWidget>(QStringLiteral("ListaCampi"));
    // This selects Commento and adds it twice. No comment contains "casa", so the row stays at 0.
    fields->setCurrentRow(1);
    c<QPushButton>(QStringLiteral("BtnAggiungiCampo"))->click();
    c<QPushButton>(QStringLiteral("BtnAggiungiCampo"))->click();
    EXPECT_EQ(c<QListWidget>(QStringLiteral("ListaCampiRicerca"))->count(), 1) << "a field is listed once";
    next();
    EXPECT_EQ(t.RecNo(), 0);
    EXPECT_EQ(info(), QStringLiteral("Nessuna riga soddisfa i criteri di ricerca."));

    // The two word rules exclude each other.
    c<QCheckBox>(QStringLiteral("CheckAlmenoUnaParola"))->click();
    EXPECT_FALSE(c<QCheckBox>(QStringLiteral("CheckTutteLeParole"))->isChecked());
    c<QLineEdit>(QStringLiteral("EditChiaviRicerca"))->setText(QStringLiteral("cinema mercato"));
    next();
    EXPECT_EQ(t.RecNo(), 1);
}

TEST_F(SearchWindowTest, MultipleSearchShowsTheKeyEditorOfTheFieldType)
{
    // The second tab starts with panel 1 enabled and panel 2 disabled, its field combo included.
    c<QTabWidget>(QStringLiteral("Tabs"))->setCurrentIndex(1);
    EXPECT_EQ(c<QPushButton>(QStringLiteral("BtnAbilitaRicerca1"))->text(), QStringLiteral("Abilitata"));
    EXPECT_EQ(c<QPushButton>(QStringLiteral("BtnAbilitaRicerca2"))->text(), QStringLiteral("Disabilitata"));
    EXPECT_FALSE(c<QComboBox>(QStringLiteral("EditCampo2"))->isEnabled());

    struct Case {
        int field;
        const char* editor;
    };
    const Case editors[] = { { Nome, "EditChiaveStr1" }, { Importo, "EditChiaveFloat1" },
        { Quantita, "EditChiaveInt1" }, { Giorno, "EditChiaveDate1" }, { Attivo, "EditChiaveBool1" } };
    const QStringList all
        = { "EditChiaveStr1", "EditChiaveFloat1", "EditChiaveInt1", "EditChiaveDate1", "EditChiaveBool1" };
    for (const Case& k : editors) {
        c<QComboBox>(QStringLiteral("EditCampo1"))->setCurrentIndex(k.field);
        for (const QString& name : all)
            EXPECT_EQ(c<QWidget>(name)->isVisible(), name == QLatin1String(k.editor))
                << k.editor << " / " << name.toStdString();
    }

    // Amount 42,5 AND (panel 2 enabled) date 01/03/2024: only "Casa vacanze".
    c<QComboBox>(QStringLiteral("EditCampo1"))->setCurrentIndex(Importo);
    c<CalcEdit>(QStringLiteral("EditChiaveFloat1"))->setText(QStringLiteral("42,5"));
    c<QPushButton>(QStringLiteral("BtnAbilitaRicerca2"))->click();
    EXPECT_EQ(c<QPushButton>(QStringLiteral("BtnAbilitaRicerca2"))->text(), QStringLiteral("Abilitata"));
    c<QComboBox>(QStringLiteral("EditCampo2"))->setCurrentIndex(Giorno);
    c<QDateEdit>(QStringLiteral("EditChiaveDate2"))->setDate(QDate(2024, 3, 1));
    // Only row 2 matches both conditions. From 0 the search finds 2; searching again wraps back to
    // 2 and says so.
    next();
    EXPECT_EQ(t.RecNo(), 2);
    next();
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_EQ(
        info(), QStringLiteral("Raggiunta la fine della tabella: la ricerca è ripartita dalla prima riga."));
    // A disabled panel no longer counts.
    c<QPushButton>(QStringLiteral("BtnAbilitaRicerca2"))->click();
    next();
    EXPECT_EQ(t.RecNo(), 1);
}

}
