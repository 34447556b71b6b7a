/*
 * Implements the modal settings window: a tree of section captions on the left and, on the right,
 * a scrolling page with one row per key of the selected section, each row holding a caption, an
 * editor chosen by the key's field type, optional arrows, an optional custom button and a hidden
 * error label. On show, FormShow translates the form, builds the tree, calls BackupSettings and
 * fills the first page. Changing the tree selection runs savePage, which checks every value before
 * writing any, and then buildPage and fillPage for the new section. Editors are found again by
 * their object name "Edit_" + key, so building, filling, saving and showing refusals all depend on
 * that naming. Conferma saves the current page and closes; Annulla and Escape call RestoreSettings
 * before closing.
 */
#include "settings/TFormImpostazioni.h"

#include "base/AtomicFile.h"
#include "base/Cp1252.h"
#include "base/DateTime.h"
#include "base/StringUtils.h"
#include "base/SystemFormats.h"
#include "config/TConfigurazione.h"
#include "lang/Language.h"
#include "platform/Folders.h"
#include "settings/SettingCaptions.h"
#include "support/Appearance.h"
#include "support/DialogProvider.h"
#include "support/Guard.h"
#include "support/Help.h"
#include "support/Seams.h"
#include "support/Widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace contivo {
namespace {

// Height of a row without an error message; showRefusals grows a row past it so the message fits
// under the editor.
constexpr int kRowHeight = 28;
// Editor width used for keys whose stored field width is 0 or less.
constexpr int kDefaultEditWidth = 121;
// Width of the up/down arrow column beside numeric editors.
constexpr int kArrowsWidth = 17;
constexpr int kCustomButtonSize = 21;
constexpr int kErrorMinWidth = 220;

// Dynamic property names: each row carries its key and its field type, and each colour edit
// carries its colour as an integer.
const char* const kKeyProperty = "settingKey";
const char* const kTypeProperty = "settingType";
const char* const kColorProperty = "colorValue";

/// Every line of the text file (cp1252); empty when it does not exist.
QStringList fileLines(const QString& path)
{
    // A file that can't be opened yields an empty list, so a missing .lst file simply adds no
    // choices.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Splitting on LF and then chopping a trailing CR accepts both CR LF and LF line endings.
    QStringList lines = cp1252::decode(file.readAll()).split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    // A final line break leaves one empty piece at the end; dropping it reads "a\r\nb\r\n" as two
    // lines, not three.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

/// Writes the lines as a cp1252 list, one per line with CR LF, atomically.
void writeLines(const QString& path, const QStringList& lines)
{
    // Every line, the last one included, gets CR LF, so fileLines reads back the same list.
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    writeFileAtomically(path, cp1252::encode(text));
}

bool isNumeric(SettingFieldType type)
{
    return type == SettingFieldType::Integer || type == SettingFieldType::Float;
}

/// An integer edit's text read the way the arrows and the writer read it.
std::optional<int> integerOf(const QString& text)
{
    // Surrounding spaces are ignored; any other text that isn't a whole number, such as "1.5" or
    // "", gives no value.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

void setEditColor(QLineEdit* edit, int value)
{
    // The integer is kept on the edit for savePage and the colour dialog. Base and Text get the
    // same colour, so the read-only edit shows a plain swatch.
    edit->setProperty(kColorProperty, value);
    QPalette palette = edit->palette();
    const QColor color = TFormImpostazioni::colorFromValue(value);
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Text, color);
    edit->setPalette(palette);
    edit->setToolTip(QStringLiteral("RGB %1, %2, %3").arg(color.red()).arg(color.green()).arg(color.blue()));
}

/// Shows a stored date; one before day 0 (a negative day number) is shown as it is, not as the
/// "no date" text, so saving the page keeps it.
void showDate(QDateTimeEdit* picker, const QDateTime& value)
{
    // QDateTimeEdit clamps a value below its minimum. Lowering the minimum and dropping the
    // special text for an earlier date shows it and saves it as it is, instead of as day 0.
    if (value.isValid() && value < picker->minimumDateTime()) {
        picker->setSpecialValueText(QString());
        picker->setMinimumDateTime(value);
    }
    picker->setDateTime(value);
}

}

QColor TFormImpostazioni::colorFromValue(int value)
{
    // The value packs red in the low byte, green in the next and blue in the third; e.g. 0x0000FF
    // is pure red and 0xFF0000 pure blue. Bits above the third byte are ignored.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

int TFormImpostazioni::valueFromColor(const QColor& color)
{
    // The inverse of colorFromValue: pure blue (0, 0, 255) gives 255 << 16 = 16711680.
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

// The theme colour starts as kDefaultThemeColor until setThemeColor replaces it; FormShow colours
// the title panels from it.
TFormImpostazioni::TFormImpostazioni(TConfigurazione& store, QWidget* parent)
    : TModalForm(parent)
    , m_store(store)
    , m_themeColor(colorFromValue(kDefaultThemeColor))
{
    setObjectName(QStringLiteral("FormImpostazioni"));
    EnableHelpKey(this);
    setWindowTitle(QStringLiteral("Impostazioni"));
    resize(580, 423);
    buildLayout();
    // The buttons are skinned through guarded, the same wrapper the window's handlers run in.
    guarded([this] {
        SkinButton(m_btnAnnulla, QStringLiteral("BtnAnnulla"));
        SkinButton(m_btnConferma, QStringLiteral("BtnConferma"));
    });
    BindFormPlacement(m_store, *this);
}

void TFormImpostazioni::buildLayout()
{
    // Builds the widget tree once. A splitter holds the section tree on the left and, on the
    // right, the title bar, the hint panel and the scroll area with the rows; the buttons sit
    // below the splitter.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(4);

    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->setObjectName(QStringLiteral("Splitter"));
    // Neither side can be dragged down to zero width.
    m_splitter->setChildrenCollapsible(false);
    outer->addWidget(m_splitter, 1);

    auto* pnlSinistro = new QFrame;
    pnlSinistro->setObjectName(QStringLiteral("PnlSinistro"));
    auto* left = new QVBoxLayout(pnlSinistro);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    m_pnlColAlbero = new FlatPanel;
    m_pnlColAlbero->setObjectName(QStringLiteral("PnlColAlbero"));
    m_pnlColAlbero->setText(QStringLiteral("Sezioni"));
    m_pnlColAlbero->setFixedHeight(23);
    QPalette white = m_pnlColAlbero->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    m_pnlColAlbero->setPalette(white);
    left->addWidget(m_pnlColAlbero);
    m_albero = new QTreeWidget;
    m_albero->setObjectName(QStringLiteral("AlberoImpostazioni"));
    m_albero->setHeaderHidden(true);
    m_albero->setRootIsDecorated(false);
    m_albero->setEditTriggers(QAbstractItemView::NoEditTriggers);
    left->addWidget(m_albero, 1);
    m_splitter->addWidget(pnlSinistro);

    auto* pnlLavoro = new QFrame;
    pnlLavoro->setObjectName(QStringLiteral("PnlLavoro"));
    auto* work = new QVBoxLayout(pnlLavoro);
    work->setContentsMargins(0, 0, 0, 0);
    work->setSpacing(2);
    m_pnlColSezione = new FlatPanel;
    m_pnlColSezione->setObjectName(QStringLiteral("PnlColSezione"));
    m_pnlColSezione->setFixedHeight(23);
    auto* titleLayout = new QHBoxLayout(m_pnlColSezione);
    titleLayout->setContentsMargins(8, 0, 8, 0);
    m_lblSezione = new QLabel;
    m_lblSezione->setObjectName(QStringLiteral("LblSezione"));
    QFont titleFont = m_lblSezione->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(13);
    m_lblSezione->setFont(titleFont);
    m_lblSezione->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    auto* shadow = new QGraphicsDropShadowEffect(m_lblSezione);
    shadow->setOffset(1, 1);
    shadow->setBlurRadius(0);
    shadow->setColor(QColor(0, 0, 0, 160));
    m_lblSezione->setGraphicsEffect(shadow);
    titleLayout->addWidget(m_lblSezione);
    work->addWidget(m_pnlColSezione);

    m_pnlHint = new QFrame;
    m_pnlHint->setObjectName(QStringLiteral("PnlHint"));
    m_pnlHint->setFixedHeight(96);
    auto* hintLayout = new QVBoxLayout(m_pnlHint);
    hintLayout->setContentsMargins(0, 0, 0, 0);
    m_hintBox = new HintBox;
    m_hintBox->setObjectName(QStringLiteral("HintBox"));
    hintLayout->addWidget(m_hintBox);
    m_pnlHint->hide();
    work->addWidget(m_pnlHint);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("ScrollImpostazioni"));
    // The scroll area leaves the page widget's size alone, and layoutRows sizes it to its rows, so
    // wide rows scroll horizontally instead of being squeezed.
    m_scroll->setWidgetResizable(false);
    m_scroll->setFrameShape(QFrame::StyledPanel);
    m_pnlImpostazioni = new QWidget;
    m_pnlImpostazioni->setObjectName(QStringLiteral("PnlImpostazioni"));
    m_scroll->setWidget(m_pnlImpostazioni);
    work->addWidget(m_scroll, 1);
    m_splitter->addWidget(pnlLavoro);
    // Initial widths of the two sides; only the right side takes the extra width when the window
    // grows.
    m_splitter->setSizes({ 182, 390 });
    m_splitter->setStretchFactor(1, 1);

    // Measures caption widths with the window's font; never shown.
    m_paintBox = new QWidget(this);
    m_paintBox->setObjectName(QStringLiteral("PaintBox"));
    m_paintBox->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_btnAnnulla = new QPushButton(QStringLiteral("Annulla"));
    m_btnAnnulla->setObjectName(QStringLiteral("BtnAnnulla"));
    m_btnAnnulla->setToolTip(QStringLiteral("Chiude la finestra, senza effettuare modifiche."));
    // Only Conferma is the default button, so Enter confirms; Annulla doesn't become the default
    // when it gets focus.
    m_btnAnnulla->setAutoDefault(false);
    m_btnConferma = new QPushButton(QStringLiteral("Conferma"));
    m_btnConferma->setObjectName(QStringLiteral("BtnConferma"));
    m_btnConferma->setToolTip(QStringLiteral("Salva le impostazioni e chiude la finestra"));
    m_btnConferma->setDefault(true);
    for (QPushButton* b : { m_btnAnnulla, m_btnConferma })
        b->setMinimumWidth(96);
    buttons->addWidget(m_btnAnnulla);
    buttons->addWidget(m_btnConferma);
    outer->addLayout(buttons);

    // Each click handler runs inside guarded.
    connect(m_btnConferma, &QPushButton::clicked, this, [this] { guarded([this] { BtnConfermaClick(); }); });
    connect(m_btnAnnulla, &QPushButton::clicked, this, [this] { guarded([this] { BtnAnnullaClick(); }); });
    // The tree's selection drives page changes; loadTree and the refusal path block this signal
    // when they set the current item themselves.
    connect(m_albero, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
            guarded([&] { AlberoImpostazioniChange(current, previous); });
        });
}

// Returns the section at m_pageIndex in the store's order, which is also the tree's order because
// the tree is built from the section captions in that order. It returns empty when no page is
// selected (-1) or the index is out of range.
QString TFormImpostazioni::currentSection() const
{
    const QStringList sections = m_store.GetSectionNames();
    return m_pageIndex >= 0 && m_pageIndex < sections.size() ? sections[m_pageIndex] : QString();
}

// ---- showing ---------------------------------------------------------------------------------

void TFormImpostazioni::showEvent(QShowEvent* event)
{
    TModalForm::showEvent(event);
    // Only a show the program asks for rebuilds the window; a spontaneous one from the window
    // system, such as restoring it, doesn't take a new backup or refill the page.
    if (!event->spontaneous())
        guarded([this] { FormShow(); });
}

void TFormImpostazioni::FormShow()
{
    // The explicit language comes first, then the current language, then "Italiano".
    const QString language = m_language.isEmpty()
        ? (CurrentLanguage().isEmpty() ? QStringLiteral("Italiano") : CurrentLanguage())
        : m_language;
    TranslateForm(this, language);

    // Writes the available languages to Lingua.lst in the config folder, so a choice key named
    // Lingua lists them through choiceList.
    writeLines(m_store.GetConfigFolder() + QStringLiteral("Lingua.lst"), GetLanguageList());

    // -1 marks that no page has been filled, so savePage writes nothing until fillPage has run.
    m_lastPage = -1;
    m_refusals.clear();
    loadTree();

    // Taken before any page can be saved; BtnAnnullaClick pairs it with RestoreSettings.
    m_store.BackupSettings();
    // Fills the first page that loadTree built; with no sections, currentSection is empty and
    // fillPage returns at once.
    fillPage();

    // Both title panels use the theme colour darkened by 20.
    const QColor base = DarkenColor(m_themeColor, 20);
    ColorFlatPanel(m_pnlColSezione, base, 40);
    ColorFlatPanel(m_pnlColAlbero, base, 40);

    // With no opening section given, the first section is used; a name the store doesn't know
    // falls back to index 0.
    const QString opening = m_openingSection.isEmpty() && m_albero->topLevelItemCount() > 0
        ? m_store.GetSectionName(0)
        : m_openingSection;
    int index = m_store.IndexOfSection(opening);
    if (index < 0 && m_albero->topLevelItemCount() > 0)
        index = 0;
    if (index >= 0 && index < m_albero->topLevelItemCount() && index != m_pageIndex) {
        // The first page is already built and unchanged: moving away saves it as it was filled.
        m_albero->setCurrentItem(m_albero->topLevelItem(index));
    }
}

void TFormImpostazioni::loadTree()
{
    // The captions go through a temporary file in the user's Temp folder and are read back as one
    // tree node per line.
    const QString treeFile = SottocartellaUtente(QStringLiteral("Temp")) + QStringLiteral("SettingsTree.ini");
    writeLines(treeFile, GetSectionCaptions(m_store));

    // The blocked signals keep clearing the tree and selecting the first node from running
    // AlberoImpostazioniChange, which would try to save a page that is being replaced.
    const QSignalBlocker block(m_albero);
    m_albero->clear();
    for (const QString& caption : fileLines(treeFile))
        m_albero->addTopLevelItem(new QTreeWidgetItem(QStringList { caption }));
    // There is no page until buildPage sets one; with an empty store the tree stays empty and
    // m_pageIndex stays -1.
    m_pageIndex = -1;
    if (m_albero->topLevelItemCount() > 0) {
        m_albero->setCurrentItem(m_albero->topLevelItem(0));
        buildPage(0);
    }
}

// ---- pages -----------------------------------------------------------------------------------

void TFormImpostazioni::AlberoImpostazioniChange(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    // A null current item changes nothing.
    if (!current)
        return;
    if (!savePage()) {
        // A refused value keeps the page in view, with its message on the row.
        const QSignalBlocker block(m_albero);
        m_albero->setCurrentItem(previous);
        return;
    }
    // The new page replaces every row and is then filled from the store; fillPage also marks it as
    // the page savePage will write.
    buildPage(m_albero->indexOfTopLevelItem(current));
    fillPage();
}

void TFormImpostazioni::buildPage(int index)
{
    // The direct children of the page widget are the rows, and deleting a row takes its editors
    // with it. The pending refusals belonged to the old rows and are dropped.
    for (QWidget* row : m_pnlImpostazioni->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete row;
    m_refusals.clear();
    m_pageIndex = index;
    const QString section = currentSection();
    QTreeWidgetItem* node = m_albero->topLevelItem(index);
    m_lblSezione->setText(node ? node->text(0) : QString());

    const QStringList keys = m_store.GetSectionKeys(section);
    // All of the section's captions are measured with the hidden paint box's font, so every editor
    // starts at the same x: the widest caption plus 17.
    const QFontMetrics metrics(m_paintBox->font());
    int captionWidth = 0;
    for (const QString& key : keys)
        captionWidth = std::max(captionWidth, metrics.horizontalAdvance(GetSettingCaption(section, key)));

    // The section's own description is its "Hint" text, hidden with its panel when empty. It is
    // split by SplitLanguageLines and then on the line breaks inside each piece.
    const QString description = GetConfigText(section, QStringLiteral("Hint"), QString());
    m_pnlHint->setVisible(!description.isEmpty());
    QStringList lines;
    for (const QString& piece : SplitLanguageLines(description, false))
        lines << piece.split(QLatin1Char('\n'));
    m_hintBox->setLines(lines);

    for (const QString& key : keys)
        addRow(section, key, captionWidth);
    // Rows are placed only after all of them exist, because every row takes the widest row's
    // width.
    layoutRows();
}

void TFormImpostazioni::addRow(const QString& section, const QString& key, int captionWidth)
{
    // Builds one row at y 0 of the page, and layoutRows moves it into place later. Every lookup of
    // the editor depends on its name, "Edit_" + key.
    const SettingFieldType type = m_store.GetFieldType(section, key);
    const QString caption = GetSettingCaption(section, key);
    const QString hint = GetSettingHint(section, key);
    const int fieldWidth = m_store.GetFieldWidth(section, key);
    const QString custom = m_store.GetCustom(section, key);

    auto* row = new QFrame(m_pnlImpostazioni);
    row->setObjectName(QStringLiteral("Riga_") + key);
    row->setProperty(kKeyProperty, key);
    row->setProperty(kTypeProperty, static_cast<int>(type));
    row->setFixedHeight(kRowHeight);

    auto* label = new QLabel(caption, row);
    label->setObjectName(QStringLiteral("Lbl_") + key);
    label->move(7, 6);
    label->adjustSize();
    if (!hint.isEmpty())
        label->setToolTip(hint);

    // Editors line up at the widest caption plus 17 pixels. Their width is the stored field width,
    // or kDefaultEditWidth when that is 0 or less.
    const int editorLeft = captionWidth + 17;
    const int width = fieldWidth > 0 ? fieldWidth : kDefaultEditWidth;
    QWidget* editor = nullptr;
    int editorTop = 2;
    // The field type picks the editor: a line edit for numbers, texts, paths and colours; a check
    // box for Bool; a date-time picker for dates; a combo box for the three kinds of choice.
    switch (type) {
    case SettingFieldType::Integer:
    case SettingFieldType::Float:
    case SettingFieldType::String:
    case SettingFieldType::CryptedString:
    case SettingFieldType::Directory:
    case SettingFieldType::File:
    case SettingFieldType::Color: {
        auto* edit = new QLineEdit(row);
        editor = edit;
        if (type == SettingFieldType::CryptedString) {
            edit->setEchoMode(QLineEdit::Password);
            edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
        } else if (isNumeric(type)) {
            // NumberChange checks numeric edits on every change.
            connect(edit, &QLineEdit::textChanged, this, [this, edit] { NumberChange(edit); });
        } else if (type == SettingFieldType::Directory || type == SettingFieldType::File) {
            QAction* browse = edit->addAction(
                style()->standardIcon(
                    type == SettingFieldType::Directory ? QStyle::SP_DirOpenIcon : QStyle::SP_FileIcon),
                QLineEdit::TrailingPosition);
            browse->setObjectName(QStringLiteral("Sfoglia_") + key);
            browse->setToolTip(type == SettingFieldType::Directory ? QStringLiteral("Scegli la cartella")
                                                                   : QStringLiteral("Scegli il file"));
            // key and type are captured by value because the action's lambda outlives addRow.
            connect(browse, &QAction::triggered, this, [this, edit, key, type] {
                guarded([&] {
                    if (type == SettingFieldType::Directory)
                        browseFolder(edit);
                    else
                        browseFile(edit, key);
                });
            });
        } else if (type == SettingFieldType::Color) {
            // The colour edit can't be typed into; its value changes only through the colour
            // dialog.
            edit->setReadOnly(true);
            QAction* pick = edit->addAction(QIcon(), QLineEdit::TrailingPosition);
            pick->setObjectName(QStringLiteral("Colore_") + key);
            pick->setText(QStringLiteral("..."));
            pick->setToolTip(QStringLiteral("Scegli il colore"));
            pick->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
            connect(pick, &QAction::triggered, this,
                [this, edit] { guarded([&] { ComboColorButtonClick(edit); }); });
        }
        break;
    }
    case SettingFieldType::Bool: {
        auto* check = new QCheckBox(row);
        editor = check;
        // Check boxes sit lower, at y 6, to line up with the caption text.
        editorTop = 6;
        break;
    }
    case SettingFieldType::Date:
    case SettingFieldType::DateTime: {
        auto* picker = new QDateTimeEdit(row);
        picker->setCalendarPopup(true);
        // Day 0 (30 December 1899) is the "no date yet" of date settings, shown as such.
        picker->setMinimumDateTime(dt::toDateTime(0));
        picker->setSpecialValueText(
            GetLanguageText(QStringLiteral("Message.NoDate"), QStringLiteral("(nessuna)")));
        // Date shows only the short date; DateTime adds the long time format.
        picker->setDisplayFormat(type == SettingFieldType::Date
                ? SystemFormats::shortDateFormat()
                : SystemFormats::shortDateFormat() + QLatin1Char(' ') + SystemFormats::longTimeFormat());
        editor = picker;
        break;
    }
    case SettingFieldType::Choice:
    case SettingFieldType::FixedChoice:
    case SettingFieldType::ChoiceIndex: {
        auto* combo = new QComboBox(row);
        // Only Choice accepts typed text; FixedChoice and ChoiceIndex must pick one of the items.
        combo->setEditable(type == SettingFieldType::Choice);
        combo->addItems(choiceList(key));
        editor = combo;
        break;
    }
    default:
        // None, Time and unknown types: a caption row.
        break;
    }

    // right tracks the row's content edge, which is stored as contentRight for layoutRows; without
    // an editor it is the end of the caption.
    int right = 7 + label->width();
    if (editor) {
        editor->setObjectName(QStringLiteral("Edit_") + key);
        if (!hint.isEmpty())
            editor->setToolTip(hint);
        // Check boxes keep their natural height and a 20-pixel width; the other editors are 23
        // pixels high and the field width wide.
        const int height = type == SettingFieldType::Bool ? editor->sizeHint().height() : 23;
        editor->setGeometry(editorLeft, editorTop, type == SettingFieldType::Bool ? 20 : width, height);
        right = editor->geometry().right() + 1;
        if (isNumeric(type)) {
            auto* arrows = new QFrame(row);
            arrows->setObjectName(QStringLiteral("UpDown_") + key);
            auto* column = new QVBoxLayout(arrows);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            auto* edit = static_cast<QLineEdit*>(editor);
            // Up adds 1 and down subtracts 1 through stepNumber. The up arrow is 23 / 2 = 11
            // pixels high and the down arrow 12, which together fill the editor's 23 pixels.
            for (const int step : { 1, -1 }) {
                auto* arrow = new QToolButton(arrows);
                arrow->setObjectName((step > 0 ? QStringLiteral("Su_") : QStringLiteral("Giu_")) + key);
                arrow->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
                arrow->setAutoRepeat(true);
                arrow->setFixedSize(kArrowsWidth, 23 / 2 + (step > 0 ? 0 : 1));
                connect(arrow, &QToolButton::clicked, this, [this, edit, step] { stepNumber(edit, step); });
                column->addWidget(arrow);
            }
            arrows->setGeometry(right, editorTop, kArrowsWidth, 23);
            right += kArrowsWidth;
        }
    }
    if (!custom.isEmpty()) {
        auto* button = new QToolButton(row);
        button->setObjectName(QStringLiteral("BtnCustom_") + key);
        button->setText(QStringLiteral("..."));
        // The custom button goes beside the editor with a 6-pixel gap, or at the editor column in
        // a row with only a caption.
        const int left = editor ? right + 6 : editorLeft;
        button->setGeometry(left, 2, kCustomButtonSize, kCustomButtonSize);
        // The name "BtnCustom_" + key is how BtnCustomClick gets the key back.
        const QString name = button->objectName();
        connect(
            button, &QToolButton::clicked, this, [this, name] { guarded([&] { BtnCustomClick(name); }); });
        right = left + kCustomButtonSize;
    }
    row->setProperty("contentRight", right);

    // Hidden until savePage refuses this key; showRefusals then sizes the label and places it
    // under the editor.
    auto* error = new QLabel(row);
    error->setObjectName(QStringLiteral("Errore_") + key);
    error->setWordWrap(true);
    error->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    error->setStyleSheet(QStringLiteral("color: #b00000;"));
    error->hide();
    // A child added to a parent that is already visible isn't shown on its own, so the row is
    // shown here.
    row->show();
}

QStringList TFormImpostazioni::choiceList(const QString& key)
{
    // The items from choiceItems come first, then each line of <key>.lst in the config folder; a
    // missing file adds nothing.
    QStringList items = choiceItems(key);
    items << fileLines(m_store.GetConfigFolder() + key + QStringLiteral(".lst"));
    return items;
}

QStringList TFormImpostazioni::choiceItems(const QString&)
{
    return {};
}

void TFormImpostazioni::customButton(QWidget*, const QString&) { }

// Finds the editor by name at any depth; the result is null for rows with only a caption, which
// callers skip.
QWidget* TFormImpostazioni::editorOf(const QString& key) const
{
    return m_pnlImpostazioni->findChild<QWidget*>(QStringLiteral("Edit_") + key);
}

// Works in two passes. The first finds the widest content edge, counting a visible error label;
// the second stacks the rows with their current heights and gives each that width plus 14. For
// example, rows reaching 250 and 310 make every row 324 wide.
void TFormImpostazioni::layoutRows()
{
    const QList<QFrame*> rows
        = m_pnlImpostazioni->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly);
    int widest = 0;
    for (QFrame* row : rows) {
        int right = row->property("contentRight").toInt();
        auto* error
            = row->findChild<QLabel*>(QStringLiteral("Errore_") + row->property(kKeyProperty).toString());
        if (error && error->isVisible())
            right = std::max(right, error->geometry().right() + 1);
        widest = std::max(widest, right);
    }
    int top = 0;
    for (QFrame* row : rows) {
        row->move(0, top);
        row->setFixedWidth(widest + 14);
        top += row->height();
    }
    // The rows, a 5-pixel spacer at the bottom and the margins.
    m_pnlImpostazioni->resize(widest + 14, top + 5 + 6);
}

// Copies the stored values into the current page's editors, reading each one with a default for
// values that are absent.
void TFormImpostazioni::fillPage()
{
    const QString section = currentSection();
    if (section.isEmpty())
        return;
    for (const QString& key : m_store.GetSectionKeys(section)) {
        QWidget* editor = editorOf(key);
        if (!editor)
            continue;
        switch (m_store.GetFieldType(section, key)) {
        case SettingFieldType::Integer:
            static_cast<QLineEdit*>(editor)->setText(QString::number(m_store.ReadInteger(section, key, 0)));
            break;
        case SettingFieldType::Float:
            // Shown in the system's general number format.
            static_cast<QLineEdit*>(editor)->setText(
                SystemFormats::formatGeneral(m_store.ReadFloat(section, key, 0)));
            break;
        case SettingFieldType::CryptedString:
            static_cast<QLineEdit*>(editor)->setText(m_store.ReadCryptedString(section, key, QString()));
            break;
        case SettingFieldType::String:
        case SettingFieldType::Directory:
        case SettingFieldType::File:
            static_cast<QLineEdit*>(editor)->setText(m_store.ReadString(section, key, QString()));
            break;
        case SettingFieldType::Bool:
            static_cast<QCheckBox*>(editor)->setChecked(m_store.ReadBool(section, key, false));
            break;
        case SettingFieldType::Date:
            // Dates are shown at midnight; an absent date shows day 0, the "no date" text.
            showDate(static_cast<QDateTimeEdit*>(editor),
                QDateTime(m_store.ReadDate(section, key, dt::toDate(0)), QTime(0, 0)));
            break;
        case SettingFieldType::DateTime:
            showDate(
                static_cast<QDateTimeEdit*>(editor), m_store.ReadDateTime(section, key, dt::toDateTime(0)));
            break;
        case SettingFieldType::Choice:
            static_cast<QComboBox*>(editor)->setCurrentText(m_store.ReadString(section, key, QString()));
            break;
        case SettingFieldType::FixedChoice: {
            auto* combo = static_cast<QComboBox*>(editor);
            // A stored text that isn't among the items makes findText return -1, which leaves the
            // combo with no selection.
            combo->setCurrentIndex(
                combo->findText(m_store.ReadString(section, key, QString()), Qt::MatchExactly));
            break;
        }
        case SettingFieldType::ChoiceIndex: {
            auto* combo = static_cast<QComboBox*>(editor);
            const int index = m_store.ReadInteger(section, key, 0);
            // An index at or past the item count selects nothing.
            combo->setCurrentIndex(index < combo->count() ? index : -1);
            break;
        }
        case SettingFieldType::Color:
            setEditColor(static_cast<QLineEdit*>(editor), m_store.ReadInteger(section, key, 0));
            break;
        default:
            break;
        }
    }
    // Marks the filled page as the only one savePage will write.
    m_lastPage = m_pageIndex;
}

bool TFormImpostazioni::savePage()
{
    // Returns true without writing when no page has been filled or when the filled page isn't the
    // current one, as right after buildPage.
    if (m_lastPage < 0 || m_lastPage != m_pageIndex)
        return true;
    const QString section = currentSection();
    const QStringList keys = m_store.GetSectionKeys(section);

    // Every value is checked before the first is written: a refused value leaves the page unwritten.
    m_refusals.clear();
    for (const QString& key : keys) {
        QWidget* editor = editorOf(key);
        if (!editor)
            continue;
        const SettingFieldType type = m_store.GetFieldType(section, key);
        QString refusal;
        // Only text-like values are checked: crypted texts by CryptedValueRefusal, and other
        // texts, paths and choices by SettingValueRefusal. A non-empty result is the refusal
        // message.
        if (type == SettingFieldType::CryptedString) {
            refusal = CryptedValueRefusal(section, key, static_cast<QLineEdit*>(editor)->text());
        } else if (type == SettingFieldType::String || type == SettingFieldType::Directory
            || type == SettingFieldType::File) {
            refusal = SettingValueRefusal(section, key, static_cast<QLineEdit*>(editor)->text());
        } else if (type == SettingFieldType::Choice || type == SettingFieldType::FixedChoice) {
            refusal = SettingValueRefusal(section, key, static_cast<QComboBox*>(editor)->currentText());
        }
        if (!refusal.isEmpty())
            m_refusals.insert(key, refusal);
    }
    // Called even when nothing was refused, so messages left from an earlier attempt are hidden
    // again.
    showRefusals();
    if (!m_refusals.isEmpty())
        return false;

    for (const QString& key : keys) {
        QWidget* editor = editorOf(key);
        if (!editor)
            continue;
        switch (m_store.GetFieldType(section, key)) {
        case SettingFieldType::Integer:
            // Text that isn't a whole number is written as 0.
            m_store.WriteInteger(
                section, key, integerOf(static_cast<QLineEdit*>(editor)->text()).value_or(0));
            break;
        case SettingFieldType::Float:
            // A float that can't be read is written as 0.
            m_store.WriteFloat(section, key, str::toDoubleDef(static_cast<QLineEdit*>(editor)->text(), 0));
            break;
        case SettingFieldType::CryptedString:
            m_store.WriteCryptedString(section, key, static_cast<QLineEdit*>(editor)->text());
            break;
        case SettingFieldType::String:
        case SettingFieldType::Directory:
        case SettingFieldType::File:
            m_store.WriteString(section, key, static_cast<QLineEdit*>(editor)->text());
            break;
        case SettingFieldType::Bool:
            m_store.WriteBool(section, key, static_cast<QCheckBox*>(editor)->isChecked());
            break;
        case SettingFieldType::Date:
            // Date writes only the picker's date part.
            m_store.WriteDate(section, key, static_cast<QDateTimeEdit*>(editor)->date());
            break;
        case SettingFieldType::DateTime:
            m_store.WriteDateTime(section, key, static_cast<QDateTimeEdit*>(editor)->dateTime());
            break;
        case SettingFieldType::Choice:
        case SettingFieldType::FixedChoice:
            m_store.WriteString(section, key, static_cast<QComboBox*>(editor)->currentText());
            break;
        case SettingFieldType::ChoiceIndex:
            // A combo with no selection writes -1.
            m_store.WriteInteger(section, key, static_cast<QComboBox*>(editor)->currentIndex());
            break;
        case SettingFieldType::Color:
            m_store.WriteInteger(section, key, editor->property(kColorProperty).toInt());
            break;
        default:
            break;
        }
    }
    return true;
}

void TFormImpostazioni::showRefusals()
{
    // For each row, shows or hides its error label according to m_refusals and resizes the row.
    // The message starts at the editor's x, two pixels above the row's base height, and the row
    // grows by the message's height plus 2.
    for (QFrame* row : m_pnlImpostazioni->findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QString key = row->property(kKeyProperty).toString();
        auto* error = row->findChild<QLabel*>(QStringLiteral("Errore_") + key);
        if (!error)
            continue;
        const QString message = m_refusals.value(key);
        error->setText(message);
        error->setVisible(!message.isEmpty());
        int height = kRowHeight;
        if (!message.isEmpty()) {
            QWidget* editor = editorOf(key);
            const int left = editor ? editor->x() : 7;
            // As wide as the visible part of the page allows, so the message needs no scrolling.
            const int width = std::max(kErrorMinWidth, m_scroll->viewport()->width() - left - 14);
            error->setFixedSize(width, error->heightForWidth(width));
            error->move(left, kRowHeight - 2);
            height += error->height() + 2;
        }
        row->setFixedHeight(height);
    }
    // Laid out again so the taller rows don't overlap.
    layoutRows();
    if (!m_refusals.isEmpty()) {
        // Walks the keys in page order, so the first refused row is scrolled into view and
        // focused.
        for (const QString& key : m_store.GetSectionKeys(currentSection())) {
            if (m_refusals.contains(key)) {
                if (QWidget* editor = editorOf(key)) {
                    m_scroll->ensureWidgetVisible(editor);
                    editor->setFocus();
                }
                break;
            }
        }
    }
}

// ---- buttons and editors ---------------------------------------------------------------------

void TFormImpostazioni::BtnConfermaClick()
{
    // A refusal keeps the window open on the current page.
    if (!savePage())
        return;
    done(kConfirmed);
}

void TFormImpostazioni::BtnAnnullaClick()
{
    m_store.RestoreSettings();
    done(kCancelled);
}

void TFormImpostazioni::reject()
{
    // Ends with result 0 and doesn't call RestoreSettings; Escape never gets here because
    // keyPressEvent takes that key first.
    done(0);
}

void TFormImpostazioni::keyPressEvent(QKeyEvent* event)
{
    // Escape is handled before TModalForm sees it, so it cancels like Annulla instead of reaching
    // reject.
    if (event->key() == Qt::Key_Escape) {
        guarded([this] { BtnAnnullaClick(); });
        return;
    }
    TModalForm::keyPressEvent(event);
}

void TFormImpostazioni::NumberChange(QLineEdit* edit)
{
    // Clears the whole edit as soon as its text stops reading as a number; e.g. typing a letter
    // after "12" empties it.
    const QString text = edit->text();
    // An empty edit or a lone sign is where typing a number starts.
    if (text.isEmpty() || text == QLatin1String("-") || text == QLatin1String("+"))
        return;
    double value = 0;
    if (!SystemFormats::parseDouble(text, value))
        edit->clear();
}

void TFormImpostazioni::stepNumber(QLineEdit* edit, int step)
{
    // The arrows keep a whole position within 0 to 100, starting from what the edit shows.
    double value = 0;
    SystemFormats::parseDouble(edit->text(), value);
    const int position = std::clamp(static_cast<int>(std::lround(value)), 0, 100);
    // For example, "57.6" rounds to 58 and up gives 59, while "150" is clamped to 100 and up
    // leaves it at 100.
    edit->setText(QString::number(std::clamp(position + step, 0, 100)));
}

void TFormImpostazioni::ComboColorButtonClick(QLineEdit* edit)
{
    const QColor chosen = DialogProvider::instance().chooseColor(
        this, windowTitle(), colorFromValue(edit->property(kColorProperty).toInt()));
    // An invalid colour from the dialog leaves the edit unchanged.
    if (chosen.isValid())
        setEditColor(edit, valueFromColor(chosen));
}

void TFormImpostazioni::browseFolder(QLineEdit* edit)
{
    const QString folder = DialogProvider::instance().chooseFolder(this, windowTitle(), edit->text());
    // An empty result leaves the path unchanged.
    if (!folder.isEmpty())
        edit->setText(folder);
}

void TFormImpostazioni::browseFile(QLineEdit* edit, const QString& key)
{
    FileDialogRequest request;
    request.title = windowTitle();
    // The key's FileExt attribute sets the filter and the default extension; e.g. "pdf" gives the
    // filter "File PDF(*.PDF) (*.pdf)".
    const QString ext = m_store.GetFieldAttribute(currentSection(), key, QStringLiteral("FileExt"));
    if (!ext.isEmpty()) {
        const QString upper = ext.toUpper();
        request.filter = QStringLiteral("File %1(*.%1) (*.%2)").arg(upper, ext);
        request.defaultExtension = ext;
    }
    // A current path opens the dialog in its folder with that file preselected.
    if (!edit->text().isEmpty()) {
        request.initialFolder = QFileInfo(edit->text()).absolutePath();
        request.initialFile = edit->text();
    }
    const QString file = DialogProvider::instance().openFileName(this, request);
    if (!file.isEmpty())
        edit->setText(file);
}

void TFormImpostazioni::BtnCustomClick(const QString& buttonName)
{
    // Gets the key back from the button's name; customButton then receives that key's editor,
    // which is null for a row with only a caption.
    const QString key = str::after(buttonName, QStringLiteral("_"));
    customButton(editorOf(key), key);
}

// ---- opening ---------------------------------------------------------------------------------

int ShowSettingsWindow(TConfigurazione& store, QWidget* opener, const QColor& themeColor,
    const QString& language, const QString& openingSection)
{
    // The window is owned here and destroyed on return. An invalid theme colour keeps the default,
    // and RunModal's result is returned as it is.
    auto window = std::make_unique<TFormImpostazioni>(store, opener);
    if (themeColor.isValid())
        window->setThemeColor(themeColor);
    window->setLanguage(language);
    window->setOpeningSection(openingSection);
    return RunModal(*window);
}

}
