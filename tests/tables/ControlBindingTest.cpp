// Controls bound to fields by their names: each prefix kind shown and stored, the exact-class and
// naming rules, lengths, format errors and required controls.
#include "TablesFixture.h"

#include "config/Cipher.h"
#include "tables/CalcEdit.h"
#include "tables/ControlBinding.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <functional>

using namespace contivo;
using namespace contivo::tables::testing;

namespace {

/// A line edit of a class derived from QLineEdit: not bindable.
class DerivedEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
};

// Builds one field per control kind, a window with a two-page tab widget, and controls named
// Edit<prefix>_<field> on it, then posts one row. Tests show that row with FieldsToControls or
// write controls back through store().
class BindingTest : public TablesFixture {
public:
    void SetUp() override
    {
        TablesFixture::SetUp();
        // Sizes matter later: Nome's 20 becomes a maxLength and Note's 32 caps the memo.
        t.AddField(QStringLiteral("Nome"), FieldType::String, 20);
        t.AddField(QStringLiteral("Conto"), FieldType::String, 10);
        // Conto and Conto_Banca both exist, so EditS_Conto_Banca proves that the whole rest of the
        // name is taken as the field name, not just the part before the next underscore.
        t.AddField(QStringLiteral("Conto_Banca"), FieldType::String, 10);
        t.AddField(QStringLiteral("Importo"), FieldType::Float);
        t.AddField(QStringLiteral("Quantita"), FieldType::Integer);
        t.AddField(QStringLiteral("Prezzo"), FieldType::Currency);
        t.AddField(QStringLiteral("Attivo"), FieldType::Boolean);
        t.AddField(QStringLiteral("Giorno"), FieldType::Date);
        t.AddField(QStringLiteral("Codice"), FieldType::String, 4);
        t.AddField(QStringLiteral("Parola"), FieldType::String, 80);
        t.AddField(QStringLiteral("Scelta"), FieldType::Integer);
        t.AddField(QStringLiteral("Note"), FieldType::String, 32);
        t.AddField(QStringLiteral("Cartella"), FieldType::String, 64);
        t.AddField(QStringLiteral("Testo"), FieldType::String, 20);

        window.resize(400, 300);
        // The tab widget is named so the refused-value test can find it. make() puts controls on
        // the first page unless a parent is given.
        auto* tabs = new QTabWidget(&window);
        tabs->setObjectName(QStringLiteral("Pagine"));
        first = new QWidget();
        second = new QWidget();
        tabs->addTab(first, QStringLiteral("Uno"));
        tabs->addTab(second, QStringLiteral("Due"));
        make<QLineEdit>("EditS_Nome");
        make<QLineEdit>("EditS_Conto_Banca");
        // Only the amount starts on the second page.
        make<CalcEdit>("EditS_Importo", second);
        make<QSpinBox>("EditS_Quantita")->setRange(-1000, 1000);
        make<QDoubleSpinBox>("EditS_Prezzo")->setRange(-1e6, 1e6);
        make<QCheckBox>("EditB_Attivo");
        auto* date = make<QDateEdit>("EditS_Giorno");
        // Paired with the minimum date and blank special text below: a date at the minimum shows
        // as blank, and storing it gives a null field.
        date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        date->setMinimumDate(QDate(1900, 1, 1));
        date->setSpecialValueText(QStringLiteral(" "));
        // Items read "key - description". The field holds only the key, so "CC" selects index 1.
        make<QComboBox>("EditKS_Codice")
            ->addItems({ QStringLiteral("CA - Cassa"), QStringLiteral("CC - Conto corrente") });
        make<QLineEdit>("EditPW_Parola");
        make<QComboBox>("EditI_Scelta")
            ->addItems({ QStringLiteral("zero"), QStringLiteral("uno"), QStringLiteral("due") });
        make<QPlainTextEdit>("EditS_Note");
        make<DirectoryEdit>("EditS_Cartella");
        // No Edit prefix, so binding never touches it.
        make<QLabel>("Label1")->setText(QStringLiteral("Nome"));
        make<DerivedEdit>("EditS_Testo");
        // ControlsToFields writes its error message here.
        label = make<QLabel>("LabelInfo");
        // The window is shown and events are processed, so visibility, focus and tab switching
        // behave as they would at run time.
        window.show();
        QCoreApplication::processEvents();

        t.Append();
        set("Nome", "Mario");
        set("Conto_Banca", "IT60");
        set("Importo", "12,5");
        set("Quantita", "7");
        set("Prezzo", "3,25");
        t.FieldByName(QStringLiteral("Attivo")).SetAsBoolean(true);
        set("Giorno", "03/02/2024");
        set("Codice", "CC");
        // The password field is stored enciphered with the settings key; showing it deciphers it
        // back to "segreta".
        t.FieldByName(QStringLiteral("Parola"))
            .SetAsString(EncipherText(QStringLiteral("segreta"), DeriveSettingsKey(FileChiave())));
        set("Scelta", "2");
        set("Note", "riga uno");
        set("Cartella", "/tmp/x");
        set("Testo", "derivata");
        t.Post();
    }

