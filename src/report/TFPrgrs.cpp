/*
 * Implements the exporter's progress view as a small non-modal dialog whose Annulla button only
 * sets a flag. The exporter polls that flag through cancelled(), and both step() and cancelled()
 * let the window handle its pending events. Until finish() marks the export done, Esc and every
 * close request become a press of Annulla, so only the exporter can make the window go away.
 */
#include "report/TFPrgrs.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace contivo::report {

TFPrgrs::TFPrgrs(QWidget* parent)
    : QDialog(
        parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("FPrgrs"));
    setModal(false);
    setFixedSize(265, 84);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    m_accion = new QLabel(this);
    m_accion->setObjectName(QStringLiteral("Accion"));
    m_accion->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_accion);
    auto* row = new QHBoxLayout;
    m_pb = new QProgressBar(this);
    m_pb->setObjectName(QStringLiteral("PB"));
    m_pb->setTextVisible(false);
    row->addWidget(m_pb, 1);
    m_annulla = new QPushButton(QStringLiteral("Annulla"), this);
    m_annulla->setObjectName(QStringLiteral("BtnAnnulla"));
    m_annulla->setAutoDefault(false);
    row->addWidget(m_annulla);
    layout->addLayout(row);
    // The button disables itself, so a second click, Esc or a close request changes nothing, since
    // click() on a disabled button does nothing.
    connect(m_annulla, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        m_annulla->setEnabled(false);
    });
}

void TFPrgrs::start(const QString& caption, int minimum, int maximum)
{
    setWindowTitle(caption);
    setRange(minimum, maximum);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    QCoreApplication::processEvents();
}

void TFPrgrs::setRange(int minimum, int maximum)
{
    // A maximum below the minimum is raised to it. start(caption, 0, 0) leaves an empty range
    // until the exporter sets the real one at its first page.
    m_pb->setRange(minimum, std::max(minimum, maximum));
    m_pb->setValue(minimum);
}

void TFPrgrs::setText(const QString& text)
{
    m_accion->setText(text);
}

void TFPrgrs::step()
{
    m_pb->setValue(m_pb->value() + 1);
    // Not modal: paint and take the click on Annulla between two pages.
    QCoreApplication::processEvents();
}

bool TFPrgrs::cancelled()
{
    // Events are handled first, so a click on Annulla still waiting in the queue is counted before
    // the answer.
    QCoreApplication::processEvents();
    return m_cancelled;
}

void TFPrgrs::finish()
{
    // Set before close() so that closeEvent lets this close through instead of treating it as a
    // request to stop.
    m_finished = true;
    close();
}

void TFPrgrs::reject()
{
    m_annulla->click();
}

void TFPrgrs::closeEvent(QCloseEvent* event)
{
    // The window has no close button; Alt+F4 or the window manager ask to stop the export.
    if (m_finished) {
        QDialog::closeEvent(event);
        return;
    }
    m_annulla->click();
    event->ignore();
}

}
