// File-level behaviour of the category catalogue, the notes lists and the watched file names.
#include "app/CategoryCatalogue.h"
#include "app/CategoryIcons.h"
#include "app/NotesFile.h"
#include "app/WatchedFileName.h"

#include "base/AtomicFile.h"
#include "storage/CategoryFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace contivo;

namespace {

// Writes through writeFileAtomically; the default content "x" is enough where only a file's
// existence matters.
void touch(const QString& path, const QByteArray& bytes = "x")
{
    writeFileAtomically(path, bytes);
}

// Sorted, so comparisons do not depend on the order in which the catalogue lists its entries.
QStringList captions(const QList<CategoryEntry>& entries)
{
    QStringList result;
    for (const CategoryEntry& e : entries)
        result.append(e.caption);
    result.sort();
    return result;
}

// Each test gets a fresh temporary folder. folder() ends in '/', so file names append directly.
class CatalogueTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString folder() const { return tmp.path() + QLatin1Char('/'); }
    QString file(const QString& name) const { return folder() + name; }
};

}

// Only a file with the OUT suffix, in any case, makes a category. Auto has only an .IN file, and
// .ICO and .lst files are ignored. The caption keeps the file's own case ("banca"), and a bare
// ".OUT" gives an empty caption.
TEST_F(CatalogueTest, ListsOnlyNamesWithAnOutFileWhateverTheCase)
{
    touch(file("Casa.OUT"));
    touch(file("Casa.IN"));
    touch(file("Auto.IN"));
    touch(file("banca.out"));
    touch(file("Carta.ICO"));
    touch(file("Appunti.lst"));
    touch(file(".OUT"));
    CategoryCatalogue catalogue(folder());
    EXPECT_EQ(captions(catalogue.list()), (QStringList { "", "Casa", "banca" }));
}

TEST_F(CatalogueTest, ListGivesTheIconPathOnlyWhenAnIconExists)
{
    touch(file("Casa.OUT"));
    touch(file("Auto.OUT"));
    // The lower-case auto.ico still belongs to "Auto". iconPath is the real file's path, not one
    // built from the caption.
    touch(file("auto.ico"));
    CategoryCatalogue catalogue(folder());
    for (const CategoryEntry& e : catalogue.list()) {
        if (e.caption == "Auto")
            EXPECT_EQ(e.iconPath, file("auto.ico"));
        else
            EXPECT_TRUE(e.iconPath.isEmpty()) << e.caption.toStdString();
    }
    // A missing folder lists nothing instead of failing.
    EXPECT_TRUE(CategoryCatalogue(folder() + "missing/").list().isEmpty());
}

TEST_F(CatalogueTest, RenameMovesBothFilesAndRefusesAnExistingTarget)
{
    touch(file("Casa.OUT"), "out");
    touch(file("Casa.IN"), "in");
    touch(file("Auto.out"));
    CategoryCatalogue catalogue(folder());

    // The target counts as taken as soon as any one of its files exists, in any case.
    EXPECT_FALSE(catalogue.rename("Casa", "Auto")); // Auto.out exists although Auto.in does not
    EXPECT_TRUE(QFile::exists(file("Casa.OUT")));
    EXPECT_TRUE(QFile::exists(file("Casa.IN")));

    // A refused target name leaves the old files where they are.
    EXPECT_FALSE(catalogue.rename("Casa", "a/b"));
    EXPECT_TRUE(QFile::exists(file("Casa.OUT")));

    // The checks on content show that the files are moved intact, under the new name.
    ASSERT_TRUE(catalogue.rename("Casa", "Spese"));
    EXPECT_EQ(readWholeFile(file("Spese.OUT")), QByteArray("out"));
    EXPECT_EQ(readWholeFile(file("Spese.IN")), QByteArray("in"));
    EXPECT_FALSE(QFile::exists(file("Casa.OUT")));
    EXPECT_FALSE(QFile::exists(file("Casa.IN")));
}

TEST_F(CatalogueTest, RenameKeepsTheFirstRenameWhenTheSecondFails)
{
    touch(file("Casa.OUT"));
    CategoryCatalogue catalogue(folder());
    // Casa.OUT moves, then the .IN move fails because there is no Casa.IN. The call returns false,
    // and the first move is not undone.
    EXPECT_FALSE(catalogue.rename("Casa", "Nuova"));
    EXPECT_TRUE(QFile::exists(file("Nuova.OUT")));
    EXPECT_FALSE(QFile::exists(file("Casa.OUT")));
}

