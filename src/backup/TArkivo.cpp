/*
 * Wraps the backup library, which is loaded at run time. The free functions build what its
 * start-up call receives and say where its file lies, and TArkivo binds the library for the life
 * of one object. The constructor loads the file and calls _InitBackup. Each operation resolves its
 * own entry point by name through function(), calls it with 8-bit texts, and then either clears or
 * sets a message for the user. The destructor calls _DeinitBackup and unloads the library; when
 * loading failed, operations answer false or an empty text without calling into the library.
 */
#include "backup/TArkivo.h"

#include "config/TConfigurazione.h"
#include "platform/DynamicLibrary.h"
#include "platform/Folders.h"
#include "support/Seams.h"

#include <QFileInfo>

#include <cstdint>

namespace contivo {
namespace {

using InitBackupFn
    = void (*)(const char*, const char*, const char*, const char*, const char*, const char*, const char*);
using VoidFn = void (*)();
using AddPathFn = void (*)(const char*);
using FileFlagFn = int32_t (*)(const char*, int32_t);
using FileFn = int32_t (*)(const char*);
using GetBackupPathFn = void (*)(char*, int32_t*);
using GetErrorFn = void (*)(char*, int32_t);

// The library takes 8-bit texts in the system's encoding.
QByteArray text8(const QString& s)
{
    return s.toLocal8Bit();
}

// A boolean in a 32-bit argument: only the low byte is set.
int32_t flagArgument(bool flag)
{
    return flag ? 1 : 0;
}

}

ArkivoArguments DefaultArkivoArguments()
{
    ArkivoArguments a;
    a.libsFolder = SottocartellaProgramma(QStringLiteral("Libs"));
    a.documentsFolder = CartellaSpeciale(5);
    a.dataFolder = CartellaUtente();
    return a;
}

QString ArkivoMasksText(const QStringList& masks)
{
    QString text;
    // The mask is taken by value, so replace() works on a copy: {"*.bkp"} gives "*.bkp" in quotes
    // followed by a comma, and a mask a"b becomes "a""b" in quotes followed by a comma.
    for (QString mask : masks)
        text += QLatin1Char('"') + mask.replace(QLatin1Char('"'), QStringLiteral("\"\""))
            + QStringLiteral("\",");
    return text;
}

QString ArkivoLibraryPath(const QString& libsFolder)
{
    QString folder = libsFolder;
    // An empty folder gets no separator, so the result is the bare file name.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + platform::DynamicLibrary::platformFileName(QStringLiteral("Arkivos"));
}

TArkivo::TArkivo(const ArkivoArguments& arguments, const QString& libraryPath)
    : m_lib(std::make_unique<platform::DynamicLibrary>())
    , m_path(libraryPath.isEmpty() ? ArkivoLibraryPath(arguments.libsFolder) : libraryPath)
{
    // A failed load leaves the library unloaded, so Caricata() is false and every operation
    // answers false. The message says whether the file is missing or what the loader reported.
    if (!QFileInfo::exists(m_path) || !m_lib->load(m_path)) {
        m_error = QStringLiteral("Impossibile caricare la libreria di backup \"%1\"%2.")
                      .arg(m_path,
                          QFileInfo::exists(m_path) ? QStringLiteral(": ") + m_lib->errorString()
                                                    : QStringLiteral(": il file non esiste"));
        m_lib->unload();
        return;
    }
    const auto init = function<InitBackupFn>("_InitBackup");
    if (!init) {
        // A library that cannot be told its folders must not be asked for anything else.
        m_lib->unload();
        return;
    }
    // Each text8() array is a temporary of this full expression, so the pointers handed to
    // _InitBackup stay valid until the call returns.
    init(text8(arguments.program).constData(), text8(arguments.libsFolder).constData(),
        text8(arguments.documentsFolder).constData(), text8(arguments.dataFolder).constData(),
        text8(arguments.productName).constData(), text8(arguments.extension).constData(),
        text8(ArkivoMasksText(arguments.masks)).constData());
}

TArkivo::~TArkivo()
{
    // A library unloaded in the constructor gets no _DeinitBackup. A library without _DeinitBackup
    // skips that call but is still unloaded.
    if (!Caricata())
        return;
    if (const auto deinit = function<VoidFn>("_DeinitBackup"))
        deinit();
    m_lib->unload();
}

bool TArkivo::Caricata() const
{
    return m_lib && m_lib->isLoaded();
}

template <typename Fn> Fn TArkivo::function(const char* name)
{
    if (!m_lib->isLoaded())
        return nullptr;
    // Only a failure writes m_error here. Each operation clears it after its own call succeeds, so
    // a message lasts until the next success.
    const Fn fn = m_lib->resolveAs<Fn>(name);
    if (!fn)
        m_error = QStringLiteral("La libreria di backup \"%1\" non contiene la funzione '%2'.")
                      .arg(m_path, QString::fromLatin1(name));
    return fn;
}

void TArkivo::failedCall()
{
    QString reason;
    // _GetBackupError is resolved directly, not through function(), so a library without it gets
    // the generic message instead of one about a missing function.
    if (const auto getError = m_lib->resolveAs<GetErrorFn>("_GetBackupError")) {
        // The buffer is zero-filled, so a call that writes nothing reads as an empty reason and
        // the generic message is used.
        QByteArray buffer(4096, '\0');
        getError(buffer.data(), static_cast<int32_t>(buffer.size()));
        reason = QString::fromLocal8Bit(buffer.constData());
    }
    m_error
        = reason.isEmpty() ? QStringLiteral("La libreria di backup non ha completato l'operazione.") : reason;
}

bool TArkivo::AggiungiPercorso(const QString& path)
{
    if (!Caricata())
        return false;
    const auto add = function<AddPathFn>("_AddPath");
    if (!add)
        return false;
    add(text8(path).constData());
    m_error.clear();
    return true;
}

bool TArkivo::MostraGestione()
{
    if (!Caricata())
        return false;
    const auto show = function<VoidFn>("_ShowModal");
    if (!show)
        return false;
    show();
    m_error.clear();
    return true;
}

bool TArkivo::Comprimi(TConfigurazione* settings, const QString& file, bool flag)
{
    if (!Caricata())
        return false;
    const auto compress = function<FileFlagFn>("_ComprimiBackup");
    if (!compress)
        return false;
    if (compress(text8(file).constData(), flagArgument(flag)) == 0) {
        failedCall();
        return false;
    }
    m_error.clear();
    // The date is written only after a successful backup, so a failed one leaves the reminder's
    // count unchanged.
    if (settings)
        settings->WriteDate(QStringLiteral("Backup"), QStringLiteral("UltimoBackup"), Now());
    return true;
}

bool TArkivo::Estrai(const QString& file, bool flag)
{
    if (!Caricata())
        return false;
    const auto extract = function<FileFlagFn>("_EstraiBackup");
    if (!extract)
        return false;
    if (extract(text8(file).constData(), flagArgument(flag)) == 0) {
        failedCall();
        return false;
    }
    m_error.clear();
    return true;
}

bool TArkivo::Verifica(const QString& file)
{
    if (!Caricata())
        return false;
    const auto verify = function<FileFn>("_VerificaBackup");
    if (!verify)
        return false;
    if (verify(text8(file).constData()) == 0) {
        failedCall();
        return false;
    }
    m_error.clear();
    return true;
}

QString TArkivo::CartellaBackup()
{
    if (!Caricata())
        return {};
    const auto get = function<GetBackupPathFn>("_GetBackupPath");
    if (!get)
        return {};
    char buffer[260] = {};
    int32_t reserved = 0;
    get(buffer, &reserved);
    // The last byte is forced to zero, so the text ends within the 260 bytes whatever the library
    // wrote.
    buffer[sizeof buffer - 1] = '\0';
    return QString::fromLocal8Bit(buffer);
}

}
