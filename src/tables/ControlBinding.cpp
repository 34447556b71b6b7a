/*
 * Moves values between a RecordTable's fields and a form's widgets, pairing them by object name. A
 * prefix (EditS_, EditKS_, EditPW_, EditI_, EditB_) chooses how the value is treated, and the rest
 * of the name, less an optional suffix, names the field. Only widgets whose exact class is in the
 * bindable table take part. FieldsToControls fills the controls, optionally only the empty ones.
 * ControlsToFields writes every bound control back and stops at the first field whose write
 * throws. ApplyFieldLengths and the required-control helpers work from the same names and kinds.
 */
#include "tables/ControlBinding.h"

#include "base/SystemFormats.h"
#include "config/Cipher.h"
#include "config/Startup.h"
#include "config/TConfigurazione.h"
#include "platform/Folders.h"
#include "storage/RecordTable.h"
#include "support/DialogProvider.h"
#include "support/FormHelpers.h"
#include "support/MessageBoxes.h"
#include "tables/CalcEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>

#include <array>
#include <typeinfo>

namespace contivo {

namespace {

// The one table of bindable classes: a control takes part only when its exact (dynamic) class is
// listed; typeid tells a subclass apart even when it declares no meta-object of its own.
struct BindableClass {
    const std::type_info& type;
    BindKind kind;
};
const std::array<BindableClass, 11>& bindableClasses()
{
    // Because matching is exact, CalcEdit, FileNameEdit and DirectoryEdit need rows of their own
    // although they derive from QLineEdit. Any other unlisted subclass is not bound.
    static const std::array<BindableClass, 11> table { {
        { typeid(QLineEdit), BindKind::Edit },
        { typeid(QPlainTextEdit), BindKind::Memo },
        { typeid(QTextEdit), BindKind::Memo },
        { typeid(QComboBox), BindKind::Combo },
        { typeid(QCheckBox), BindKind::Check },
        { typeid(QDateEdit), BindKind::Date },
        { typeid(CalcEdit), BindKind::Calc },
        { typeid(QDoubleSpinBox), BindKind::Currency },
        { typeid(QSpinBox), BindKind::Spin },
        { typeid(FileNameEdit), BindKind::FileName },
        { typeid(DirectoryEdit), BindKind::Directory },
    } };
    return table;
}

enum class Prefix { None, Text, Key, Password, Index, Boolean };

// The prefixes do not overlap, since EditKS_ does not begin with EditS_, so the order of the tests
// does not change the result.
Prefix prefixOf(const QString& name)
{
    if (name.startsWith(QLatin1String("EditS_")))
        return Prefix::Text;
    if (name.startsWith(QLatin1String("EditKS_")))
        return Prefix::Key;
    if (name.startsWith(QLatin1String("EditPW_")))
        return Prefix::Password;
    if (name.startsWith(QLatin1String("EditI_")))
        return Prefix::Index;
    if (name.startsWith(QLatin1String("EditB_")))
        return Prefix::Boolean;
    return Prefix::None;
}

/// A bound control: its widget, kind, prefix and field.
struct Bound {
    QWidget* widget = nullptr;
    BindKind kind = BindKind::None;
    Prefix prefix = Prefix::None;
    Field* field = nullptr;
};

/// The owner's bindable controls whose (suffix-less) names name a defined field, in creation order.
std::vector<Bound> boundControls(RecordTable& table, QObject* owner, const QString& suffix)
{
    std::vector<Bound> result;
    if (!owner)
        return result;
    const QList<QWidget*> all = owner->findChildren<QWidget*>();
    for (QWidget* w : all) {
        const BindKind kind = bindKindOf(w);
        if (kind == BindKind::None)
            continue;
        QString name = w->objectName();
        // With a suffix, only names ending in it are bound, and the suffix is cut before the field
        // lookup: EditS_Nome2 with suffix 2 binds the field Nome.
        if (!suffix.isEmpty()) {
            if (!name.endsWith(suffix))
                continue;
            name.chop(suffix.size());
        }
        const Prefix prefix = prefixOf(name);
        if (prefix == Prefix::None)
            continue;
        // The field name is everything after the first underscore, so EditS_Data_Nascita looks up
        // Data_Nascita.
        const qsizetype underscore = name.indexOf(QLatin1Char('_'));
        Field* field = table.FindField(name.mid(underscore + 1));
        if (!field)
            continue;
        result.push_back({ w, kind, prefix, field });
    }
    return result;
}

QString derivedKey()
{
    // The key file comes from the settings once they are ready, otherwise from FileChiave().
    const QString keyFile = SettingsReady() ? GetSettings().GetKeyFileName() : FileChiave();
    return DeriveSettingsKey(keyFile);
}

bool isIntegerField(const Field& f)
{
    return f.DataType() == FieldType::SmallInt || f.DataType() == FieldType::Integer;
}

/// The text of a single-line kind of control (edit, date, currency, spin, file, folder).
QString lineText(const Bound& b)
{
    switch (b.kind) {
    case BindKind::Date: {
        auto* d = static_cast<QDateEdit*>(b.widget);
        // An emptied date edit shows its special text at its minimum date: no date.
        if (!d->specialValueText().isEmpty() && d->date() == d->minimumDate())
            return {};
        // The shown text is parsed with the short date format and formatted again to give the
        // field's date text; a text that does not parse gives empty.
        const QDate date = QDate::fromString(d->text(), SystemFormats::shortDateFormat());
        return date.isValid() ? SystemFormats::formatDate(date) : QString();
    }
    case BindKind::Currency:
        // An emptied spin box gives an empty text; otherwise the value is written with the spin
        // box's own decimals.
        return static_cast<QAbstractSpinBox*>(b.widget)->text().isEmpty()
            ? QString()
            : SystemFormats::formatFixed(static_cast<QDoubleSpinBox*>(b.widget)->value(),
                static_cast<QDoubleSpinBox*>(b.widget)->decimals());
    case BindKind::Spin:
        // cleanText leaves out the spin box's prefix and suffix.
        return static_cast<QSpinBox*>(b.widget)->cleanText();
    default:
        // Reached by the plain edit and by the file-name and folder edits, all QLineEdits.
        return static_cast<QLineEdit*>(b.widget)->text();
    }
}

bool lineEmpty(const Bound& b)
{
    switch (b.kind) {
    case BindKind::Date:
        // A date at its minimum with a special text reads as empty through lineText.
        return lineText(b).isEmpty();
    case BindKind::Currency:
    case BindKind::Spin:
        return static_cast<QAbstractSpinBox*>(b.widget)->text().isEmpty();
    default:
        return static_cast<QLineEdit*>(b.widget)->text().isEmpty();
    }
}

void setLineText(const Bound& b, const QString& text)
{
    switch (b.kind) {
    case BindKind::Date: {
        auto* d = static_cast<QDateEdit*>(b.widget);
        const QDate date = QDate::fromString(text, SystemFormats::shortDateFormat());
        // A text that is not a valid date sets the minimum date, which shows the special text when
        // one is set, so an empty field empties the control.
        d->setDate(date.isValid() ? date : d->minimumDate());
        break;
    }
    case BindKind::Currency: {
        double v = 0;
        SystemFormats::parseDouble(text, v);
        static_cast<QDoubleSpinBox*>(b.widget)->setValue(v);
        break;
    }
    case BindKind::Spin:
        // A non-numeric text gives 0, as QString::toInt does on failure.
        static_cast<QSpinBox*>(b.widget)->setValue(text.trimmed().toInt());
        break;
    default:
        static_cast<QLineEdit*>(b.widget)->setText(text);
        break;
    }
}

QString memoText(QWidget* w)
{
    // Any widget that is not a QPlainTextEdit is taken to be a QTextEdit, so only Memo-kind
    // widgets may reach here.
    if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        return p->toPlainText();
    return static_cast<QTextEdit*>(w)->toPlainText();
}

void setMemoText(QWidget* w, const QString& text)
{
    if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setPlainText(text);
    else
        static_cast<QTextEdit*>(w)->setPlainText(text);
}

/// Trimmed of leading and trailing blanks and control characters.
QString trimmedText(const QString& text)
{
    qsizetype from = 0, to = text.size();
    // Cuts code units up to 32, spaces and ASCII control characters alike: tab, space, abc, CR, LF
    // gives abc.
    while (from < to && text.at(from).unicode() <= 32)
        ++from;
    while (to > from && text.at(to - 1).unicode() <= 32)
        --to;
    return text.mid(from, to - from);
}

void showInCombo(QComboBox* c, Prefix prefix, const QString& text)
{
    // A key combo selects the first item beginning with the stored key, case-sensitively, matching
    // ControlsToFields keeping only the part before the key separator. An empty key selects
    // nothing.
    if (prefix == Prefix::Key) {
        int found = -1;
        if (!text.isEmpty()) {
            for (int i = 0; i < c->count(); ++i) {
                if (c->itemText(i).startsWith(text, Qt::CaseSensitive)) {
                    found = i;
                    break;
                }
            }
        }
        c->setCurrentIndex(found);
        return;
    }
    // An empty value on a fixed list selects an empty item when there is one, otherwise nothing.
    if (text.isEmpty() && !c->isEditable()) {
        c->setCurrentIndex(c->findText(QString(), Qt::MatchExactly));
        return;
    }
    if (c->isEditable())
        c->setEditText(text);
    int found = -1;
    for (int i = 0; i < c->count(); ++i) {
        if (c->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            found = i;
            break;
        }
    }
    // An editable combo is moved only to a match, and the item's text then replaces the text just
    // set; a miss leaves the typed text showing. A fixed list with no match selects nothing.
    if (found >= 0 || !c->isEditable())
        c->setCurrentIndex(found);
}

void limitMemo(QWidget* w, int size)
{
    // The limit is kept as a property that the handler reads at each change, so a repeated call
    // only updates it. The flag keeps the handler from being connected twice.
    w->setProperty("maxLength", size);
    if (w->property("maxLengthWired").toBool())
        return;
    w->setProperty("maxLengthWired", true);
    auto cut = [w] {
        const int max = w->property("maxLength").toInt();
        const QString t = memoText(w);
        // A limit of 0 or less leaves the text alone. Setting the cut text fires textChanged
        // again, and that second call finds the text within the limit.
        if (max > 0 && t.size() > max) {
            setMemoText(w, t.left(max));
            if (auto* p = qobject_cast<QPlainTextEdit*>(w))
                p->moveCursor(QTextCursor::End);
            else if (auto* e = qobject_cast<QTextEdit*>(w))
                e->moveCursor(QTextCursor::End);
        }
    };
    if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        QObject::connect(p, &QPlainTextEdit::textChanged, p, cut);
    else if (auto* e = qobject_cast<QTextEdit*>(w))
        QObject::connect(e, &QTextEdit::textChanged, e, cut);
}

QString requiredText(QWidget* w)
{
    switch (bindKindOf(w)) {
    case BindKind::Edit:
    case BindKind::Calc:
        return static_cast<QLineEdit*>(w)->text();
    case BindKind::Combo:
        return static_cast<QComboBox*>(w)->currentText();
    case BindKind::Date:
        return lineText({ w, BindKind::Date, Prefix::Text, nullptr });
    default:
        // Kinds without a text check return a non-empty mark, so they never fail the required
        // test.
        return QStringLiteral("-"); // not checked
    }
}

bool requiredKind(QWidget* w)
{
    const BindKind k = bindKindOf(w);
    return k == BindKind::Edit || k == BindKind::Combo || k == BindKind::Calc || k == BindKind::Date;
}

}

BindKind bindKindOf(const QObject* control)
{
    if (!control)
        return BindKind::None;
    // typeid of the dereferenced object gives its dynamic class, as QObject is polymorphic.
    const std::type_info& type = typeid(*control);
    for (const BindableClass& c : bindableClasses())
        if (c.type == type)
            return c.kind;
    return BindKind::None;
}

void FieldsToControls(RecordTable& table, QObject* owner, bool overwrite, const QString& suffix)
{
    for (const Bound& b : boundControls(table, owner, suffix)) {
        const Field& f = *b.field;
        if (b.prefix == Prefix::Index) {
            if (b.kind != BindKind::Combo)
                continue;
            auto* c = static_cast<QComboBox*>(b.widget);
            // Without overwrite, an Index combo that already has a selection is kept, a checked
            // Boolean box stays checked, and text controls are filled only when they are empty.
            if (!overwrite && c->currentIndex() >= 0)
                continue;
            if (isIntegerField(f)) {
                // An integer field gives the item index directly. An index out of range, or a
                // value that throws when read, selects nothing. Other field types select the item
                // with exactly the field's text.
                int index = -1;
                try {
                    index = static_cast<int>(f.AsInteger());
                } catch (const std::exception&) {
                    index = -1;
                }
                c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
            } else {
                c->setCurrentIndex(c->findText(f.AsString(), Qt::MatchExactly));
            }
            continue;
        }
        if (b.prefix == Prefix::Boolean) {
            if (b.kind != BindKind::Check)
                continue;
            auto* c = static_cast<QCheckBox*>(b.widget);
            if (overwrite || !c->isChecked())
                c->setChecked(f.AsBoolean());
            continue;
        }
        // EditS_, EditKS_, EditPW_
        switch (b.kind) {
        case BindKind::Memo:
            if (overwrite || memoText(b.widget).isEmpty())
                setMemoText(b.widget, f.AsString());
            break;
        case BindKind::Calc: {
            auto* c = static_cast<CalcEdit*>(b.widget);
            if (overwrite || c->text().isEmpty()) {
                double v = 0;
                const QString t = f.AsString();
                // An unparsable field text puts 0 in the edit.
                if (!t.isEmpty() && !SystemFormats::parseDouble(t, v))
                    v = 0;
                c->setValue(v);
            }
            break;
        }
        case BindKind::Combo: {
            auto* c = static_cast<QComboBox*>(b.widget);
            if (overwrite || (c->currentIndex() < 0 && c->currentText().isEmpty()))
                showInCombo(c, b.prefix, f.AsString());
            break;
        }
        case BindKind::Check:
            break; // a check box shows no text
        default:
            if (overwrite || lineEmpty(b)) {
                const QString t = f.AsString();
                setLineText(
                    b, b.prefix == Prefix::Password && !t.isEmpty() ? DecipherText(t, derivedKey()) : t);
            }
            break;
        }
    }
}

QString ControlsToFields(RecordTable& table, QObject* owner, QWidget* messageLabel)
{
    for (const Bound& b : boundControls(table, owner, {})) {
        Field& f = *b.field;
        try {
            if (b.prefix == Prefix::Index) {
                if (b.kind == BindKind::Combo)
                    f.SetAsInteger(static_cast<QComboBox*>(b.widget)->currentIndex());
                continue;
            }
            if (b.prefix == Prefix::Boolean) {
                if (b.kind == BindKind::Check)
                    f.SetAsBoolean(static_cast<QCheckBox*>(b.widget)->isChecked());
                continue;
            }
            QString value;
            switch (b.kind) {
            case BindKind::Memo: {
                // Each line gets a CRLF end, and for plain text fields trimmedText below cuts the
                // last one, so two lines a and b are stored as a, CRLF, b. An empty memo stores
                // empty, not a lone CRLF.
                const QStringList lines = memoText(b.widget).split(QLatin1Char('\n'));
                for (const QString& line : lines)
                    value += line + QStringLiteral("\r\n");
                if (memoText(b.widget).isEmpty())
                    value.clear();
                break;
            }
            case BindKind::Combo:
                value = static_cast<QComboBox*>(b.widget)->currentText();
                break;
            case BindKind::Check:
                break; // no text: an empty value
            case BindKind::Calc:
                value = static_cast<QLineEdit*>(b.widget)->text();
                break;
            default:
                value = lineText(b);
                break;
            }
            if (b.prefix == Prefix::Password) {
                // Passwords are enciphered without trimming.
                f.SetAsString(EncipherText(value, derivedKey()));
            } else if (b.prefix == Prefix::Key) {
                const qsizetype at = value.indexOf(QLatin1String(kKeySeparator));
                // A key combo stores only the trimmed text before the separator, or empty when the
                // text has no separator.
                f.SetAsString(at < 0 ? QString() : value.left(at).trimmed());
            } else {
                f.SetAsString(trimmedText(value));
            }
        } catch (const std::exception&) {
            // The failing field's control gets focus and its name is returned. Fields written
            // before it keep their new values.
            FocusControl(b.widget);
            ShowFieldFormatError(messageLabel);
            return f.FieldName();
        }
    }
    return {};
}

void ApplyFieldLengths(RecordTable& table, QObject* owner)
{
    if (!owner)
        return;
    for (QWidget* w : owner->findChildren<QWidget*>()) {
        const BindKind kind = bindKindOf(w);
        if (kind == BindKind::None || !w->objectName().startsWith(QLatin1String("EditS_")))
            continue;
        // Only EditS_ names are limited, with no suffix handling; mid(6) drops the six characters
        // of EditS_.
        const Field* f = table.FindField(w->objectName().mid(6));
        if (!f || f->DataType() != FieldType::String)
            continue;
        if (kind == BindKind::Memo) {
            limitMemo(w, f->Size());
        } else if (kind == BindKind::Combo) {
            // Only an editable combo has a line edit to limit. Other kinds, such as dates and
            // calculator edits, keep their lengths.
            if (QLineEdit* edit = static_cast<QComboBox*>(w)->lineEdit())
                edit->setMaxLength(f->Size());
        } else if (kind == BindKind::Edit) {
            static_cast<QLineEdit*>(w)->setMaxLength(f->Size());
        }
    }
}

void MarkRequiredControls(QObject* owner, const RequiredList* required)
{
    if (!owner || !required)
        return;
    const QColor colour(226, 236, 254);
    for (const RequiredEntry& e : *required) {
        // Entries are found by their text used as an object name among all of the owner's
        // descendants. CheckRequiredControls uses the entry's own control pointer instead.
        QWidget* w = owner->findChild<QWidget*>(e.text);
        if (!w || !requiredKind(w))
            continue;
        QPalette p = w->palette();
        p.setColor(QPalette::Base, colour);
        w->setPalette(p);
        // An editable combo's inner line edit is coloured as well.
        if (auto* c = qobject_cast<QComboBox*>(w); c && c->lineEdit())
            c->lineEdit()->setPalette(p);
    }
}

QString CheckRequiredControls(const RequiredList* required)
{
    if (!required)
        return {};
    for (const RequiredEntry& e : *required) {
        if (!e.control || !requiredKind(e.control))
            continue;
        // Only the first empty required control is reported, named by the entry's text.
        if (requiredText(e.control).isEmpty())
            return QStringLiteral("Il campo '") + e.text + QStringLiteral("' è obbligatorio");
    }
    return {};
}

FileNameEdit::FileNameEdit(QWidget* parent)
    : QLineEdit(parent)
{
    QAction* pick = addAction(QIcon(), QLineEdit::TrailingPosition);
    pick->setText(QStringLiteral("..."));
    pick->setToolTip(QStringLiteral("Sfoglia"));
    connect(pick, &QAction::triggered, this, &FileNameEdit::pickFile);
}

void FileNameEdit::pickFile()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Apri");
    request.filter = filter;
    // The current text starts the dialog. An empty result, as from a cancel, leaves the text
    // unchanged.
    request.initialFile = text();
    const QString chosen = DialogProvider::instance().openFileName(window(), request);
    if (!chosen.isEmpty())
        setText(chosen);
}

DirectoryEdit::DirectoryEdit(QWidget* parent)
    : QLineEdit(parent)
{
    QAction* pick = addAction(QIcon(), QLineEdit::TrailingPosition);
    pick->setText(QStringLiteral("..."));
    pick->setToolTip(QStringLiteral("Sfoglia"));
    connect(pick, &QAction::triggered, this, &DirectoryEdit::pickFolder);
}

void DirectoryEdit::pickFolder()
{
    const QString chosen
        = DialogProvider::instance().chooseFolder(window(), QStringLiteral("Cartella"), text());
    // An empty choice, as from a cancel, keeps the current folder.
    if (!chosen.isEmpty())
        setText(chosen);
}

}