TEST_F(CatalogueTest, RemoveAttemptsBothFilesAndLeavesIconAndNotes)
{
    touch(file("Casa.OUT"));
    touch(file("Casa.IN"));
    touch(file("Casa.ICO"));
    touch(file("Casa.lst"));
    touch(file("Auto.OUT"));
    CategoryCatalogue catalogue(folder());
    // Only the two movement files go; the icon and the notes file of the same name stay.
    EXPECT_TRUE(catalogue.remove("Casa"));
    EXPECT_FALSE(QFile::exists(file("Casa.OUT")));
    EXPECT_FALSE(QFile::exists(file("Casa.IN")));
    EXPECT_TRUE(QFile::exists(file("Casa.ICO")));
    EXPECT_TRUE(QFile::exists(file("Casa.lst")));

    // Without an .IN file, remove reports failure but still deletes the .OUT, so both deletions
    // are always attempted.
    EXPECT_FALSE(catalogue.remove("Auto")); // no .IN: a failure, the .OUT is gone all the same
    EXPECT_FALSE(QFile::exists(file("Auto.OUT")));
}

TEST_F(CatalogueTest, IconIsCopiedReplacedAndRestored)
{
    touch(file("Casa.OUT"));
    touch(file("one.ico"), "first icon");
    touch(file("two.ico"), "second icon");
    CategoryCatalogue catalogue(folder());

    // With no icon there is nothing to restore. A missing source file makes setIcon fail without
    // creating Casa.ICO.
    EXPECT_FALSE(catalogue.restoreIcon("Casa"));
    EXPECT_FALSE(catalogue.setIcon("Casa", file("none.ico")));
    EXPECT_FALSE(QFile::exists(file("Casa.ICO")));

    ASSERT_TRUE(catalogue.setIcon("Casa", file("one.ico")));
    // A second setIcon overwrites the first copy.
    ASSERT_TRUE(catalogue.setIcon("Casa", file("two.ico")));
    EXPECT_EQ(readWholeFile(file("Casa.ICO")), QByteArray("second icon"));
    EXPECT_TRUE(catalogue.restoreIcon("Casa"));
    EXPECT_FALSE(QFile::exists(file("Casa.ICO")));
}

TEST_F(CatalogueTest, EveryCommandFindsTheCategorysFilesWhateverTheirCase)
{
    // One lookup for every reader and writer: the existing file whatever the case of its name
    // (the exactly named one first), else the path a new file is written to.
    touch(file("casa.OUT"), "out");
    touch(file("CASA.in"), "in");
    touch(file("CASA.Ico"), "icon");
    // Differing case still resolves to the existing file: "Casa" finds casa.OUT and CASA.in.
    EXPECT_EQ(categoryFilePath(folder(), "Casa", "OUT"), file("casa.OUT"));
    EXPECT_EQ(categoryFilePath(folder(), "Casa", "IN"), file("CASA.in"));
    // With no matching file, the path is built from the name and suffix exactly as given.
    EXPECT_EQ(categoryFilePath(folder(), "Auto", "OUT"), file("Auto.OUT"));
    // A missing folder gives the same built path, not an error.
    EXPECT_EQ(categoryFilePath(folder() + "missing/", "Casa", "OUT"), folder() + "missing/Casa.OUT");
    // Two files that differ only in case (possible on Linux): the exactly named one wins.
    touch(file("Casa.in"), "exact");
    // When Casa.in and CASA.in both exist, the exactly named file wins over the case-insensitive
    // match.
    EXPECT_EQ(categoryFilePath(folder(), "Casa", "in"), file("Casa.in"));
    // Removed, so the catalogue steps below see only CASA.in.
    ASSERT_TRUE(QFile::remove(file("Casa.in")));

    CategoryCatalogue catalogue(folder());
    // hasFile ignores case, so a new category "cAsA" would be refused as a duplicate of the
    // existing files.
    EXPECT_TRUE(catalogue.hasFile("cAsA", "out")) << "creating cAsA is refused like Casa";
    ASSERT_TRUE(catalogue.restoreIcon("Casa"));
    EXPECT_FALSE(QFile::exists(file("CASA.Ico")));
    // The renamed files get upper-case suffixes (Spese.OUT, Spese.IN), whatever the case of the
    // old names.
    ASSERT_TRUE(catalogue.rename("Casa", "Spese"));
    EXPECT_EQ(readWholeFile(file("Spese.OUT")), QByteArray("out"));
    EXPECT_EQ(readWholeFile(file("Spese.IN")), QByteArray("in"));
    ASSERT_TRUE(catalogue.remove("SPESE"));
    // After the icon restore, the rename and the case-insensitive remove, no file is left in the
    // folder.
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files).isEmpty());
}