    // The widget is owned by its parent and deleted with the window.
    template <class T> T* make(const char* name, QWidget* parent = nullptr)
    {
        auto* w = new T(parent ? parent : first);
        w->setObjectName(QLatin1String(name));
        return w;
    }
    // Looks the control up by object name anywhere under the window. The result is null if the
    // name is missing or the class does not match.
    template <class T> T* c(const char* name) { return window.findChild<T*>(QLatin1String(name)); }
    void set(const char* field, const char* text)
    {
        t.FieldByName(QLatin1String(field)).SetAsString(QString::fromUtf8(text));
    }
    QString field(const char* name) { return t.FieldByName(QLatin1String(name)).AsString(); }
    /// Writes the controls into the current row, posting it; returns ControlsToFields' result.
    QString store()
    {
        // The row must be in edit mode, because ControlsToFields assigns into the pending row.
        // Cancel on refusal drops whatever was assigned before the refused control.
        t.Edit();
        const QString refused = ControlsToFields(t, &window, label);
        if (refused.isEmpty())
            t.Post();
        else
            t.Cancel();
        return refused;
    }

    RecordTable t { QStringLiteral("Prova") };
    QWidget window;
    QWidget* first = nullptr;
    QWidget* second = nullptr;
    QLabel* label = nullptr;
};

TEST_F(BindingTest, EachKindShowsItsField)
{
    FieldsToControls(t, &window);
    EXPECT_EQ(c<QLineEdit>("EditS_Nome")->text(), QStringLiteral("Mario"));
    EXPECT_EQ(c<QLineEdit>("EditS_Conto_Banca")->text(), QStringLiteral("IT60"))
        << "bound to Conto_Banca, not Conto";
    // CalcEdit keeps 12.5 as its value and shows it with the decimal comma.
    EXPECT_DOUBLE_EQ(c<CalcEdit>("EditS_Importo")->value(), 12.5);
    EXPECT_EQ(c<CalcEdit>("EditS_Importo")->text(), QStringLiteral("12,5"));
    EXPECT_EQ(c<QSpinBox>("EditS_Quantita")->value(), 7);
    EXPECT_DOUBLE_EQ(c<QDoubleSpinBox>("EditS_Prezzo")->value(), 3.25);
    EXPECT_TRUE(c<QCheckBox>("EditB_Attivo")->isChecked());
    EXPECT_EQ(c<QDateEdit>("EditS_Giorno")->date(), QDate(2024, 2, 3));
    EXPECT_EQ(c<QComboBox>("EditKS_Codice")->currentIndex(), 1);
    EXPECT_EQ(c<QLineEdit>("EditPW_Parola")->text(), QStringLiteral("segreta"));
    // EditI_ combos use the integer value as the item index.
    EXPECT_EQ(c<QComboBox>("EditI_Scelta")->currentIndex(), 2);
    EXPECT_EQ(c<QPlainTextEdit>("EditS_Note")->toPlainText(), QStringLiteral("riga uno"));
    EXPECT_EQ(c<DirectoryEdit>("EditS_Cartella")->text(), QStringLiteral("/tmp/x"));
    EXPECT_EQ(c<QLabel>("Label1")->text(), QStringLiteral("Nome"));
    EXPECT_EQ(c<DerivedEdit>("EditS_Testo")->text(), QString()) << "a derived class is not bindable";
}

