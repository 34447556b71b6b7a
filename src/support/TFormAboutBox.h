#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

class QTimer;

namespace contivo {

/// The maker's addresses shown by the about box.
inline constexpr const char* kMakerName = "Stellaro";
inline constexpr const char* kMakerWebSite = "https://www.stellaro.it";
inline constexpr const char* kMakerContact = "contivo@stellaro.it";

/// A panel whose lines scroll upwards continuously and start again from the bottom once they have
/// all passed.
class CreditsPanel : public QWidget {
    Q_OBJECT
public:
    explicit CreditsPanel(QWidget* parent = nullptr);

    void setLines(const QStringList& lines);
    const QStringList& lines() const { return m_lines; }

    /// Pixels scrolled since the lines entered from the bottom edge.
    int position() const { return m_position; }
    /// Pixels one full pass takes: the panel's height plus the height of all lines.
    int cycleLength() const;
    /// Moves the lines up by one pixel (the timer calls it); after a full pass they start again.
    void step();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QStringList m_lines;
    int m_position = 0;
    QTimer* m_timer;
};

/// The about box: the program's name, version and build date, and a short text inviting
/// contributions, with the maker's contact address and web page. F1 shows its help page.
class TFormAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TFormAboutBox(QWidget* parent = nullptr);

    /// The credits of the program whose executable is programFile: its name, its version, its
    /// last-modification date and time (empty when the file cannot be read), the maker's web site.
    static QStringList creditLines(const QString& programFile);

    CreditsPanel* credits() const { return m_credits; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();

    CreditsPanel* m_credits;
};

/// Creates the about box, guarded: a failure is reported at its site and gives null.
std::unique_ptr<TFormAboutBox> CreateAboutBox(QWidget* parent);

/// "Aiuto › Autore": creates the about box and shows it modally.
void ShowAboutBox(QWidget* parent);

}
