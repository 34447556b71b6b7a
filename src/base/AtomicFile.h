#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace contivo {

/// The mode of every file the program writes (0600) and of every folder it creates (0700).
inline constexpr QFileDevice::Permissions kPrivateFilePermissions
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
inline constexpr QFileDevice::Permissions kPrivateFolderPermissions
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

/// Replaces a file with the given bytes atomically (temporary file in the same folder, flush,
/// rename), so a crash or a full disk never leaves a half-written file. Throws std::runtime_error
/// with the system's reason when the file cannot be written. The file is readable and writable by
/// its owner only (0600), whether it is new or replaces one with wider permissions: what the
/// program writes is the user's private data. The temporary file gets that mode before any byte
/// is written into it. A file whose owner may not write it (mode without u+w) is never replaced,
/// whoever runs the program: the error says it is read-only.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

/// Reads a whole file; throws std::runtime_error when it cannot be opened.
QByteArray readWholeFile(const QString& path);

}
