/*
 * Sets up a fresh temporary tree for each test: a data folder seeded with six small files, an
 * empty documents folder, and a settings store kept under the data folder's Config. arguments()
 * points the library at that tree, and lastBackupDay() reads back the day a command recorded.
 * writeBytes, readBytes and filesUnder let a test snapshot a whole folder as a map from relative
 * path to content, then compare two snapshots with == to prove that nothing changed.
 */
#pragma once

// Temporary data, documents and settings folders for the binding and the commands, the arguments
// that point the library at them, and the settings store the commands record in.

#include "backup/TArkivo.h"
#include "config/TConfigurazione.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace contivo::testing {

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    // Parent folders are created first, so a test can name a file deep in a folder that does not
    // exist yet. The ASSERT leaves only this helper on failure, not the calling test.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, the same as an existing empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline std::map<QString, QByteArray> filesUnder(const QString& folder)
{
    std::map<QString, QByteArray> files;
    // Hidden files are included, so a leftover temporary file with a leading dot would still make
    // two snapshots differ.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative to the folder, for example "Tabelle/2024/Casa.IN". std::map keeps them
        // sorted, so two snapshots of the same tree compare equal whatever order the iterator
        // visits files in.
        files[QDir(folder).relativeFilePath(path)] = readBytes(path);
    }
    return files;
}

class BackupFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every path below depends on the temporary folder, so the test stops here if it could not
        // be created.
        ASSERT_TRUE(m_tmp.isValid());
        QDir().mkpath(documents());
        // The explicit size of 9 keeps the embedded zero bytes, which a plain C string would cut
        // off at the first one.
        writeBytes(data() + "Tabelle/2024/Casa.IN", QByteArray("income\0\1\2", 9));
        writeBytes(data() + "Tabelle/2024/Casa.OUT", "expenses");
        writeBytes(data() + "Tabelle/2025/Banca.IN", "bank");
        writeBytes(data() + "Tabelle/Tipologie.DAT", "types");
        // CRLF endings check that a backup and restore give back the bytes exactly.
        writeBytes(data() + "Tabelle/2024/Appunti.lst", "nota\r\n");
        writeBytes(data() + "Support.dat", "key");
        m_settings = std::make_unique<TConfigurazione>(
            data() + "Config", "Stellaro/Contivo", QString(), m_tmp.path() + "/no-template.tpl");
    }

    // Each folder ends in "/", so callers append names directly, as in data() +
    // "Tabelle/2024/Casa.IN".
    QString data() const { return m_tmp.path() + "/dati/"; }
    QString documents() const { return m_tmp.path() + "/Documenti/"; }
    QString path(const QString& name) const { return m_tmp.path() + "/" + name; }

    ArkivoArguments arguments() const
    {
        ArkivoArguments a;
        // SetUp never creates this folder, so a TArkivo built without an explicit library path
        // fails to load.
        a.libsFolder = m_tmp.path() + "/Libs/";
        a.documentsFolder = documents();
        a.dataFolder = data();
        return a;
    }

    /// The stored UltimoBackup, or the missing marker.
    int lastBackupDay() const
    {
        // If the key is absent, kMissingInteger comes back, which tells "never recorded" apart
        // from a stored 0.
        return m_settings->ReadInteger("Backup", "UltimoBackup", TConfigurazione::kMissingInteger);
    }

    QTemporaryDir m_tmp;
    std::unique_ptr<TConfigurazione> m_settings;
};

}
