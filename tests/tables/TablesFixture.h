#pragma once

// Shared set-up of the table editing tests: a temporary user data folder, the built application
// folder (pictures, shipped interfaces, hints, the spreadsheet library), Italian number and date
// formats and a data module whose Tipologie table the windows edit.

#include "base/SystemFormats.h"
#include "platform/Folders.h"
#include "storage/TDC.h"
#include "support/TestSeams.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <memory>

namespace contivo::tables::testing {

class TablesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_user.isValid());
        SystemFormats::override(
            { QLatin1Char(','), QLatin1Char('.'), QStringLiteral("dd/MM/yyyy"), QStringLiteral("HH:mm:ss") });
        setApplicationFolderForTests(QStringLiteral(CONTIVO_APPDIR));
        setUserFolder(m_user.path());
        dc = std::make_unique<TDC>();
    }
    void TearDown() override
    {
        dc.reset();
        setApplicationFolderForTests(QString());
        SystemFormats::reset();
    }

    QString userPath(const QString& relative) const { return m_user.path() + QLatin1Char('/') + relative; }
    QString typesFile() const { return userPath(QStringLiteral("Tabelle/Tipologie.DAT")); }

    /// The file's inode: an atomic rewrite replaces it, so an unchanged inode means not rewritten.
    static quint64 inode(const QString& path)
    {
        struct stat st { };
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<quint64>(st.st_ino) : 0;
    }

    /// The types as the file holds them: "name=colour" ("name=" without a colour).
    QStringList typesInFile() const
    {
        RecordTable t(QStringLiteral("Lettura"));
        t.LoadFromFileViaFormat(typesFile(), dc->SaveFormat);
        return rowsOf(t);
    }
    static QStringList rowsOf(RecordTable& t)
    {
        QStringList rows;
        const Bookmark b = t.GetBookmark();
        for (t.First(); !t.Eof(); t.Next()) {
            const Field& colour = t.FieldByName(QStringLiteral("Colore"));
            rows << t.FieldByName(QStringLiteral("Tipologia")).AsString() + QLatin1Char('=')
                    + (colour.IsNull() ? QString() : colour.AsString());
        }
        if (t.BookmarkValid(b))
            t.GotoBookmark(b);
        return rows;
    }
    QStringList typesInMemory() const { return rowsOf(dc->Tipologie); }

    void addType(const QString& name, int colour)
    {
        dc->Tipologie.Append();
        dc->Tipologie.FieldByName(QStringLiteral("Tipologia")).SetAsString(name);
        dc->Tipologie.FieldByName(QStringLiteral("Colore")).SetAsInteger(colour);
        dc->Tipologie.Post();
    }

    void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(bytes);
    }
    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_user;
    std::unique_ptr<TDC> dc;
};

}
