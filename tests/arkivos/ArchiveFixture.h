#pragma once

// A user data folder with what a real one holds, and helpers to compare folders file by file.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>

namespace arkivos::testing {

using FolderSnapshot = std::map<QString, QByteArray>;

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// Every file under the folder (hidden ones too) by its relative path, with its bytes.
inline FolderSnapshot snapshot(const QString& folder)
{
    FolderSnapshot files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    const QDir root(folder);
    while (it.hasNext()) {
        const QString path = it.next();
        files[root.relativeFilePath(path)] = readFile(path);
    }
    return files;
}

/// Bytes that change from file to file and hold every byte value (a table file is binary).
inline QByteArray binaryContent(int seed, int size)
{
    QByteArray b(size, '\0');
    quint32 x = 2166136261u ^ static_cast<quint32>(seed);
    for (int i = 0; i < size; ++i) {
        x = x * 16777619u + 12345u;
        b[i] = static_cast<char>(x >> 24);
    }
    return b;
}

/// A data folder with categories of two years, the movement types, notes, settings, interfaces
/// and the key file; plus the scratch, exchange and report folders that backups leave out.
class ArchiveFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        QDir().mkpath(data());
        QDir().mkpath(backups());
        writeFile(data() + "Tabelle/2024/Casa.IN", binaryContent(1, 3000));
        writeFile(data() + "Tabelle/2024/Casa.OUT", binaryContent(2, 70000));
        writeFile(data() + "Tabelle/2024/Casa.lst", "Pagare il condominio\r\n");
        writeFile(data() + "Tabelle/2024/Appunti.lst", "Nota dell'anno \xE8\r\n");
        writeFile(data() + "Tabelle/2025/Banca.IN", binaryContent(3, 512));
        writeFile(data() + "Tabelle/2025/Banca.OUT", QByteArray());
        writeFile(data() + "Tabelle/Tipologie.DAT", binaryContent(4, 900));
        writeFile(data() + "Config/Stellaro/Contivo.ini", "[Backup]\r\nBackupAutomatico=7\r\n");
        writeFile(data() + "Interfacce/Conto.hdr", "Delimiter=;\r\n");
        writeFile(data() + "Support.dat", binaryContent(5, 4096));
        writeFile(data() + "Temp/scratch.tmp", "scratch");
        writeFile(data() + "Exchange/Movimenti_Casa_2024_USCITE.csv", "01/01/2024;x;1\r\n");
        writeFile(data() + "Debug/report.txt", "report");
    }

    QString data() const { return m_tmp.path() + "/dati/"; }
    QString backups() const { return m_tmp.path() + "/backup/"; }
    QString scratch(const QString& name) const { return m_tmp.path() + "/" + name; }

    /// The snapshot of the data folder without the folders a backup leaves out.
    FolderSnapshot backedUpPart() const
    {
        FolderSnapshot files = snapshot(data());
        std::erase_if(files, [](const auto& entry) {
            return entry.first.startsWith("Temp/") || entry.first.startsWith("Exchange/")
                || entry.first.startsWith("Debug/") || entry.first.startsWith("Config/Arkivos");
        });
        return files;
    }

    QTemporaryDir m_tmp;
};

}