TEST_F(BindingTest, EachKindStoresItsField)
{
    struct Case {
        const char* field;
        std::function<void(BindingTest&)> enter;
        QString stored;
    };
    // Each case changes one control, stores and reads the field's text. Line edits are trimmed ("
    // Luigi \t" becomes "Luigi"), 9.5 becomes "9,5", an unticked box becomes "False", no selection
    // becomes "-1", and memo newlines become CRLF.
    const std::vector<Case> cases = {
        { "Nome", [](BindingTest& b) { b.c<QLineEdit>("EditS_Nome")->setText(QStringLiteral("  Luigi \t")); },
            QStringLiteral("Luigi") },
        { "Conto_Banca",
            [](BindingTest& b) { b.c<QLineEdit>("EditS_Conto_Banca")->setText(QStringLiteral("IT99")); },
            QStringLiteral("IT99") },
        { "Importo", [](BindingTest& b) { b.c<CalcEdit>("EditS_Importo")->setText(QStringLiteral("-4,75")); },
            QStringLiteral("-4,75") },
        { "Quantita", [](BindingTest& b) { b.c<QSpinBox>("EditS_Quantita")->setValue(-3); },
            QStringLiteral("-3") },
        { "Prezzo", [](BindingTest& b) { b.c<QDoubleSpinBox>("EditS_Prezzo")->setValue(9.5); },
            QStringLiteral("9,5") },
        { "Attivo", [](BindingTest& b) { b.c<QCheckBox>("EditB_Attivo")->setChecked(false); },
            QStringLiteral("False") },
        { "Giorno", [](BindingTest& b) { b.c<QDateEdit>("EditS_Giorno")->setDate(QDate(2023, 12, 31)); },
            QStringLiteral("31/12/2023") },
        { "Codice", [](BindingTest& b) { b.c<QComboBox>("EditKS_Codice")->setCurrentIndex(0); },
            QStringLiteral("CA") },
        { "Scelta", [](BindingTest& b) { b.c<QComboBox>("EditI_Scelta")->setCurrentIndex(-1); },
            QStringLiteral("-1") },
        { "Note",
            [](BindingTest& b) { b.c<QPlainTextEdit>("EditS_Note")->setPlainText(QStringLiteral("a\nb")); },
            QStringLiteral("a\r\nb") },
        { "Cartella",
            [](BindingTest& b) { b.c<DirectoryEdit>("EditS_Cartella")->setText(QStringLiteral("/srv")); },
            QStringLiteral("/srv") },
    };
    for (const Case& k : cases) {
        // The controls are refreshed from the row on every pass, so only the control the case
        // changes differs from the stored values.
        FieldsToControls(t, &window);
        k.enter(*this);
        ASSERT_EQ(store(), QString()) << k.field;
        EXPECT_EQ(field(k.field), k.stored) << k.field;
    }
    EXPECT_EQ(field("Testo"), QStringLiteral("derivata")) << "a derived class is not written either";
}

TEST_F(BindingTest, PasswordsTravelThroughTheSettingsCipher)
{
    const QString key = DeriveSettingsKey(FileChiave());
    FieldsToControls(t, &window);
    c<QLineEdit>("EditPW_Parola")->setText(QStringLiteral(" nuova "));
    ASSERT_EQ(store(), QString());
    EXPECT_NE(field("Parola"), QStringLiteral(" nuova "));
    // Unlike a plain text edit, the password keeps its blanks.
    EXPECT_EQ(DecipherText(field("Parola"), key), QStringLiteral(" nuova ")) << "enciphered, not trimmed";
}

TEST_F(BindingTest, KeyCombosDatesAndCheckBoxesAtTheEdges)
{
    // A key combo showing a text without the separator stores an empty key.
    auto* key = c<QComboBox>("EditKS_Codice");
    // Being editable lets the combo show a text that matches no item.
    key->setEditable(true);
    FieldsToControls(t, &window);
    // "CC" has no " - " separator, so no key can be split off and an empty key is stored.
    key->setEditText(QStringLiteral("CC"));
    ASSERT_EQ(store(), QString());
    EXPECT_EQ(field("Codice"), QString());
    // An empty key selects nothing.
    FieldsToControls(t, &window);
    EXPECT_EQ(key->currentIndex(), -1);
    // An emptied date edit writes an empty value.
    auto* date = c<QDateEdit>("EditS_Giorno");
    // At the minimum date the edit shows its blank special text, which stores as null.
    date->setDate(date->minimumDate());
    ASSERT_EQ(store(), QString());
    EXPECT_TRUE(t.FieldByName(QStringLiteral("Giorno")).IsNull());
    // A check box named as a text field stores an empty text and is left alone when shown.
    auto* check = make<QCheckBox>("EditS_Conto");
    check->setChecked(true);
    ASSERT_EQ(store(), QString());
    EXPECT_EQ(field("Conto"), QString());
    FieldsToControls(t, &window);
    EXPECT_TRUE(check->isChecked());
    // Without overwrite a ticked box stays ticked and filled edits keep their text.
    t.Edit();
    t.FieldByName(QStringLiteral("Attivo")).SetAsBoolean(false);
    t.Post();
    c<QCheckBox>("EditB_Attivo")->setChecked(true);
    c<QLineEdit>("EditS_Nome")->setText(QStringLiteral("scritto"));
    c<QLineEdit>("EditS_Conto_Banca")->clear();
    FieldsToControls(t, &window, false);
    EXPECT_TRUE(c<QCheckBox>("EditB_Attivo")->isChecked());
    EXPECT_EQ(c<QLineEdit>("EditS_Nome")->text(), QStringLiteral("scritto"));
    EXPECT_EQ(c<QLineEdit>("EditS_Conto_Banca")->text(), QStringLiteral("IT60"));
}

