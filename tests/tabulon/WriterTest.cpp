/*
 * Unit tests for the layers under the exported interface. ParseCellOptions and ParseFontText turn
 * option and font texts into structs. TNativeExcel builds the record stream in a buffer, tracks
 * the cursor, fonts and attributes, and saves through WriteFileAtomically. XlsWorkbook maps texts
 * to fonts and formats before each cell. Most tests parse Buffer() back with splitRecords and
 * compare against the RecordReader builders. The file tests use private mkdtemp folders to check
 * bytes, permissions and leftover files.
 */
#include "RecordReader.h"
#include "tabulon/NativeExcel.h"
#include "tabulon/Workbook.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace tabulon;

namespace {

// Also flags a buffer that stops inside a record, then returns the records it could parse.
std::vector<XlsRecord> records(const TNativeExcel& w)
{
    bool complete = false;
    auto r = splitRecords(w.Buffer(), &complete);
    EXPECT_TRUE(complete) << "the buffer ends inside a record";
    return r;
}

}

// Words are split on commas or spaces and matched regardless of case, and unknown words are
// ignored. When alignments clash a priority decides, not word order: Left beats Center, Right
// beats Fill, Fill beats Center and Center beats General.
TEST(CellOptionsText, WordsCaseOrderAndAlignmentPriority)
{
    struct Case {
        const char* text;
        std::uint8_t borders;
        bool shaded;
        TExcelAlignment alignment;
    };
    const Case cases[] = {
        { "", 0, false, TExcelAlignment::eaGeneral },
        { "bordertop,shaded", ebTop, true, TExcelAlignment::eaGeneral },
        { "BorderLeft,BorderRight,BorderTop,BorderBottom,Shaded", ebLeft | ebRight | ebTop | ebBottom, true,
            TExcelAlignment::eaGeneral },
        { "ALIGNCENTER ALIGNLEFT", 0, false, TExcelAlignment::eaLeft },
        { "AlignFill,alignRight", 0, false, TExcelAlignment::eaRight },
        { "alignCenter,ALIGNFILL", 0, false, TExcelAlignment::eaFill },
        { "  aligncenter ,, borderbottom ", ebBottom, false, TExcelAlignment::eaCenter },
        { "ALIGNGENERAL,ALIGNCENTER", 0, false, TExcelAlignment::eaCenter },
        { "BORDER,LEFT,SHADE,BORDERLEFTX,bold", 0, false, TExcelAlignment::eaGeneral },
    };
    for (const auto& c : cases) {
        const CellOptions o = ParseCellOptions(c.text);
        EXPECT_EQ(o.borders, c.borders) << c.text;
        EXPECT_EQ(o.shaded, c.shaded) << c.text;
        EXPECT_EQ(o.alignment, c.alignment) << c.text;
    }
}

// The first field is the name and the second the size, which must be a positive whole number in
// range, else 8. Later fields are style words matched regardless of case. With no comma the name
// is empty. "Arial,Bold" spends "Bold" as the size, so the font is not bold.
TEST(FontText, NameSizeAndStyleWords)
{
    struct Case {
        const char* text;
        const char* name;
        int size;
        bool bold, italic, underline;
    };
    const Case cases[] = {
        { "MS Sans Serif,8,Bold,", "MS Sans Serif", 8, true, false, false },
        { "MS Sans Serif,8,", "MS Sans Serif", 8, false, false, false },
        { "Arial,12,underline,ITALIC,bOlD", "Arial", 12, true, true, true },
        { "Arial,10.5,Italic", "Arial", 8, false, true, false },
        { "Arial,big,Bold", "Arial", 8, true, false, false },
        { "Arial,Bold", "Arial", 8, false, false, false }, // the first word is always the size
        { "Arial, 14 ,Strong,Bold", "Arial", 14, true, false, false },
        { "Arial,0", "Arial", 8, false, false, false },
        { "Arial,-3", "Arial", 8, false, false, false },
        { "Arial,99999", "Arial", 8, false, false, false },
        { "Tahoma", "", 8, false, false, false },
        { "", "", 8, false, false, false },
    };
    for (const auto& c : cases) {
        const FontDesc f = ParseFontText(c.text);
        EXPECT_EQ(f.name, c.name) << c.text;
        EXPECT_EQ(f.size, c.size) << c.text;
        EXPECT_EQ(f.bold, c.bold) << c.text;
        EXPECT_EQ(f.italic, c.italic) << c.text;
        EXPECT_EQ(f.underline, c.underline) << c.text;
    }
}

