#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace contivo {

/// The category name dialog: asks the name of a new category or the new name of a renamed one.
/// Created once at start-up and reused; every showing starts with an empty name.
class TFormNuovaCategoria : public QDialog {
    Q_OBJECT
public:
    explicit TFormNuovaCategoria(QWidget* parent = nullptr);

    /// The name typed by the user.
    QString categoryName() const;
    QLineEdit* NomeCategoria() const { return m_nomeCategoria; }
    QPushButton* BtnConferma() const { return m_btnConferma; }
    QPushButton* BtnAnnulla() const { return m_btnAnnulla; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BtnConfermaClick();
    void BtnAnnullaClick();
    void FormShow();

    QLineEdit* m_nomeCategoria;
    QPushButton* m_btnConferma;
    QPushButton* m_btnAnnulla;
};

}
