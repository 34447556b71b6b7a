#include "platform/Folders.h"

#include "base/AtomicFile.h"
#include "platform/SystemFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>

namespace contivo {
namespace {

QString g_applicationFolder; // test override; empty: the executable's folder
QString g_userFolder; // set once at start-up

QString withSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString ensured(const QString& folder)
{
    ForceDirectories(folder);
    return folder;
}

}

bool ForceDirectories(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    // Collect the missing levels, then create them from the outermost down, each owner-only.
    QStringList missing;
    QString level = QDir::cleanPath(QDir(folder).absolutePath());
    while (!QFileInfo(level).isDir()) {
        if (QFileInfo::exists(level))
            return false; // a file stands where a folder is wanted
        missing.prepend(level);
        const QString parent = QFileInfo(level).path();
        if (parent == level)
            return false;
        level = parent;
    }
    const QDir root;
    for (const QString& path : missing) {
        // Another process may create the same level meanwhile.
        if (!root.mkdir(path, kPrivateFolderPermissions) && !QFileInfo(path).isDir())
            return false;
    }
    return true;
}

QString executableFileName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

QString executableBaseName()
{
    return NomeSenzaEstensione(executableFileName());
}

QString applicationFolderFor(const QString& exeFolder)
{
    const QString own = withSlash(exeFolder);
    if (QFileInfo(own + QStringLiteral("Config")).isDir() || QFileInfo(own + QStringLiteral("Langs")).isDir())
        return own;
    // Installed: the executables in <prefix>/bin, the read-only resources in <prefix>/share/contivo
    // (whose Libs entry leads to <prefix>/lib/contivo).
    const QString clean = QDir::cleanPath(exeFolder);
    if (QFileInfo(clean).fileName() == QLatin1String("bin")) {
        const QString shared
            = QDir::cleanPath(clean + QStringLiteral("/../share/contivo")) + QLatin1Char('/');
        if (QFileInfo(shared).isDir())
            return shared;
    }
    return own;
}

void setApplicationFolderForTests(const QString& folder)
{
    g_applicationFolder = folder.isEmpty() ? QString() : withSlash(folder);
}

void setUserFolder(const QString& folder)
{
    g_userFolder = folder.isEmpty() ? QString() : withSlash(folder);
}

QString CartellaProgramma()
{
    if (!g_applicationFolder.isEmpty())
        return ensured(g_applicationFolder);
    // Resolved once: the executable does not move while it runs.
    static const QString folder = applicationFolderFor(QCoreApplication::applicationDirPath());
    return folder;
}

QString SottocartellaProgramma(const QString& name)
{
    return ensured(CartellaProgramma() + name + QLatin1Char('/'));
}

QString CartellaUtente()
{
    if (g_userFolder.isEmpty())
        return CartellaDatiApplicazione();
    return ensured(g_userFolder);
}

QString SottocartellaUtente(const QString& name)
{
    return ensured(CartellaUtente() + name + QLatin1Char('/'));
}

QString CartellaDatiApplicazione(const QString& name)
{
    QString folder = platform::specialFolderPath(platform::kFolderUserAppData) + QLatin1Char('/')
        + executableBaseName() + QLatin1Char('/');
    if (!name.isEmpty())
        folder += name + QLatin1Char('/');
    return ensured(folder);
}

QString CartellaSpeciale(int id)
{
    const QString folder = platform::specialFolderPath(id);
    if (folder.isEmpty())
        return {};
    return ensured(withSlash(folder));
}

void CreaFileChiave(const QString& path)
{
    // The system's cryptographic source: nothing about the file (not its time stamp) tells how
    // its values were drawn.
    QRandomGenerator& random = *QRandomGenerator::system();
    const int count = 1024 + int(random.bounded(512u));
    QByteArray bytes(count * 4, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        qToLittleEndian<qint32>(50 + qint32(random.bounded(23654u)), bytes.data() + i * 4);
    writeFileAtomically(path, bytes);
}

QString FileChiave()
{
    const QString path = CartellaUtente() + QStringLiteral("Support.dat");
    if (!QFileInfo::exists(path)) {
        try {
            CreaFileChiave(path);
        } catch (const std::exception&) {
            // A read-only data folder: everything but the enciphered values still works, and the
            // cipher reports the missing key file where one is used.
        }
    }
    return path;
}

QStringList ElencaFile(const QString& mask, bool foldersOnly, bool fullPaths)
{
    const qsizetype slash = mask.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : mask.left(slash + 1);
    QString pattern = mask.mid(slash + 1);
    // "*.*" names every entry, those without a dot included, as the original masks expect.
    if (pattern == QLatin1String("*.*"))
        pattern = QStringLiteral("*");
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    QDir::Filters filters = QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    filters |= foldersOnly ? QDir::Dirs : (QDir::Dirs | QDir::Files);
    const QStringList names = dir.entryList(QStringList { pattern }, filters, QDir::Unsorted);
    if (!fullPaths)
        return names;
    QStringList out;
    out.reserve(names.size());
    for (const QString& n : names)
        out << folder + n;
    return out;
}

QString NomeSenzaEstensione(const QString& path)
{
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name;
}

int NomeNonValido(const QString& name)
{
    static const QString kInvalid = QStringLiteral("\\/:*?\"<>");
    for (const QChar c : kInvalid) {
        const qsizetype p = name.indexOf(c);
        if (p >= 0)
            return int(p) + 1;
    }
    return 0;
}

}