TEST_F(BindingTest, NamesThatDoNotBindAndSuffixes)
{
    // Renamed to a field the table lacks: inert. Other prefixes and plain names: inert.
    c<QLineEdit>("EditS_Nome")->setObjectName(QStringLiteral("EditS_Cognome"));
    // An unknown prefix and a lower-case prefix both fail to bind, so prefix matching is exact and
    // case-sensitive.
    auto* other = make<QLineEdit>("EditX_Nome");
    auto* lower = make<QLineEdit>("edits_Nome");
    FieldsToControls(t, &window);
    EXPECT_EQ(c<QLineEdit>("EditS_Cognome")->text(), QString());
    EXPECT_EQ(other->text(), QString());
    EXPECT_EQ(lower->text(), QString());
    // A suffix picks the second set of controls and is dropped before the field is taken.
    auto* bis = make<QLineEdit>("EditS_NomeBis");
    // The edit is cleared so the next check can see whether an unsuffixed control was filled.
    c<QLineEdit>("EditS_Conto_Banca")->clear();
    // With suffix "Bis", EditS_NomeBis binds to Nome once the suffix is stripped. Controls without
    // the suffix are skipped.
    FieldsToControls(t, &window, true, QStringLiteral("Bis"));
    EXPECT_EQ(bis->text(), QStringLiteral("Mario"));
    EXPECT_EQ(c<QLineEdit>("EditS_Conto_Banca")->text(), QString())
        << "controls without the suffix are left alone";
}

TEST_F(BindingTest, AValueTheFieldRefusesStopsAndPointsAtItsControl)
{
    // On the second page: a text control, then (created after it) the amount that is refused.
    c<CalcEdit>("EditS_Importo")->setObjectName(QStringLiteral("Importo"));
    // The original amount was renamed to a plain name, so only these two second-page controls bind
    // to Conto and Importo.
    auto* before = make<QLineEdit>("EditS_Conto", second);
    auto* amount = make<CalcEdit>("EditS_Importo", second);
    FieldsToControls(t, &window);
    before->setText(QStringLiteral("Prima"));
    amount->setText(QStringLiteral("dodici"));
    // The window is made active so the refused control can actually take focus.
    QApplication::setActiveWindow(&window);
    t.Edit();
    // The refused field's name is returned, and writing stops there.
    EXPECT_EQ(ControlsToFields(t, &window, label), QStringLiteral("Importo"));
    EXPECT_EQ(field("Conto"), QStringLiteral("Prima")) << "fields before it stay assigned in the pending row";
    t.Cancel();
    // The posted row never had Conto, so Cancel empties it again.
    EXPECT_EQ(field("Conto"), QString());
    EXPECT_EQ(label->text(), QStringLiteral("Il campo specificato non è nel formato corretto"));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("Pagine"));
    EXPECT_EQ(tabs->currentWidget(), second) << "the page holding the control is brought forward";
    EXPECT_TRUE(amount->hasFocus());
}

TEST_F(BindingTest, LengthsFollowStringFieldSizesOnly)
{
    // Limits come only from String field sizes: Nome's edit gets 20, and the memo cuts 40
    // characters down to 32.
    ApplyFieldLengths(t, &window);
    EXPECT_EQ(c<QLineEdit>("EditS_Nome")->maxLength(), 20);
    auto* memo = c<QPlainTextEdit>("EditS_Note");
    memo->setPlainText(QString(40, QLatin1Char('x')));
    EXPECT_EQ(memo->toPlainText().size(), 32);
    // The same memo bound to a non-string field has no limit.
    auto* free = make<QPlainTextEdit>("EditS_Quantita");
    ApplyFieldLengths(t, &window);
    free->setPlainText(QString(100, QLatin1Char('1')));
    EXPECT_EQ(free->toPlainText().size(), 100);
    // 32767 is QLineEdit's default maxLength, so the password edit was left unlimited.
    EXPECT_EQ(c<QLineEdit>("EditPW_Parola")->maxLength(), 32767) << "only EditS_ controls are limited";
}

