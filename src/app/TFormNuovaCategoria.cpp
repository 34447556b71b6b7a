/*
 * Builds the reusable category name dialog: a labelled name field, a tinted hint panel and the
 * Annulla and Conferma buttons, which close it as Rejected or Accepted. The caller reads
 * categoryName() after the dialog returns. Each showing the program asks for clears the field and
 * gives it focus, so a name typed for one command never carries over into the next. Button
 * pictures, translation and placement binding are applied once, here, and each is applied only
 * when it is available.
 */
#include "app/TFormNuovaCategoria.h"

#include "config/Startup.h"
#include "lang/Language.h"
#include "support/Appearance.h"
#include "support/Help.h"

#include <QFileInfo>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace contivo {

TFormNuovaCategoria::TFormNuovaCategoria(QWidget* parent)
    : QDialog(parent)
    , m_nomeCategoria(new QLineEdit)
    , m_btnConferma(new QPushButton(QStringLiteral("Conferma")))
    , m_btnAnnulla(new QPushButton(QStringLiteral("Annulla")))
{
    setObjectName(QStringLiteral("FormNuovaCategoria"));
    setWindowTitle(QStringLiteral("Nuova Categoria"));
    EnableHelpKey(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* group = new QGroupBox(QStringLiteral("Inserimento nuova categoria"));
    group->setObjectName(QStringLiteral("GroupNuovaCategoria"));
    auto* label = new QLabel(QStringLiteral("Nome Categoria"));
    label->setObjectName(QStringLiteral("LblNomeCategoria"));
    // The buddy lets the label's mnemonic move focus straight to the name field.
    label->setBuddy(m_nomeCategoria);
    m_nomeCategoria->setObjectName(QStringLiteral("NomeCategoria"));
    m_nomeCategoria->setMinimumWidth(280);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(label);
    groupLayout->addWidget(m_nomeCategoria);

    auto* hint = new QLabel(QStringLiteral(
        "Inserire il nome della categoria e premere <b>Conferma</b> per rendere effettiva la modifica. "
        "Premere <b>Annulla</b> per tornare alla finestra precedente senza effettuare modifiche."));
    hint->setObjectName(QStringLiteral("PnlSuggerimento"));
    hint->setTextFormat(Qt::RichText);
    hint->setWordWrap(true);
    hint->setFrameShape(QFrame::StyledPanel);
    hint->setMargin(8);
    hint->setAutoFillBackground(true);
    QPalette hintPalette = hint->palette();
    hintPalette.setColor(QPalette::Window, QColor(0xff, 0xfb, 0xe6));
    hintPalette.setColor(QPalette::WindowText, QColor(0x40, 0x40, 0x40));
    hint->setPalette(hintPalette);

    m_btnConferma->setObjectName(QStringLiteral("BtnConferma"));
    m_btnAnnulla->setObjectName(QStringLiteral("BtnAnnulla"));
    // With Conferma as the default and Annulla never taking the default role on focus, Enter in
    // the name field confirms the name.
    m_btnConferma->setDefault(true);
    m_btnConferma->setAutoDefault(true);
    m_btnAnnulla->setAutoDefault(false);
    connect(m_btnConferma, &QPushButton::clicked, this, &TFormNuovaCategoria::BtnConfermaClick);
    connect(m_btnAnnulla, &QPushButton::clicked, this, &TFormNuovaCategoria::BtnAnnullaClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnAnnulla);
    buttons->addWidget(m_btnConferma);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(hint);
    layout->addLayout(buttons);
    // A fixed size constraint makes the dialog follow its layout's size hint, so the user cannot
    // resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // SkinButton may throw std::exception; catching it keeps a bad picture from aborting the
    // dialog's construction.
    try {
        SkinButton(m_btnConferma, QStringLiteral("BtnConferma"));
        SkinButton(m_btnAnnulla, QStringLiteral("BtnAnnulla"));
    } catch (const std::exception&) {
        // A damaged picture leaves the caption alone on its button.
    }
    // The dialog speaks the language the main window chose when it was created.
    const QString language = CurrentLanguage();
    const QString languageFile = LanguageFolder() + language + QStringLiteral(".lng");
    // Translation needs both a chosen language and its .lng file in the language folder; otherwise
    // the Italian captions set above stay.
    if (!language.isEmpty() && QFileInfo::exists(languageFile))
        TranslateComponents(this, languageFile);
    // Placement is bound only once the settings are ready, so a dialog built earlier keeps its
    // default position.
    if (SettingsReady())
        BindFormPlacement(GetSettings(), *this);
}

QString TFormNuovaCategoria::categoryName() const
{
    return m_nomeCategoria->text();
}

void TFormNuovaCategoria::BtnConfermaClick()
{
    done(QDialog::Accepted);
}

void TFormNuovaCategoria::BtnAnnullaClick()
{
    done(QDialog::Rejected);
}

void TFormNuovaCategoria::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on a restore from
    // minimised, so the text already typed survives those; only shows the program asks for reset
    // the field.
    if (!event->spontaneous())
        FormShow();
}

void TFormNuovaCategoria::FormShow()
{
    // Clearing is needed because the same instance is reused for every add and rename.
    m_nomeCategoria->clear();
    m_nomeCategoria->setFocus();
}

}