// Only the extension of the last path component counts. ".xls" in any case is kept; anything else,
// including ".xlsx", none or a bare dot, becomes ".XLS". In "out.tar.gz" only ".gz" is replaced.
TEST(NativeExcel, FileNameExtensionIsForcedToXls)
{
    struct Case {
        const char* given;
        const char* stored;
    };
    const Case cases[] = {
        { "/tmp/out.csv", "/tmp/out.XLS" },
        { "/tmp/out.xls", "/tmp/out.xls" },
        { "/tmp/out.XlS", "/tmp/out.XlS" },
        { "/tmp/out", "/tmp/out.XLS" },
        { "/tmp/a.b/out", "/tmp/a.b/out.XLS" },
        { "/tmp/out.", "/tmp/out.XLS" },
        { "/tmp/out.xlsx", "/tmp/out.XLS" },
        { "out.tar.gz", "out.tar.XLS" },
    };
    for (const auto& c : cases) {
        TNativeExcel w;
        w.SetFileName(c.given);
        EXPECT_EQ(w.FileName(), c.stored) << c.given;
    }
}

// Positions are 1-based, and records store them 0-based. 0 or an out-of-range value keeps the
// current position. The default move goes right and wraps past column 256 to column 1 of the next
// row. For example, (7,256) writes record (6,255) and leaves (8,1). The cell at (65535,256) does
// not move.
TEST(NativeExcel, PositionRulesAndMovesAfterEachCell)
{
    // Each step writes one cell at (row, column) and expects the 0-based coordinates in its record
    // and the position left for the next cell.
    struct Step {
        int row, column;
        int recRow, recColumn;
        int nextRow, nextColumn;
    };
    const Step steps[] = {
        { 0, 0, 0, 0, 1, 2 }, // defaults 1,1
        { 3, 5, 2, 4, 3, 6 }, // explicit position
        { 0, 0, 2, 5, 3, 7 }, // 0 keeps the moved position
        { 65536, 257, 2, 6, 3, 8 }, // above the limits: ignored
        { -1, -5, 2, 7, 3, 9 }, // negative: ignored
        { 7, 256, 6, 255, 8, 1 }, // last column wraps to the next row
        { 65535, 256, 65534, 255, 65535, 256 }, // the last cell does not move
        { 65535, 0, 65534, 255, 65535, 256 },
    };
    TNativeExcel w;
    for (const auto& s : steps) {
        w.WriteLabel(s.row, s.column, "x");
        const auto last = records(w).back();
        EXPECT_EQ(last.data[0] | (last.data[1] << 8), s.recRow) << s.row << "," << s.column;
        EXPECT_EQ(last.data[2] | (last.data[3] << 8), s.recColumn) << s.row << "," << s.column;
        EXPECT_EQ(w.Row(), s.nextRow);
        EXPECT_EQ(w.Column(), s.nextColumn);
    }
}

// Every move stops at the sheet edge instead of wrapping: up from row 1, left from column 1 and
// down from row 65535 leave the position unchanged.
TEST(NativeExcel, OtherMoveDirectionsStayInsideTheSheet)
{
    struct Case {
        TMoveAfterEnter move;
        int row, column, nextRow, nextColumn;
    };
    const Case cases[] = {
        { TMoveAfterEnter::maNone, 4, 4, 4, 4 },
        { TMoveAfterEnter::maDown, 4, 4, 5, 4 },
        { TMoveAfterEnter::maUp, 4, 4, 3, 4 },
        { TMoveAfterEnter::maUp, 1, 4, 1, 4 },
        { TMoveAfterEnter::maLeft, 4, 4, 4, 3 },
        { TMoveAfterEnter::maLeft, 4, 1, 4, 1 },
        { TMoveAfterEnter::maDown, 65535, 2, 65535, 2 },
    };
    for (const auto& c : cases) {
        TNativeExcel w;
        w.MoveAfterEnter = c.move;
        w.WriteNumber(c.row, c.column, 1.0);
        EXPECT_EQ(w.Row(), c.nextRow);
        EXPECT_EQ(w.Column(), c.nextColumn);
    }
}

