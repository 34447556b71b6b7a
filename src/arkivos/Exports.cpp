/*
 * Exposes the backup library as C functions over one process-wide BackupSession. _InitBackup
 * replaces any previous session, and every other call checks for a session first. Functions that
 * return int32_t give 1 or 0, and the reason for a failure stays in g_lastError, in the local
 * 8-bit encoding, until _GetBackupError copies it out.
 */
#include "arkivos/Arkivos.h"
#include "arkivos/BackupSession.h"
#include "arkivos/TFormGestioneBackup.h"

#include <QApplication>

#include <cstring>
#include <memory>

using arkivos::BackupSession;

namespace {

// One session per process, from _InitBackup to _DeinitBackup.
std::unique_ptr<BackupSession> g_session;
// The reason of the last failure, also when there was no session.
QByteArray g_lastError;

QString text(const char* s)
{
    // A null pointer becomes an empty string.
    return s ? QString::fromLocal8Bit(s) : QString();
}

bool flagSet(int32_t flag)
{
    // Only the low byte counts, so 1 is true and 0x100 is false.
    return (static_cast<uint32_t>(flag) & 0xFFu) != 0;
}

bool noSession()
{
    if (g_session)
        return false;
    // Sets the error itself, so callers only need to return.
    g_lastError = QStringLiteral("La libreria di backup non è stata inizializzata.").toLocal8Bit();
    return true;
}

int32_t answer(bool ok)
{
    // A success clears any earlier error.
    g_lastError = ok ? QByteArray() : g_session->lastError().toLocal8Bit();
    return ok ? 1 : 0;
}

void copyText(const QByteArray& bytes, char* buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return;
    // Copies at most size-1 bytes and always ends with a zero, so "abcdef" copied into a buffer of
    // size 5 gives "abcd".
    const auto n
        = std::min<std::size_t>(static_cast<std::size_t>(bytes.size()), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, bytes.constData(), n);
    buffer[n] = '\0';
}

}

void _InitBackup(const char* program, const char* libsFolder, const char* documentsFolder,
    const char* dataFolder, const char* productName, const char* extension, const char* masks)
{
    g_session = std::make_unique<BackupSession>(BackupSession::Setup { text(program), text(libsFolder),
        text(documentsFolder), text(dataFolder), text(productName), text(extension), text(masks) });
    g_lastError.clear();
}

void _DeinitBackup(void)
{
    g_session.reset();
}

void _AddPath(const char* path)
{
    if (!noSession())
        g_session->addPath(text(path));
}

void _ShowModal(void)
{
    // The window needs a QApplication, and nothing is shown without one.
    if (noSession() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    arkivos::TFormGestioneBackup window(*g_session, QApplication::activeWindow());
    window.exec();
}

int32_t _ComprimiBackup(const char* file, int32_t flag)
{
    if (noSession())
        return 0;
    return answer(g_session->compress(text(file), flagSet(flag)));
}

int32_t _EstraiBackup(const char* file, int32_t flag)
{
    if (noSession())
        return 0;
    return answer(g_session->extract(text(file), flagSet(flag)));
}

int32_t _VerificaBackup(const char* file)
{
    if (noSession())
        return 0;
    return answer(g_session->verify(text(file)));
}

void _GetBackupPath(char* buffer, int32_t*)
{
    if (!buffer)
        return;
    // The buffer is cleared first, so every early return leaves an empty string.
    buffer[0] = '\0';
    if (!g_session)
        return;
    const QByteArray folder = g_session->backupFolder().toLocal8Bit();
    // A path cut short would name another folder: one that does not fit is not given at all.
    if (folder.size() < 260)
        copyText(folder, buffer, 260);
}

void _GetBackupError(char* buffer, int32_t size)
{
    copyText(g_lastError, buffer, size);
}
