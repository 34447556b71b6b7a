#pragma once

#include "tables/TFormTabellaBase.h"

class QGroupBox;
class QLineEdit;
class QToolButton;

namespace contivo {

class TDC;

/// The colour a type without a valid colour shows in the window: RGB(6, 83, 159).
inline constexpr int kDefaultTypeColour = 10441478;

/// The movement types window: the data module's Tipologie table, a name and a colour per type.
class TFormTblTipologie : public TFormTabellaBase {
    Q_OBJECT
public:
    /// Works on the given data module's types (the program's one, DC(), when none is given).
    explicit TFormTblTipologie(QWidget* parent = nullptr, TDC* dc = nullptr);

    RecordTable& TableDataSet() override;
    QString WindowTitle() override;
    void WindowShown() override;
    /// Copies Tipologie.DAT before the imported rows are saved, so "Annulla ultima importazione"
    /// can put it back.
    void SaveImportedTable(const QString& csvFile, int rows) override;

    /// The colour dialog's request: the title it shows.
    static QString colourDialogTitle();

public slots:
    void EditS_ColoreChange();
    void BtnColoreClick();

private:
    TDC* m_dc;
    QLineEdit* m_editTipologia = nullptr;
    QLineEdit* m_editColore = nullptr;
    QToolButton* m_btnColore = nullptr;
};

/// A platform colour number (0x00BBGGRR) as a colour, and back.
QColor colourOfNumber(qint64 value);
int numberOfColour(const QColor& colour);

}