// Byte one is 0x40 for Locked and 0x80 for Hidden. Byte two is the font shifted left by six. Byte
// three is alignment plus border bits plus 0x80 for shading. For example, eaRight with ebTop and
// shading gives 3 + 0x20 + 0x80 = 0xA3.
TEST(NativeExcel, CellAttributeBytesFollowTheFormat)
{
    struct Case {
        bool locked, hidden;
        int font;
        TExcelAlignment alignment;
        std::uint8_t borders;
        bool shaded;
        std::uint8_t a1, a2, a3;
    };
    const Case cases[] = {
        { true, false, 0, TExcelAlignment::eaGeneral, 0, false, 0x40, 0x00, 0x00 },
        { false, true, 3, TExcelAlignment::eaLeft, ebLeft, false, 0x80, 0xC0, 0x09 },
        { false, false, 2, TExcelAlignment::eaCenter, ebRight, false, 0x00, 0x80, 0x12 },
        { true, true, 1, TExcelAlignment::eaRight, ebTop, true, 0xC0, 0x40, 0xA3 },
        { true, false, 0, TExcelAlignment::eaFill, ebBottom, false, 0x40, 0x00, 0x44 },
        { true, false, 0, TExcelAlignment::eaMultiPlan, ebTop | ebBottom | ebLeft | ebRight, true, 0x40, 0x00,
            0xFF },
    };
    for (const auto& c : cases) {
        TNativeExcel w;
        // Three fonts are added first so that SetActiveFont can accept numbers up to 3.
        for (int i = 0; i < 3; ++i)
            w.AddFont(FontDesc { "F", 10 });
        w.Locked = c.locked;
        w.Hidden = c.hidden;
        w.SetActiveFont(c.font);
        w.Alignment = c.alignment;
        w.Borders = c.borders;
        w.Shading = c.shaded;
        w.WriteInteger(1, 1, 7);
        EXPECT_EQ(records(w).back(), integerRecord(0, 0, c.a1, c.a2, c.a3, 7)) << int(c.a3);
    }
}

TEST(NativeExcel, FontLimitAndActiveFontRange)
{
    TNativeExcel w;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w.AddFont(FontDesc { "F" + std::to_string(i), 9 + i, i == 1, i == 2, i == 3 }), i < 4) << i;
    const auto r = records(w);
    // BOF, DIMENSIONS and four FONTs. TNativeExcel writes no default font of its own.
    ASSERT_EQ(r.size(), 6u);
    // Height is size times 20 (9 gives 180). The flags are 1 for bold, 2 for italic and 4 for
    // underline, from the i == 1, 2, 3 arguments.
    EXPECT_EQ(r[2], fontRecord(180, 0, "F0"));
    EXPECT_EQ(r[3], fontRecord(200, 1, "F1"));
    EXPECT_EQ(r[4], fontRecord(220, 2, "F2"));
    EXPECT_EQ(r[5], fontRecord(240, 4, "F3"));

    TNativeExcel one;
    one.AddFont(FontDesc { "A", 8 });
    one.SetActiveFont(1);
    EXPECT_EQ(one.ActiveFont(), 1);
    // The active font may go up to the number of fonts written, one here, so 2 is refused.
    one.SetActiveFont(2); // above the fonts written: refused
    EXPECT_EQ(one.ActiveFont(), 1);
}

