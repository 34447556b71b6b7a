#pragma once

#include "support/TModalForm.h"

#include <QStringList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QToolButton;

namespace contivo {

class ReportSender;

/// The report window "Errore nell'applicazione": an explanation, the report text, the path of
/// the screenshot and the buttons Chiudi, Invia (the archive to the mail program, or to the
/// sender when one is given) and Salva (the archive copied where the user says). It only shows
/// and routes; the report files are made by ReportException before it is shown.
class TFormExceptMessage : public TModalForm {
    Q_OBJECT

public:
    explicit TFormExceptMessage(ReportSender* sender = nullptr, QWidget* parent = nullptr);

    void setReportLines(const QStringList& lines);
    QStringList reportLines() const;
    /// The screenshot's path (PNG, else BMP; empty when none was taken).
    void setImagePath(const QString& path);
    QString imagePath() const;

    /// The fixed explanation at the top of the window (rich text).
    static QString helpText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BtnChiudiClick();
    void BtnInviaClick();
    void BtnSalvaClick();
    void BtnMostraImmagineClick();
    void EditS_FileImmagineDblClick();
    void PnlImmagineResize();
    /// Builds Excp.exc in the report folder from the files there; returns its path.
    QString buildArchive();

    ReportSender* m_sender;
    QTextEdit* m_aiuto;
    QLabel* m_titoloErrore;
    QPlainTextEdit* m_memoErrore;
    QWidget* m_pnlImmagine;
    QLineEdit* m_editFileImmagine;
    QToolButton* m_btnMostraImmagine;
    QCheckBox* m_chkAllegaImmagine;
    QPushButton* m_btnChiudi;
    QPushButton* m_btnInvia;
    QPushButton* m_btnSalva;
};

}
