#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;

namespace contivo {

/// The tips window: a small sizeable tool window with a bold text box filling it. Placed at the
/// control that asked for it and closed (and destroyed) as soon as it loses the focus.
class TFormSuggerimenti : public QDialog {
    Q_OBJECT
public:
    explicit TFormSuggerimenti(QWidget* parent = nullptr);

    void setLines(const QStringList& lines);
    QStringList lines() const;

    /// Places the window at the control's top-left corner on screen (moved left or up by its own
    /// size when it would leave the screen) and shows it without blocking; without a control it
    /// is centred and shown modally.
    void placeAndShow(QWidget* control);

    /// Where the window goes for a corner point on a screen of that size.
    static QPoint placement(QPoint corner, QSize window, QSize screen);

protected:
    void changeEvent(QEvent* event) override;

private:
    QPlainTextEdit* m_text;
};

/// Shows the text file's lines with the caption "Suggerimenti" next to the control; nothing when
/// the file does not exist. Returns the window shown (it deletes itself when closed), or null.
TFormSuggerimenti* ShowTipsFile(const QString& path, QWidget* control);

/// Shows one line of text with the caption next to the control. Returns the window shown.
TFormSuggerimenti* ShowTipsText(const QString& caption, const QString& text, QWidget* control);

}
