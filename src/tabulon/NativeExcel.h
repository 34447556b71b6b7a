#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tabulon {

enum class TExcelAlignment { eaGeneral, eaLeft, eaRight, eaCenter, eaFill, eaMultiPlan };

/// Border bits of the `Borders` set.
enum TExcelBorders : std::uint8_t { ebTop = 1, ebBottom = 2, ebLeft = 4, ebRight = 8 };

enum class TMoveAfterEnter { maNone, maUp, maDown, maLeft, maRight };

enum class TBIFFVersion { bvBIFF2, bvBIFF3, bvBIFF4, bvBIFF5 };

enum class TMargin { Left, Right, Top, Bottom };

/// A font as the FONT record stores it.
struct FontDesc {
    std::string name;
    int size = 8;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};

/// Where a worksheet's records go as they are written. With a target file name the records go
/// straight into a temporary file beside the target, through a small staging area that is handed
/// to the kernel whenever it fills and then reused (it stays in the processor's cache, and the
/// sheet is never held whole in memory), and the save renames that file over the target. Without a
/// target, or when no temporary file can be created beside it, the records stay in memory chunks
/// that never move once written, so a large sheet costs no re-copying as it grows.
class RecordStream {
public:
    static constexpr std::size_t kChunkSize = 256 * 1024;

    RecordStream() = default;
    RecordStream(const RecordStream&) = delete;
    RecordStream& operator=(const RecordStream&) = delete;
    ~RecordStream();

    /// Empties the stream (removing an unsaved temporary file) and starts a new one: beside
    /// target when it is not empty and a temporary file can be created there, else in memory.
    void reset(const std::string& target);

    /// Room for n more bytes (n at most kChunkSize), contiguous, uninitialised.
    std::uint8_t* append(std::size_t n)
    {
        if (std::size_t(m_end - m_pos) < n)
            makeRoom(n);
        std::uint8_t* p = m_pos;
        m_pos += n;
        return p;
    }

    std::size_t size() const { return m_done + std::size_t(m_pos - m_begin); }
    /// True while the records go into a temporary file.
    bool streaming() const { return m_fd >= 0; }
    /// The bytes written so far, in order.
    std::vector<std::uint8_t> toVector() const;

    /// Writes the bytes to path atomically (owner-only, synced, renamed into place). A streamed
    /// sheet that may not grow any more (final) is renamed from its temporary file without being
    /// copied; the stream then keeps the saved file as its content, and a new sheet starts with
    /// reset (TNativeExcel begins a new worksheet after EOF). Returns false with errno set,
    /// leaving an existing file at path untouched.
    bool save(const std::string& path, bool final);

private:
    void makeRoom(std::size_t n);
    /// Hands the staging area to the temporary file.
    void flushStage();
    void dropTemporary();
    /// All bytes written so far; false with errno set when the file part cannot be read.
    bool contents(std::vector<std::uint8_t>& out) const;
    std::vector<std::pair<const std::uint8_t*, std::size_t>> memoryPieces() const;

    // The chunk being filled: [m_begin, m_pos) written, [m_pos, m_end) free.
    std::uint8_t* m_begin = nullptr;
    std::uint8_t* m_pos = nullptr;
    std::uint8_t* m_end = nullptr;
    // Bytes before the current chunk: in full memory chunks, or in the temporary file.
    std::size_t m_done = 0;
    // Memory chunks (in memory mode all of them, the last one being filled; streaming, the one
    // staging area) and the bytes used in each chunk before the current one.
    std::vector<std::unique_ptr<std::uint8_t[]>> m_chunks;
    std::vector<std::size_t> m_used;
    std::size_t m_current = 0;
    int m_fd = -1;
    int m_writeError = 0;
    std::string m_temp;
    // After a final save: the file that holds the stream's bytes.
    std::string m_saved;
};

/// Builds one BIFF2 worksheet stream record by record, straight into a temporary file beside its
/// file name when it has one (see RecordStream), and saves it. Rows and columns are 1-based here
/// and 0-based in the records.
class TNativeExcel {
public:
    static constexpr int kMaxRow = 65535;
    static constexpr int kMaxColumn = 256;
    static constexpr int kMaxFonts = 4;
    static constexpr std::size_t kMaxText = 255;

    TNativeExcel();

    // Cell format applied to the next cell records.
    TExcelAlignment Alignment = TExcelAlignment::eaGeneral;
    std::uint8_t Borders = 0;
    bool Shading = false;
    bool Locked = true;
    bool Hidden = false;
    TMoveAfterEnter MoveAfterEnter = TMoveAfterEnter::maRight;
    TBIFFVersion BIFF = TBIFFVersion::bvBIFF5;

    const std::string& FileName() const { return m_fileName; }
    /// Stores the name with its extension forced to ".XLS" unless it already is ".xls" in any case.
    void SetFileName(std::string_view name);

    int Row() const { return m_row; }
    int Column() const { return m_column; }
    /// Out-of-range values (0, negative or above the sheet limits) leave the position unchanged.
    void SetRow(int row);
    void SetColumn(int column);

    int ActiveFont() const { return m_activeFont; }
    /// Accepted only for a number not above the count of fonts written.
    void SetActiveFont(int font);
    int FontCount() const { return m_fontCount; }

    /// Clears the stream and the font count and writes BOF and DIMENSIONS. The stream goes to a
    /// temporary file beside FileName when it is set.
    void BeginWorksheet();
    /// Writes a FONT record; returns false (writing nothing) once kMaxFonts fonts are written.
    bool AddFont(const FontDesc& font);

    void WriteInteger(int row, int column, std::uint16_t value);
    void WriteNumber(int row, int column, double value);
    void WriteLabel(int row, int column, std::string_view text);
    void SetColumnsWidth(int firstColumn, int lastColumn, int width);
    void WriteHeader(std::string_view text);
    void WriteFooter(std::string_view text);
    void WriteMargin(TMargin margin, double inches);
    void WriteProtect(bool on);
    /// Ends the worksheet with EOF; the next record written begins a new worksheet.
    void Close();
    bool IsOpen() const { return m_open; }

    /// Writes the stream to FileName atomically. Returns false with errno set when the file cannot
    /// be written; the existing file is then left as it was. A closed worksheet is moved into
    /// place without a copy.
    bool SaveToFile();

    /// A copy of the records written, for inspection.
    std::vector<std::uint8_t> Buffer() const { return m_buffer.toVector(); }

    /// The extension rule of SetFileName, on its own.
    static std::string ForceXlsExtension(std::string_view name);

private:
    /// Appends a record header and room for its data; returns where the data goes.
    std::uint8_t* beginRecord(std::uint16_t number, std::uint16_t length);
    std::uint8_t* beginCell(std::uint16_t number, std::uint16_t length, int row, int column);
    void moveAfterCell();
    void writeText(std::uint16_t number, std::string_view text);

    RecordStream m_buffer;
    std::string m_fileName;
    int m_row = 1;
    int m_column = 1;
    int m_activeFont = 0;
    int m_fontCount = 0;
    bool m_open = false;
};

/// Writes the pieces, in order, to path through a temporary file in the same folder and a rename.
/// The file is owner-only (0600), new or replaced. Returns false with errno set on failure,
/// leaving any existing file untouched.
bool WriteFileAtomically(
    const std::string& path, const std::vector<std::pair<const std::uint8_t*, std::size_t>>& pieces);

}
