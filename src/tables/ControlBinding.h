#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QObject;
class QWidget;

namespace contivo {

class RecordTable;

/// How a bindable control is read and written. Each kind is one exact widget class (a class
/// derived from it does not take part): see bindKindOf.
enum class BindKind {
    None, ///< not bindable
    Edit, ///< QLineEdit: single-line text (with or without an input mask)
    Memo, ///< QPlainTextEdit, QTextEdit: multi-line text
    Combo, ///< QComboBox: item list with an edit part or a fixed drop-down list
    Check, ///< QCheckBox
    Date, ///< QDateEdit
    Calc, ///< CalcEdit: numeric edit with a drop-down calculator
    Currency, ///< QDoubleSpinBox: numeric edit formatted as an amount
    Spin, ///< QSpinBox: numeric edit with spin buttons
    FileName, ///< FileNameEdit: edit with a file-picker button
    Directory, ///< DirectoryEdit: edit with a folder-picker button
};

/// The kind of a control by its exact class (a subclass is None); None for every other class.
BindKind bindKindOf(const QObject* control);

/// The key separator of EditKS_ combo boxes: key, " - ", description.
inline constexpr char kKeySeparator[] = " - ";

/// The background of required controls: RGB(226, 236, 254).
inline constexpr unsigned kRequiredColour = 0xFEECE2; // 0x00BBGGRR

/// One required control: the text names it (its object name) and the control is attached.
struct RequiredEntry {
    QString text;
    QPointer<QWidget> control;
};
using RequiredList = std::vector<RequiredEntry>;

/// Shows the table's current row in the bound controls owned by the owner (every descendant, in
/// creation order). With overwrite the controls take the values whatever they hold; without it
/// only empty controls are filled. A non-empty suffix limits the binding to controls whose
/// names end with it, and is dropped from the name before the field is taken.
void FieldsToControls(RecordTable& table, QObject* owner, bool overwrite = true, const QString& suffix = {});

/// Writes the bound controls into the current row, which must be in insert or edit state.
/// Returns empty when every field took its value, otherwise the name of the first field that
/// refused it: that control gets the focus (tab pages switched to it) and the message label (a
/// label or line edit, may be null) shows "Il campo specificato non è nel formato corretto" in
/// red. Fields assigned before it stay assigned; the caller cancels the row.
QString ControlsToFields(RecordTable& table, QObject* owner, QWidget* messageLabel = nullptr);

/// Limits EditS_ text controls (memo, combo box edit part, single-line edit) to the sizes of
/// their string fields.
void ApplyFieldLengths(RecordTable& table, QObject* owner);

/// Gives the listed controls found among the owner's (single-line edit, combo box, calculator
/// edit, date edit) the required background colour.
void MarkRequiredControls(QObject* owner, const RequiredList* required);

/// Empty when every listed edit, combo box, calculator or date edit holds text; otherwise
/// "Il campo '<text>' è obbligatorio" for the first that is empty.
QString CheckRequiredControls(const RequiredList* required);

/// An edit with a "..." button that picks an existing file (through the dialog seam).
class FileNameEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit FileNameEdit(QWidget* parent = nullptr);
    /// Filter of the file dialog (Qt syntax).
    QString filter;
    void pickFile();
};

/// An edit with a "..." button that picks a folder (through the dialog seam).
class DirectoryEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DirectoryEdit(QWidget* parent = nullptr);
    void pickFolder();
};

}
