#pragma once

#include "tables/TableSearch.h"

#include <QDialog>
#include <QPointer>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QDateEdit;
class QTabWidget;
class QTableView;
class QWidget;

namespace contivo {

class CalcEdit;
class RecordTable;
class RecordTableModel;

/// One entry of a grid's field list: the column's title and its field.
struct ColumnField {
    QString title;
    int field = -1;
};
/// The grid's columns in on-screen order, each with its title and field.
std::vector<ColumnField> ColumnFieldList(const QTableView& grid);

/// The search window of the table windows: keys, fields and conditions; "Prossimo" moves the
/// grid's data set to the next matching row. One window serves the whole program; it stays on top
/// and does not block the table window.
class TFormRicercaInTabella : public QDialog {
    Q_OBJECT
public:
    explicit TFormRicercaInTabella(QWidget* parent = nullptr);

    /// Opens the program's search window over the grid (created at the first call).
    static TFormRicercaInTabella* ShowSearch(QTableView* grid);
    /// The program's search window, or null before the first ShowSearch.
    static TFormRicercaInTabella* instance();

    /// Takes the grid and its data set, empties the chosen fields and lists the grid's columns.
    void setGrid(QTableView* grid);

    /// The criteria the window's controls describe now.
    SearchCriteria criteria() const;

public slots:
    void BtnCercaProssimoClick();
    void BtnConfermaClick();
    void CheckAlmenoUnaParolaClick();
    void CheckTutteLeParoleClick();
    void BtnAggiungiCampoClick();
    void BtnTogliCampoClick();

private:
    struct Panel {
        QWidget* panel = nullptr;
        QComboBox* campo = nullptr;
        QLineEdit* chiaveStr = nullptr;
        QComboBox* chiaveBool = nullptr;
        CalcEdit* chiaveFloat = nullptr;
        QSpinBox* chiaveInt = nullptr;
        QDateEdit* chiaveDate = nullptr;
        QCheckBox* oneWord = nullptr;
        QCheckBox* allWords = nullptr;
        QCheckBox* caseSensitive = nullptr;
        QPushButton* abilita = nullptr;
    };
    void buildWindow();
    QWidget* buildStandardPage();
    QWidget* buildMultiplePage();
    void BtnAbilitaRicercaClick(int n);
    void EditCampoChange(int n);
    void CheckOneWordClick(int n);
    void CheckAllWordsClick(int n);
    void showInfo(const QString& text);
    bool conditionOf(const Panel& p, FieldCondition& out) const;

    QPointer<QTableView> m_grid;
    QPointer<RecordTable> m_table;
    std::vector<ColumnField> m_fields;

    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_editChiaviRicerca = nullptr;
    QCheckBox* m_checkAlmenoUnaParola = nullptr;
    QCheckBox* m_checkTutteLeParole = nullptr;
    QCheckBox* m_checkCaseSensitive = nullptr;
    QListWidget* m_listaCampi = nullptr;
    QListWidget* m_listaCampiRicerca = nullptr;
    std::array<Panel, 4> m_panels;
    QLabel* m_labelInfo = nullptr;
};

}