TEST_F(BindingTest, RequiredControlsAreMarkedAndChecked)
{
    // MarkRequiredControls tints the line edit and CalcEdit but not the memo.
    // CheckRequiredControls reports the first empty entry in list order. With Importo empty it
    // names Importo; once Nome is also empty it names Nome, which comes first in the list.
    RequiredList required { { QStringLiteral("EditS_Nome"), c<QLineEdit>("EditS_Nome") },
        { QStringLiteral("EditS_Importo"), c<CalcEdit>("EditS_Importo") },
        { QStringLiteral("EditS_Note"), c<QPlainTextEdit>("EditS_Note") } };
    MarkRequiredControls(&window, &required);
    EXPECT_EQ(c<QLineEdit>("EditS_Nome")->palette().color(QPalette::Base), QColor(226, 236, 254));
    EXPECT_EQ(c<CalcEdit>("EditS_Importo")->palette().color(QPalette::Base), QColor(226, 236, 254));
    EXPECT_NE(c<QPlainTextEdit>("EditS_Note")->palette().color(QPalette::Base), QColor(226, 236, 254));

    FieldsToControls(t, &window);
    EXPECT_EQ(CheckRequiredControls(&required), QString());
    c<CalcEdit>("EditS_Importo")->clear();
    c<QPlainTextEdit>("EditS_Note")->clear(); // memos are not checked
    EXPECT_EQ(CheckRequiredControls(&required), QStringLiteral("Il campo 'EditS_Importo' è obbligatorio"));
    c<QLineEdit>("EditS_Nome")->clear();
    EXPECT_EQ(CheckRequiredControls(&required), QStringLiteral("Il campo 'EditS_Nome' è obbligatorio"));
    EXPECT_EQ(CheckRequiredControls(nullptr), QString());
}

TEST(CalcEditTest, ReadsTheSystemSeparatorAndComputes)
{
    // Comma decimal and dot grouping are forced so parsing and keypad input are predictable.
    // reset() at the end restores the system formats.
    SystemFormats::override(
        { QLatin1Char(','), QLatin1Char('.'), QStringLiteral("dd/MM/yyyy"), QStringLiteral("HH:mm:ss") });
    CalcEdit edit;
    bool ok = false;
    edit.setText(QStringLiteral("1234,5"));
    EXPECT_DOUBLE_EQ(edit.value(&ok), 1234.5);
    EXPECT_TRUE(ok);
    edit.setText(QStringLiteral("12a"));
    edit.value(&ok);
    EXPECT_FALSE(ok);
    edit.clear();
    // The keypad period types the decimal separator in force, here a comma.
    QTest::keyClick(&edit, Qt::Key_Period, Qt::KeypadModifier);
    EXPECT_EQ(edit.text(), QStringLiteral(","));

    struct Case {
        const char* keys;
        double result;
    };
    const Case cases[]
        = { { "12+3=", 15 }, { "2*3+4=", 10 }, { "1,5*2=", 3 }, { "10-4/3=", 2 }, { "50+10%", 5 } };
    for (const Case& k : cases) {
        CalculatorState s;
        // Each character is routed to digit, equals, percent or operator input; anything else
        // counts as an operator.
        for (const char* p = k.keys; *p; ++p) {
            const QChar ch = QLatin1Char(*p);
            if (ch.isDigit() || ch == QLatin1Char(','))
                s.digit(ch);
            else if (ch == QLatin1Char('='))
                s.equals();
            else if (ch == QLatin1Char('%'))
                s.percent();
            else
                s.op(ch);
        }
        EXPECT_DOUBLE_EQ(s.display(), k.result) << k.keys;
    }
    // Dividing 1 by 0 sets the error state and shows "Errore".
    CalculatorState zero;
    zero.digit(QLatin1Char('1'));
    zero.op(QLatin1Char('/'));
    zero.digit(QLatin1Char('0'));
    zero.equals();
    EXPECT_TRUE(zero.error());
    EXPECT_EQ(zero.displayText(), QStringLiteral("Errore"));

    // The drop-down writes its result into the edit.
    edit.setText(QStringLiteral("4"));
    edit.show();
    // The drop-down starts from the edit's 4; typing "*2,5" and Return gives 10, which is written
    // back into the edit.
    edit.showCalculator();
    QWidget* calc = edit.calculator();
    ASSERT_NE(calc, nullptr);
    QTest::keyClicks(calc, QStringLiteral("*2,5"));
    QTest::keyClick(calc, Qt::Key_Return);
    EXPECT_EQ(edit.text(), QStringLiteral("10"));
    SystemFormats::reset();
}

}
