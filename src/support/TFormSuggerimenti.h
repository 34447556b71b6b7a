#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;

namespace contivo {

/// The tips window: a small sizeable tool window with a bold text box, placed next to the control
/// that asked for it and closed as soon as the user clicks elsewhere. Destroyed when closed.
class TFormSuggerimenti : public QDialog {
    Q_OBJECT
public:
    explicit TFormSuggerimenti(QWidget* parent = nullptr);

    void setLines(const QStringList& lines);
    QStringList lines() const;

    /// The caption and the text (as the only line), then placed and shown: next to the control
    /// and not modal, or centred on the screen and modal when there is no control.
    void showText(const QString& caption, const QString& text, QWidget* control);
    /// Places and shows the window as showText does.
    void placeAndShow(QWidget* control);

    /// Where a window of the size goes next to a control whose top-left corner is at the point on
    /// a screen: to the left of the corner when it would pass the right edge, above it when it
    /// would pass the bottom edge.
    static QPoint positionNear(const QPoint& controlCorner, const QSize& window, const QRect& screen);

protected:
    void changeEvent(QEvent* event) override;

private:
    QPlainTextEdit* m_text;
};

/// Creates a tips window (destroyed when closed), guarded: a failure is reported at its site and
/// gives null.
TFormSuggerimenti* CreateTipsWindow(QWidget* parent);

/// Shows a tips file (cp1252 text) with the caption "Suggerimenti" next to the control (or
/// centred and modal without one). A file that does not exist shows nothing; returns the window
/// shown, null otherwise (a modal window is already gone when this returns).
TFormSuggerimenti* ShowTipsFile(const QString& path, QWidget* control);

/// Shows a text in a new tips window with the caption, next to the control (or centred and modal
/// without one).
TFormSuggerimenti* ShowTipsText(const QString& caption, const QString& text, QWidget* control);

}