TEST(NativeExcel, SheetSettingRecords)
{
    TNativeExcel w;
    w.SetColumnsWidth(3, 3, 12);
    w.SetColumnsWidth(1, 4, 255);
    w.WriteHeader("Pagina &P");
    w.WriteFooter(std::string(300, 'f'));
    w.WriteMargin(TMargin::Left, 0.75);
    w.WriteMargin(TMargin::Right, 1.5);
    w.WriteMargin(TMargin::Top, 0.0);
    w.WriteMargin(TMargin::Bottom, -2.25);
    w.WriteProtect(true);
    w.WriteProtect(false);
    std::vector<std::uint8_t> header;
    addText(header, "Pagina &P");
    std::vector<std::uint8_t> footer;
    // The 300-character footer is expected cut to 255, built with the same addText helper.
    addText(footer, std::string(255, 'f'));
    const auto r = records(w);
    ASSERT_EQ(r.size(), 12u);
    // Columns are stored 0-based, so 3..3 gives 2,2 and 1..4 gives 0,3, each followed by the
    // width.
    EXPECT_EQ(r[2], (XlsRecord { 0x0024, { 0x02, 0x02, 0x00, 0x0C } }));
    EXPECT_EQ(r[3], (XlsRecord { 0x0024, { 0x00, 0x03, 0x00, 0xFF } }));
    EXPECT_EQ(r[4], (XlsRecord { 0x0014, header }));
    EXPECT_EQ(r[5], (XlsRecord { 0x0015, footer }));
    const std::uint16_t margins[] = { 0x26, 0x27, 0x28, 0x29 };
    const double values[] = { 0.75, 1.5, 0.0, -2.25 };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r[std::size_t(6 + i)].number, margins[i]);
        ASSERT_EQ(r[std::size_t(6 + i)].data.size(), 8u);
        // The eight-byte margin is placed after seven zero bytes. This puts it where a number cell
        // keeps its value, so numberValue can decode it. Negative and zero margins are stored as
        // given.
        XlsRecord asCell { 0x0003, std::vector<std::uint8_t>(7, 0) };
        asCell.data.insert(
            asCell.data.end(), r[std::size_t(6 + i)].data.begin(), r[std::size_t(6 + i)].data.end());
        EXPECT_EQ(numberValue(asCell), values[i]);
    }
    EXPECT_EQ(r[10], (XlsRecord { 0x0012, { 0x01, 0x00 } }));
    EXPECT_EQ(r[11], (XlsRecord { 0x0012, { 0x00, 0x00 } }));
}

TEST(NativeExcel, BofVariantsOfTheOtherVersions)
{
    struct Case {
        TBIFFVersion version;
        XlsRecord bof, dimensions;
    };
    const XlsRecord dim2 { 0x0000, { 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x01 } };
    const Case cases[] = {
        { TBIFFVersion::bvBIFF2, { 0x0009, { 0x00, 0x02, 0x10, 0x00 } }, dim2 },
        { TBIFFVersion::bvBIFF3, { 0x0209, { 0x00, 0x02, 0x10, 0x00, 0x00, 0x00 } }, kDimensions },
        { TBIFFVersion::bvBIFF4, { 0x0409, { 0x00, 0x02, 0x10, 0x00, 0x00, 0x00 } }, kDimensions },
        { TBIFFVersion::bvBIFF5, kBof, kDimensions },
    };
    for (const auto& c : cases) {
        TNativeExcel w;
        w.BIFF = c.version;
        w.BeginWorksheet();
        // BeginWorksheet then Close with no cells gives just BOF, DIMENSIONS and EOF in the layout
        // for each version.
        w.Close();
        EXPECT_EQ(records(w), (std::vector<XlsRecord> { c.bof, c.dimensions, kEof })) << int(c.version);
    }
}

TEST(NativeExcel, RecordAfterCloseBeginsANewWorksheet)
{
    TNativeExcel w;
    w.AddFont(FontDesc { "A", 8 });
    w.WriteLabel(1, 1, "a");
    w.Close();
    EXPECT_FALSE(w.IsOpen());
    EXPECT_EQ(
        recordNumbers(records(w)), (std::vector<std::uint16_t> { 0x0809, 0x0200, 0x0031, 0x0004, 0x000A }));
    // A record after Close starts a new worksheet: the buffer restarts and the font count returns
    // to 0. The new label therefore uses font 0.
    w.WriteLabel(2, 2, "b");
    EXPECT_TRUE(w.IsOpen());
    EXPECT_EQ(w.FontCount(), 0);
    EXPECT_EQ(
        records(w), (std::vector<XlsRecord> { kBof, kDimensions, labelRecord(1, 1, 0x40, 0x00, 0x00, "b") }));
}

TEST(Workbook, FontListSelectsFallsBackAndIgnoresCase)
{
    XlsWorkbook book("/tmp/unused");
    const char* fonts[] = { "A,8,", "B,9,Bold,", "a,8,", "C,10,", "D,11,", "" };
    // "" is the default font 0, so the first new text becomes font 1. "a,8," reuses font 1.
    // "D,11," would be a fifth font and falls back to 0.
    const int expectedFont[] = { 1, 2, 1, 3, 0, 0 };
    for (int i = 0; i < 6; ++i) {
        book.AddStringCell(1, 0, "", fonts[i], "x");
        const auto last = splitRecords(book.Writer().Buffer()).back();
        EXPECT_EQ(last.data[5], std::uint8_t(expectedFont[i] << 6)) << fonts[i];
    }
    const auto r = splitRecords(book.Writer().Buffer());
    int fontRecords = 0;
    for (const auto& rec : r)
        fontRecords += rec.number == 0x0031;
    EXPECT_EQ(fontRecords, 4); // the default and three more; "D,11," is never written
    EXPECT_EQ(book.Fonts(), (std::vector<std::string> { "", "A,8,", "B,9,Bold,", "C,10," }));
}

