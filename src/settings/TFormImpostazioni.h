#pragma once

#include "support/TModalForm.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

namespace contivo {

class FlatPanel;
class HintBox;
class TConfigurazione;
enum class SettingFieldType;

/// The settings window: every option the template Settings.tpl declares, one page per template
/// section in a tree and one row per key with a caption and an editor chosen by the setting's type.
/// A backup taken at every showing lets "Annulla" undo what earlier page changes saved; "Conferma"
/// saves the page in view. A value the settings file cannot hold unchanged is refused: the row
/// shows why, nothing of the page is written and the window stays where it is.
class TFormImpostazioni : public TModalForm {
    Q_OBJECT

public:
    /// Result codes of the two buttons.
    static constexpr int kConfirmed = 1;
    static constexpr int kCancelled = 2;
    /// The theme colour when the opener gives none (a colour value: blue in the high byte).
    static constexpr int kDefaultThemeColor = 12299908;

    explicit TFormImpostazioni(TConfigurazione& store, QWidget* parent = nullptr);

    void setThemeColor(const QColor& color) { m_themeColor = color; }
    void setLanguage(const QString& language) { m_language = language; }
    /// The section shown first (the first template section when empty or unknown).
    void setOpeningSection(const QString& section) { m_openingSection = section; }

    /// The template section of the page in view; empty before any page.
    QString currentSection() const;
    /// Index of the page shown last (-1 before any page).
    int lastPage() const { return m_lastPage; }
    /// The rows' refusal messages of the page in view, by key (empty when every value was stored).
    QHash<QString, QString> refusals() const { return m_refusals; }

    /// A colour value (red in the low byte, blue in the high byte) as a colour, and back.
    static QColor colorFromValue(int value);
    static int valueFromColor(const QColor& color);

protected:
    /// Choice hook: items offered before those of <settings folder><key>.lst (none here).
    virtual QStringList choiceItems(const QString& key);
    /// Custom-button hook: what a "..." button does with its row's editor (nothing here).
    virtual void customButton(QWidget* editor, const QString& key);

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    /// The close box: saves nothing more and restores nothing.
    void reject() override;

private:
    void FormShow();
    void AlberoImpostazioniChange(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    void BtnConfermaClick();
    void BtnAnnullaClick();
    void NumberChange(QLineEdit* edit);
    void ComboColorButtonClick(QLineEdit* edit);
    void BtnCustomClick(const QString& buttonName);
    void browseFolder(QLineEdit* edit);
    void browseFile(QLineEdit* edit, const QString& key);
    void stepNumber(QLineEdit* edit, int step);

    void buildLayout();
    void loadTree();
    void buildPage(int index);
    void addRow(const QString& section, const QString& key, int captionWidth);
    void fillPage();
    /// Writes every editor of the page shown last; false (nothing written) when a value is refused.
    bool savePage();
    void showRefusals();
    void layoutRows();
    QStringList choiceList(const QString& key);
    QWidget* editorOf(const QString& key) const;

    TConfigurazione& m_store;
    int m_lastPage = -1;
    int m_pageIndex = -1;
    QString m_openingSection;
    QString m_language;
    QColor m_themeColor;
    QHash<QString, QString> m_refusals;

    FlatPanel* m_pnlColAlbero = nullptr;
    QTreeWidget* m_albero = nullptr;
    QSplitter* m_splitter = nullptr;
    FlatPanel* m_pnlColSezione = nullptr;
    QLabel* m_lblSezione = nullptr;
    QFrame* m_pnlHint = nullptr;
    HintBox* m_hintBox = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_pnlImpostazioni = nullptr;
    QWidget* m_paintBox = nullptr;
    QPushButton* m_btnAnnulla = nullptr;
    QPushButton* m_btnConferma = nullptr;
};

/// Opens the settings window on the store at the opening section, with the opener's theme colour
/// and language; returns when it closes, with kConfirmed or kCancelled (or 0 for the close box).
int ShowSettingsWindow(TConfigurazione& store, QWidget* opener, const QColor& themeColor,
    const QString& language, const QString& openingSection = QStringLiteral("Backup"));

}