// The length limit counts stored bytes, not characters. 251 'a' pass and 252 are refused. An 'è'
// takes two bytes, so 125 of them (250 bytes) pass and 126 (252 bytes) are refused. '|' and the
// empty name are allowed.
TEST(CategoryNameTest, RefusesNamesTheFolderCannotHold)
{
    const struct {
        QString name;
        bool refused;
    } cases[] = {
        { "Casa", false },
        { "", false },
        { "a|b", false },
        { "Conto corrente 2", false },
        { "a/b", true },
        { "a\\b", true },
        { "c:", true },
        { "x*", true },
        { "x?", true },
        { "\"q\"", true },
        { "<", true },
        { ">", true },
        { ".", true },
        { "..", true },
        { QString("a") + QChar(0) + "b", true },
        { QString(251, 'a'), false },
        { QString(252, 'a'), true },
        { QString(125, QChar(0x00E8)), false }, // two bytes each once stored
        { QString(126, QChar(0x00E8)), true },
    };
    // Streams the failing name, so a failure shows which case broke.
    for (const auto& c : cases)
        EXPECT_EQ(categoryNameRefused(c.name), c.refused) << c.name.toStdString();
}

TEST(NotesFileTest, SaveWritesCp1252LinesEndedByCrLfAndLoadReadsThemBack)
{
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/Appunti.lst";
    // A missing notes file loads as an empty list.
    EXPECT_TRUE(notes::load(path).isEmpty());

    // The empty line and the duplicated line must both survive the round trip.
    const QStringList lines { QString::fromUtf8("Caffè 3€"), "", "seconda", "seconda" };
    notes::save(path, lines);
    // Every line, the last one included, ends in CR LF, and è and € are written as single CP1252
    // bytes.
    EXPECT_EQ(readWholeFile(path), QByteArray("Caff\xE8 3\x80\r\n\r\nseconda\r\nseconda\r\n"));
    EXPECT_EQ(notes::load(path), lines);

    // Saving an empty list still creates the file, with zero bytes.
    notes::save(path, {});
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(readWholeFile(path).size(), 0);
}

TEST(NotesFileTest, LoadAcceptsEveryLineBreakAndALastLineWithoutOne)
{
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/x.lst";
    // Mixes LF, CR and CR LF and leaves the last line unterminated. The empty line between two CR
    // LF breaks is kept.
    writeFileAtomically(path, "uno\ndue\rtre\r\n\r\nquattro");
    EXPECT_EQ(notes::load(path), (QStringList { "uno", "due", "tre", "", "quattro" }));
}

TEST(NotesFileTest, PathDependsOnTheModeAndTheCategory)
{
    // In general mode the category is ignored and the file is Appunti.lst. In category mode the
    // file is the category name plus ".lst", so an empty name gives ".lst".
    EXPECT_EQ(notes::path("/d/2024/", false, "Casa"), "/d/2024/Appunti.lst");
    EXPECT_EQ(notes::path("/d/2024/", true, "Casa"), "/d/2024/Casa.lst");
    EXPECT_EQ(notes::path("/d/2024/", true, ""), "/d/2024/.lst");
}