TEST(Workbook, EachCellSetsItsFormatAnew)
{
    XlsWorkbook book("/tmp/unused");
    // 0x8B is shading 0x80, BorderLeft 0x08 and AlignRight 3. The next cell has empty options and
    // gets 0x00, so no format carries over.
    book.AddStringCell(1, 1, "BorderLeft,Shaded,AlignRight", "", "a");
    book.AddStringCell(1, 2, "", "", "b");
    const auto r = splitRecords(book.Writer().Buffer());
    EXPECT_EQ(r[r.size() - 2], labelRecord(0, 0, 0x40, 0x00, 0x8B, "a"));
    EXPECT_EQ(r.back(), labelRecord(0, 1, 0x40, 0x00, 0x00, "b"));
}

TEST(Workbook, IntegerCellsChooseTheRecordThatHoldsTheValue)
{
    struct Case {
        std::int32_t value;
        bool asInteger;
    };
    // Values from 0 to 65535 use the INTEGER record. Negative or larger values use the 15-byte
    // NUMBER record (0x0003) holding the value as a double.
    const Case cases[] = { { 0, true }, { 12, true }, { 65535, true }, { 65536, false }, { -1, false },
        { 0xFFFFFF, false }, { INT32_MIN, false }, { INT32_MAX, false } };
    for (const auto& c : cases) {
        XlsWorkbook book("/tmp/unused");
        book.AddIntegerCell(2, 3, "", "", c.value);
        const auto last = splitRecords(book.Writer().Buffer()).back();
        if (c.asInteger) {
            EXPECT_EQ(last, integerRecord(1, 2, 0x40, 0x00, 0x00, unsigned(c.value)));
        } else {
            ASSERT_EQ(last.number, 0x0003) << c.value;
            ASSERT_EQ(last.data.size(), 15u);
            EXPECT_EQ(numberValue(last), double(c.value));
        }
    }
}

TEST(NativeExcel, LargeSheetsSpanManyBufferChunksIntact)
{
    TNativeExcel w;
    // Record 2*r is row r's label and 2*r+1 its number, because BOF and DIMENSIONS take indexes 0
    // and 1. The label lengths vary from 200 to 255 so records straddle chunk edges.
    const int rows = 20000; // about 5 MB of labels, well over one chunk
    for (int r = 1; r <= rows; ++r) {
        w.WriteLabel(r, 1, std::string(std::size_t(200 + r % 56), char('a' + r % 26)));
        w.WriteNumber(r, 2, r / 4.0);
    }
    w.Close();
    bool complete = false;
    const auto recs = splitRecords(w.Buffer(), &complete);
    ASSERT_TRUE(complete);
    ASSERT_EQ(recs.size(), std::size_t(2 + 2 * rows + 1));
    // Samples every 997th row across the 20000.
    for (int r = 1; r <= rows; r += 997) {
        const auto& label = recs[std::size_t(2 * r)];
        EXPECT_EQ(label,
            labelRecord(
                r - 1, 0, 0x40, 0x00, 0x00, std::string(std::size_t(200 + r % 56), char('a' + r % 26))));
        EXPECT_EQ(numberValue(recs[std::size_t(2 * r + 1)]), r / 4.0);
    }
    EXPECT_EQ(recs.back(), kEof);
}

