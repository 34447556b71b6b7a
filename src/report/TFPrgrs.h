#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace contivo::report {

/// What the page exporter tells the one who shows its progress. The window TFPrgrs is the
/// program's; tests may put a recorder in its place.
class ExportProgressView {
public:
    virtual ~ExportProgressView() = default;
    /// Shows the view with its caption and the bar's range, the position at the range's start.
    virtual void start(const QString& caption, int minimum, int maximum) = 0;
    virtual void setRange(int minimum, int maximum) = 0;
    virtual void setText(const QString& text) = 0;
    /// Moves the bar one step.
    virtual void step() = 0;
    /// True once the user asked to stop the export.
    virtual bool cancelled() = 0;
    virtual void finish() = 0;
};

/// The exporter's progress window: a small fixed dialog without title-bar buttons, centred on the
/// screen, 265 × 84 pixels of client area, with the centred label Accion, the bar PB and the
/// button BtnAnnulla that stops the export. Not modal: the exporter keeps running and lets the
/// window handle its events after every page.
class TFPrgrs : public QDialog, public ExportProgressView {
    Q_OBJECT
public:
    explicit TFPrgrs(QWidget* parent = nullptr);

    void start(const QString& caption, int minimum, int maximum) override;
    void setRange(int minimum, int maximum) override;
    void setText(const QString& text) override;
    void step() override;
    bool cancelled() override;
    void finish() override;

protected:
    void reject() override; // Esc asks to stop as the button does; it never closes the window alone
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_accion = nullptr;
    QProgressBar* m_pb = nullptr;
    QPushButton* m_annulla = nullptr;
    bool m_cancelled = false;
    bool m_finished = false;
};

}