// The fields after "Movimenti_" are split on underscores into category, year and side; extra
// fields are dropped and only the last extension goes. An underscore inside a category shifts the
// fields, so "Banca" becomes the year. Only ENTRATE and USCITE, in any case, map to a suffix.
TEST(WatchedFileNameTest, SplitsCategoryYearAndSide)
{
    const struct {
        QString path, category, year, side, suffix;
    } cases[] = {
        { "/x/Exchange/Movimenti_Casa_2024_ENTRATE.csv", "Casa", "2024", "ENTRATE", "IN" },
        { "Movimenti_casa_2024_uscite.CSV", "casa", "2024", "uscite", "OUT" },
        { "Movimenti_Casa_2024.csv", "Casa", "2024", "", "" },
        { "Movimenti_Casa_02024_Entrate.txt", "Casa", "02024", "Entrate", "IN" },
        { "Movimenti_Casa_2024_USCITE.tar.gz", "Casa", "2024", "USCITE.tar", "" },
        { "Movimenti_Casa_2024_USCITE_extra.csv", "Casa", "2024", "USCITE", "OUT" },
        { "Movimenti_Conto_Banca_2024_ENTRATE.csv", "Conto", "Banca", "2024", "" },
        { "Movimenti_", "", "", "", "" },
    };
    for (const auto& c : cases) {
        const WatchedFileName n = WatchedFileName::parse(c.path);
        EXPECT_EQ(n.category, c.category) << c.path.toStdString();
        EXPECT_EQ(n.yearText, c.year) << c.path.toStdString();
        EXPECT_EQ(n.side, c.side) << c.path.toStdString();
        EXPECT_EQ(sideSuffix(n.side), c.suffix) << c.path.toStdString();
    }
}

TEST(WatchedFileNameTest, YearIsReadAsADecimalNumber)
{
    // Leading zeros are accepted, so "02024" reads as 2024.
    EXPECT_EQ(WatchedFileName::parse("Movimenti_Casa_2024_ENTRATE.csv").year(), 2024);
    EXPECT_EQ(WatchedFileName::parse("Movimenti_Casa_02024_ENTRATE.csv").year(), 2024);
    // The letter O, an empty field, a missing field, hex, a leading space and a decimal point must
    // all throw.
    for (const char* bad : { "Movimenti_Casa_2O24_ENTRATE.csv", "Movimenti_Casa__ENTRATE.csv",
             "Movimenti_Casa", "Movimenti_Casa_0x10_ENTRATE.csv", "Movimenti_Casa_ 2024_E.csv",
             "Movimenti_Casa_2024.5_USCITE.csv" }) {
        try {
            WatchedFileName::parse(bad).year();
            // Reached only if year() returned instead of throwing.
            ADD_FAILURE() << "accepted " << bad;
        } catch (const std::runtime_error& e) {
            // The exception's message is checked as well as its type.
            EXPECT_NE(std::string(e.what()).find("is not a valid integer value"), std::string::npos);
        }
    }
}

TEST(CategoryIconTest, ReadsBothSizesAndRejectsUnreadableFiles)
{
    QTemporaryDir tmp;
    const QString good = tmp.path() + "/a.ico";
    // A 48x48 source, so both sizes the reader returns must be scaled from it.
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(good, "ICO"));
    const CategoryIconPair pair = readCategoryIcon(good);
    ASSERT_FALSE(pair.isNull());
    EXPECT_EQ(pair.small.size(), QSize(16, 16));
    EXPECT_EQ(pair.large.size(), QSize(32, 32));
    // A pixel check shows that the large image comes from the file's content and is not the
    // default icon.
    EXPECT_EQ(pair.large.toImage().pixelColor(10, 10), QColor(Qt::red));

    const QString bad = tmp.path() + "/b.ico";
    writeFileAtomically(bad, "not an icon at all");
    // Content that is not an icon and a missing file both give a null pair, not an exception.
    EXPECT_TRUE(readCategoryIcon(bad).isNull());
    EXPECT_TRUE(readCategoryIcon(tmp.path() + "/missing.ico").isNull());
}

TEST(CategoryIconTest, TheShippedDefaultIconHoldsBothSizes)
{
    // Reads the shipped default icon from the source tree's pics folder.
    const CategoryIconPair pair
        = readCategoryIcon(QStringLiteral(CONTIVO_SOURCE_DIR "/resources/pics/") + kDefaultCategoryIconFile);
    ASSERT_FALSE(pair.isNull());
    EXPECT_EQ(pair.small.size(), QSize(16, 16));
    EXPECT_EQ(pair.large.size(), QSize(32, 32));
    // The built-in fallback must be usable on its own.
    const CategoryIconPair fallback = defaultCategoryIcon();
    EXPECT_FALSE(fallback.isNull());
}
