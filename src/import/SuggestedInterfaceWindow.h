#pragma once

#include "import/CsvInterfaceSuggester.h"

#include <QDialog>
#include <QString>

#include <optional>

class QLineEdit;

namespace contivo {

/// The small window offering a suggested movement interface: what was found, the first rows as
/// the import would add them, and the name to save it under. "Salva" writes <name>.hdr into the
/// interface folder (atomically, asking before replacing a file) and closes the window accepted;
/// "Annulla" closes it and writes nothing.
class SuggestedInterfaceWindow : public QDialog {
public:
    SuggestedInterfaceWindow(const CsvSuggestion& suggestion, const QString& folder, const QString& name,
        QWidget* parent = nullptr);

    /// The interface file written by "Salva"; empty until then.
    const QString& savedPath() const { return m_savedPath; }

private:
    void save();

    CsvSuggestion m_suggestion;
    QString m_folder;
    QLineEdit* m_name;
    QString m_savedPath;
};

/// Works out the interface of a movement file for one side and, when it imports at least one row,
/// offers it in a SuggestedInterfaceWindow (the name proposed: "Movimenti"). Returns the interface
/// file the user saved, nothing when there is no usable suggestion or the user cancels.
std::optional<QString> offerSuggestedInterface(
    QWidget* owner, const QString& csvFile, MovementSide side, const QString& folder);

}
