#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace contivo {

class TConfigurazione;

namespace platform {
class DynamicLibrary;
}

/// What the program hands the backup library when it starts it, in the library's order.
struct ArkivoArguments {
    QString program = QStringLiteral("Contivo");
    QString libsFolder; ///< the application folder's Libs folder
    QString documentsFolder; ///< the user's documents folder, with its trailing separator
    QString dataFolder; ///< the user data folder: what a backup takes and a restore writes
    QString productName = QStringLiteral("Contivo");
    QString extension = QStringLiteral("bkp");
    QStringList masks { QStringLiteral("*.bkp") };
};

/// The arguments of every backup command: the folders from the folder services.
ArkivoArguments DefaultArkivoArguments();
/// Each mask in double quotes (a quote inside doubled) followed by a comma: "*.bkp", for the one
/// mask of the program.
QString ArkivoMasksText(const QStringList& masks);
/// The library file in a Libs folder ("libArkivos.so").
QString ArkivoLibraryPath(const QString& libsFolder);

/// The backup library bound for the length of one command: the constructor loads it and calls
/// _InitBackup, the destructor calls _DeinitBackup and unloads it. Every function is resolved by
/// name when it is called, and one the library lacks is never called: the operation answers false
/// (or an empty text) and UltimoErrore() says which function is missing. When the library cannot
/// be loaded every operation does nothing and answers false or an empty text.
class TArkivo {
public:
    /// libraryPath empty: ArkivoLibraryPath(arguments.libsFolder).
    explicit TArkivo(const ArkivoArguments& arguments, const QString& libraryPath = {});
    ~TArkivo();
    TArkivo(const TArkivo&) = delete;
    TArkivo& operator=(const TArkivo&) = delete;

    /// True when the library is loaded and initialised.
    bool Caricata() const;
    /// _AddPath.
    bool AggiungiPercorso(const QString& path);
    /// _ShowModal: the library's management window, modal.
    bool MostraGestione();
    /// _ComprimiBackup; true when it answered non-zero, and then, when a settings store is given,
    /// Backup/UltimoBackup becomes the current date.
    bool Comprimi(TConfigurazione* settings, const QString& file, bool flag);
    /// _EstraiBackup; true when it answered non-zero.
    bool Estrai(const QString& file, bool flag);
    /// _VerificaBackup; true when the archive is intact.
    bool Verifica(const QString& file);
    /// _GetBackupPath: the folder of the backups, or an empty text.
    QString CartellaBackup();
    /// Why the loading or the last operation failed, in words for the user; empty after success.
    QString UltimoErrore() const { return m_error; }

private:
    template <typename Fn> Fn function(const char* name);
    void failedCall();

    std::unique_ptr<platform::DynamicLibrary> m_lib;
    QString m_path;
    QString m_error;
};

}
