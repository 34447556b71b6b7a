/*
 * Shows and edits the data module's Tipologie table, one name and one colour number per type, on
 * top of the generic table window. The constructor lays the two field controls out on the base
 * window's field panel under the object names the base binds by, and connects the colour edit and
 * button. Only then does it call FormCreate, so the base finds the controls already in place. The
 * colour is kept as text holding a number whose low three bytes are red, green and blue. The edit
 * paints itself in that colour, and the button's dialog writes a new number back.
 */
#include "tables/TFormTblTipologie.h"

#include "import/ImportUndo.h"
#include "storage/TDC.h"
#include "support/DialogProvider.h"
#include "support/Guard.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace contivo {

// Only the low 24 bits count: 0x0000FF gives red 255, green 0, blue 0, and any bit above bit 23 is
// dropped.
QColor colourOfNumber(qint64 value)
{
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
        static_cast<int>((value >> 16) & 0xFF));
}

int numberOfColour(const QColor& colour)
{
    // The inverse of colourOfNumber: red 255, green 0, blue 0 gives back 255.
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

TFormTblTipologie::TFormTblTipologie(QWidget* parent, TDC* dc)
    : TFormTabellaBase(parent)
    , m_dc(dc ? dc : DC())
{
    setObjectName(QStringLiteral("FormTblTipologie"));
    setWindowTitle(WindowTitle());

    auto* layout = new QVBoxLayout(PnlCampi());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(QStringLiteral("Dati tipologia"), PnlCampi());
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* g = new QGridLayout(group);
    auto* label1 = new QLabel(QStringLiteral("Tipologia"), group);
    label1->setObjectName(QStringLiteral("Label1"));
    m_editTipologia = new QLineEdit(group);
    m_editTipologia->setObjectName(QStringLiteral("EditS_Tipologia"));
    m_editTipologia->setFixedWidth(320);
    auto* label19 = new QLabel(QStringLiteral("Colore"), group);
    label19->setObjectName(QStringLiteral("Label19"));
    m_editColore = new QLineEdit(group);
    m_editColore->setObjectName(QStringLiteral("EditS_Colore"));
    m_editColore->setReadOnly(true);
    m_editColore->setFixedWidth(92);
    m_editColore->setAutoFillBackground(true);
    m_editColore->setToolTip(
        QStringLiteral("Il colore associato alla ditta (utile nel caso di multi-azienda)"));
    m_btnColore = new QToolButton(group);
    m_btnColore->setObjectName(QStringLiteral("BtnColore"));
    m_btnColore->setText(QStringLiteral("..."));
    m_btnColore->setToolTip(QStringLiteral("Seleziona il colore associato alla ditta"));
    m_btnColore->setFixedSize(22, m_editColore->sizeHint().height());
    g->addWidget(label1, 0, 0);
    g->addWidget(m_editTipologia, 0, 1, 1, 2, Qt::AlignLeft);
    g->addWidget(label19, 1, 0);
    auto* colourRow = new QHBoxLayout();
    colourRow->setSpacing(2);
    colourRow->addWidget(m_editColore);
    colourRow->addWidget(m_btnColore);
    colourRow->addStretch(1);
    g->addLayout(colourRow, 1, 1, 1, 2);
    g->setColumnStretch(2, 1);
    layout->addWidget(group);
    connect(m_editColore, &QLineEdit::textChanged, this,
        guardedSlot(this, &TFormTblTipologie::EditS_ColoreChange));
    connect(m_btnColore, &QToolButton::clicked, this, guardedSlot(this, &TFormTblTipologie::BtnColoreClick));

    // FormCreate needs the controls to exist already. The explicit repaint covers the case where
    // no text change was signalled, such as an edit left empty, which then shows the default
    // colour.
    FormCreate();
    EditS_ColoreChange();
}

RecordTable& TFormTblTipologie::TableDataSet()
{
    return m_dc->Tipologie;
}

QString TFormTblTipologie::WindowTitle()
{
    return QStringLiteral("Elenco tipologie movimenti");
}

void TFormTblTipologie::SaveImportedTable(const QString& csvFile, int rows)
{
    // The snapshot is taken before SaveTable overwrites the table file and finished after it, so
    // these three calls must keep their order.
    ImportUndo::Snapshot undo = beginTypesTableImport(csvFile, rows);
    SaveTable();
    undo.finish();
}

void TFormTblTipologie::WindowShown()
{
    m_editTipologia->setFocus();
}

QString TFormTblTipologie::colourDialogTitle()
{
    return QStringLiteral("Colore");
}

namespace {

void paintEdit(QLineEdit* edit, const QColor& colour)
{
    // Background, text and selection get one colour, so the edit shows a plain swatch and the
    // number stays unseen even when selected.
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, colour);
    p.setColor(QPalette::Text, colour);
    p.setColor(QPalette::Highlight, colour);
    p.setColor(QPalette::HighlightedText, colour);
    edit->setPalette(p);
}

}

void TFormTblTipologie::EditS_ColoreChange()
{
    bool ok = false;
    // Empty or non-numeric text paints the default type colour instead.
    const qint64 value = m_editColore->text().trimmed().toLongLong(&ok);
    paintEdit(m_editColore, colourOfNumber(ok ? value : kDefaultTypeColour));
}

void TFormTblTipologie::BtnColoreClick()
{
    bool ok = false;
    const qint64 value = m_editColore->text().trimmed().toLongLong(&ok);
    const QColor chosen = DialogProvider::instance().chooseColor(
        this, colourDialogTitle(), colourOfNumber(ok ? value : kDefaultTypeColour));
    // An invalid colour means the dialog was left without a choice, and the edit keeps its number.
    if (!chosen.isValid())
        return;
    paintEdit(m_editColore, chosen);
    // A changed text fires textChanged, which repaints again from the stored number through
    // EditS_ColoreChange.
    m_editColore->setText(QString::number(numberOfColour(chosen)));
}

}