TEST(NativeExcel, SavedFilesAreOwnerOnlyWhetherNewOrReplaced)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tabulon-modeXXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string folder = pattern;
    const std::string fresh = folder + "/new.xls";
    const std::string replaced = folder + "/old.xls";
    const int fd = ::open(replaced.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(::chmod(replaced.c_str(), 0644), 0);
    // Umask 022 would let a 0644 file through, so the 0600 result must come from the writer
    // itself. The old umask is restored before any assertion can return early.
    const mode_t saved = ::umask(022);
    const std::uint8_t bytes[] = { 1, 2, 3 };
    const std::vector<std::pair<const std::uint8_t*, std::size_t>> pieces { { bytes, sizeof bytes } };
    const bool wroteFresh = WriteFileAtomically(fresh, pieces);
    const bool wroteReplaced = WriteFileAtomically(replaced, pieces);
    ::umask(saved);
    ASSERT_TRUE(wroteFresh);
    ASSERT_TRUE(wroteReplaced);
    for (const std::string& path : { fresh, replaced }) {
        struct stat st { };
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << path;
        EXPECT_EQ(st.st_size, 3) << path;
        ::unlink(path.c_str());
    }
    ::rmdir(folder.c_str());
}

namespace {

// A private folder under TMPDIR (or /tmp, or another root), removed with its files.
class Folder {
public:
    // If mkdtemp fails the path stays empty and valid() is false. A root of nullptr falls back to
    // TMPDIR, then /tmp.
    explicit Folder(const char* root = nullptr)
    {
        const char* tmp = root ? root : std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tabulon-streamXXXXXX";
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    // Removes only the top-level entries, then the folder itself.
    ~Folder()
    {
        for (const std::string& name : names())
            ::unlink((m_path + "/" + name).c_str());
        if (!m_path.empty())
            ::rmdir(m_path.c_str());
    }
    bool valid() const { return !m_path.empty(); }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    // Sorted, without "." and "..", so listings compare directly with expected vectors.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        if (DIR* dir = ::opendir(m_path.c_str())) {
            while (const dirent* e = ::readdir(dir))
                if (std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..")
                    out.emplace_back(e->d_name);
            ::closedir(dir);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // Returns 0 when stat fails; used to tell whether two folders share a file system.
    dev_t device() const
    {
        struct stat st { };
        return ::stat(m_path.c_str(), &st) == 0 ? st.st_dev : 0;
    }

private:
    std::string m_path;
};

// Returns empty bytes for a missing file, so "absent" and "empty" compare alike.
std::vector<std::uint8_t> fileBytes(const std::string& path)
{
    std::vector<std::uint8_t> out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::uint8_t block[65536];
        std::size_t n;
        while ((n = std::fread(block, 1, sizeof block, f)) > 0)
            out.insert(out.end(), block, block + n);
        std::fclose(f);
    }
    return out;
}

// Rows of labels of every length up to the limit, numbers and integers: records of many sizes,
// so records end at every offset of the writer's staging area.
void fillSheet(TNativeExcel& w, int firstRow, int rows)
{
    for (int r = firstRow; r < firstRow + rows; ++r) {
        // Length r % 256 runs through 0 to 255.
        w.WriteLabel(r, 1, std::string(std::size_t(r % 256), char('a' + r % 26)));
        w.WriteNumber(r, 2, r * 0.5);
        w.WriteInteger(r, 3, std::uint16_t(r));
    }
}

}

TEST(NativeExcel, SheetsWrittenStraightToTheirFolderSaveTheBytesBuiltInMemory)
{
    // shared may be invalid when /dev/shm is missing; that case is then skipped.
    Folder folder, other, shared("/dev/shm");
    ASSERT_TRUE(folder.valid());
    ASSERT_TRUE(other.valid());
    struct Case {
        const char* what;
        int rows;
        const Folder* target; // where the save goes (nullptr: the name the sheet began with)
    };
    const Case cases[] = {
        { "a few records", 3, nullptr },
        { "many times the staging area", 30000, nullptr },
        { "saved in another folder", 30000, &other },
        { "saved on another file system", 30000, &shared },
    };
    for (const Case& c : cases) {
        // Run where /dev/shm is a separate (memory) file system, as on common Linux set-ups.
        if (c.target == &shared && (!shared.valid() || shared.device() == folder.device()))
            continue;
        TNativeExcel inMemory;
        fillSheet(inMemory, 1, c.rows);
        inMemory.Close();
        // The bytes of a sheet built only in memory are the reference for each file case.
        const std::vector<std::uint8_t> expected = inMemory.Buffer();

        const std::string begun = folder.file("sheet.xls");
        const std::string target = c.target ? c.target->file("copy.xls") : begun;
        {
            TNativeExcel w;
            w.SetFileName(begun);
            w.BeginWorksheet();
            fillSheet(w, 1, c.rows);
            w.Close();
            EXPECT_EQ(w.Buffer(), expected) << c.what;
            // Nothing at the begun name may hold data before SaveToFile, even for sheets many
            // times the staging area.
            EXPECT_EQ(fileBytes(begun).size(), 0u) << c.what << ": the file appears only when saved";
            // Renaming the target before the save covers saving into another folder or file
            // system, not only the starting name.
            w.SetFileName(target);
            ASSERT_TRUE(w.SaveToFile()) << c.what;
            EXPECT_EQ(w.Buffer(), expected) << c.what << ": after the save";
        }
        EXPECT_EQ(fileBytes(target), expected) << c.what;
        struct stat st { };
        ASSERT_EQ(::stat(target.c_str(), &st), 0) << c.what;
        EXPECT_EQ(st.st_mode & 07777, 0600u) << c.what;
        const Folder& targetFolder = c.target ? *c.target : folder;
        // Only the saved file may remain in its folder; a temporary file would show up here.
        EXPECT_EQ(targetFolder.names(), std::vector<std::string> { c.target ? "copy.xls" : "sheet.xls" })
            << c.what << ": no temporary file may be left behind";
        ::unlink(target.c_str());
        // After the target is removed the starting folder must be empty, so no partial file stayed
        // at the begun name.
        EXPECT_TRUE(folder.names().empty()) << c.what;
    }
}

TEST(NativeExcel, SavingAnOpenSheetKeepsItGrowingAndAnAbandonedOneLeavesNothing)
{
    Folder folder;
    ASSERT_TRUE(folder.valid());
    TNativeExcel reference;
    fillSheet(reference, 1, 5000);
    // The buffer after 5000 rows, before Close, so it has no EOF.
    const std::vector<std::uint8_t> firstPart = reference.Buffer();
    fillSheet(reference, 5001, 5000);
    reference.Close();

    const std::string path = folder.file("open.xls");
    {
        TNativeExcel w;
        w.SetFileName(path);
        w.BeginWorksheet();
        fillSheet(w, 1, 5000);
        // A save in mid-sheet must write exactly the bytes so far and leave the sheet open for
        // more rows.
        ASSERT_TRUE(w.SaveToFile());
        EXPECT_EQ(fileBytes(path), firstPart);
        fillSheet(w, 5001, 5000);
        w.Close();
        ASSERT_TRUE(w.SaveToFile());
        EXPECT_EQ(fileBytes(path), reference.Buffer());
    }
    EXPECT_EQ(folder.names(), std::vector<std::string> { "open.xls" });
    ::unlink(path.c_str());
    {
        XlsWorkbook abandoned(folder.file("abandoned.xls"));
        abandoned.AddStringCell(1, 1, "", "", "never saved");
    }
    // A workbook destroyed without a save must leave nothing in its folder.
    EXPECT_TRUE(folder.names().empty()) << "a workbook dropped without a save leaves no file";
}

// Fonts and options match on the whole text. "A,8" and "A,8," are different fonts: "A,8" is font 3
// (0xC0) after "A,8,Bold," took font 2. A repeated option text gives the same format byte again,
// and null texts give font 0 and format 0.
TEST(Workbook, OptionsAndFontTextsThatStartAlikeAreToldApart)
{
    XlsWorkbook book("/tmp/unused");
    const struct {
        const char* options;
        const char* font;
        std::uint8_t fontBits, format;
    } cells[] = {
        { "BorderLeft,Shaded", "A,8,", 0x40, 0x88 },
        { "BorderLeft", "A,8,Bold,", 0x80, 0x08 },
        { "BorderLeft,Shaded", "A,8,", 0x40, 0x88 },
        { "", "A,8", 0xC0, 0x00 },
        { nullptr, nullptr, 0x00, 0x00 },
        { "BorderLeft", "A,8,", 0x40, 0x08 },
    };
    int column = 1;
    for (const auto& c : cells) {
        // The column number is used as the cell value, so each record identifies itself.
        book.AddIntegerCell(1, column, c.options, c.font, column);
        const auto last = splitRecords(book.Writer().Buffer()).back();
        EXPECT_EQ(last, integerRecord(0, column - 1, 0x40, c.fontBits, c.format, unsigned(column)))
            << (c.options ? c.options : "(null)") << " / " << (c.font ? c.font : "(null)");
        ++column;
    }
}
