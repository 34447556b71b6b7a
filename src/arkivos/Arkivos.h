#pragma once

// The backup library's C interface. Texts are 8-bit in the system's encoding (UTF-8 here),
// NUL-terminated and owned by the caller for the length of the call. A boolean flag travels in a
// 32-bit argument of which only the low byte counts.
#include <cstdint>

#define ARKIVOS_EXPORT extern "C" __attribute__((visibility("default")))

ARKIVOS_EXPORT void _InitBackup(const char* program, const char* libsFolder, const char* documentsFolder,
    const char* dataFolder, const char* productName, const char* extension, const char* masks);
ARKIVOS_EXPORT void _DeinitBackup(void);
/// Adds a path of the data folder to the next backup ("./" or ".\": the whole folder).
ARKIVOS_EXPORT void _AddPath(const char* path);
/// The management window (needs a running QApplication; returns at once without one).
ARKIVOS_EXPORT void _ShowModal(void);
/// Writes a backup; flag: deflate (set) or stored entries. Non-zero on success.
ARKIVOS_EXPORT int32_t _ComprimiBackup(const char* file, int32_t flag);
/// Restores a backup after verifying it; flag: keep a safety copy first. Non-zero on success.
ARKIVOS_EXPORT int32_t _EstraiBackup(const char* file, int32_t flag);
/// Writes the remembered backup folder (or an empty text) into a buffer of 260 bytes.
ARKIVOS_EXPORT void _GetBackupPath(char* buffer, int32_t* reserved);
/// Verifies a whole backup without touching the data folder. Non-zero when it is intact.
ARKIVOS_EXPORT int32_t _VerificaBackup(const char* file);
/// The reason of the last failure (empty after a success), cut to the buffer's size.
ARKIVOS_EXPORT void _GetBackupError(char* buffer, int32_t size);
