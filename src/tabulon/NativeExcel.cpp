/*
 * Builds an old binary spreadsheet file record by record and saves it. Each record is a
 * little-endian 16-bit number and 16-bit length followed by its data. TNativeExcel writes BOF and
 * DIMENSIONS when a worksheet begins, then font, cell, column, header, footer, margin and protect
 * records, and EOF on Close. The bytes go into a RecordStream, which streams full chunks to a
 * temporary file beside the target when it could create one, and otherwise keeps them in memory
 * chunks. Every save goes through a temporary file and a rename, so the target holds either the
 * old file or the whole new one.
 */
#include "tabulon/NativeExcel.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabulon {

namespace {

enum : std::uint16_t {
    kBof5 = 0x0809,
    kBof2 = 0x0009,
    kBof3 = 0x0209,
    kBof4 = 0x0409,
    kDimensions = 0x0200,
    kDimensions2 = 0x0000,
    kFont = 0x0031,
    kInteger = 0x0002,
    kNumber = 0x0003,
    kLabel = 0x0004,
    kColWidth = 0x0024,
    kHeader = 0x0014,
    kFooter = 0x0015,
    kLeftMargin = 0x0026,
    kRightMargin = 0x0027,
    kTopMargin = 0x0028,
    kBottomMargin = 0x0029,
    kProtect = 0x0012,
    kEof = 0x000A,
};

// Only these six alignments have a code, and any other value falls back to 0, as general does.
std::uint8_t alignmentBits(TExcelAlignment a)
{
    switch (a) {
    case TExcelAlignment::eaGeneral:
        return 0;
    case TExcelAlignment::eaLeft:
        return 1;
    case TExcelAlignment::eaCenter:
        return 2;
    case TExcelAlignment::eaRight:
        return 3;
    case TExcelAlignment::eaFill:
        return 4;
    case TExcelAlignment::eaMultiPlan:
        return 7;
    }
    return 0;
}

std::uint8_t* store16(std::uint8_t* p, std::uint16_t v)
{
    // The low byte comes first, so 0x0809 is stored as 09 08.
    p[0] = std::uint8_t(v & 0xFF);
    p[1] = std::uint8_t(v >> 8);
    return p + 2;
}

std::uint8_t* storeDouble(std::uint8_t* p, double v)
{
    std::uint64_t bits;
    // The double's bit pattern is stored low byte first, whatever the host's byte order.
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i)
        p[i] = std::uint8_t(bits >> (8 * i));
    return p + 8;
}

std::uint8_t* storeText(std::uint8_t* p, std::string_view text)
{
    *p++ = std::uint8_t(text.size());
    if (!text.empty())
        std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

std::string_view cut(std::string_view text)
{
    return text.substr(0, std::min(text.size(), TNativeExcel::kMaxText));
}

std::atomic<unsigned> g_temporaryCounter { 0 };

// Creates an owner-only temporary file beside path; its descriptor, or -1 with errno set.
int createTemporary(const std::string& path, std::string& temp)
{
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // The name joins the process id with a counter shared by all threads, so writers beside
        // the same target pick different names. A name that already exists (EEXIST) is retried, up
        // to 100 times.
        temp = path + ".~tmp" + std::to_string(::getpid()) + "-" + std::to_string(g_temporaryCounter++);
        // Owner-only from the start: a cash book's figures are private wherever they are saved.
        fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // Any other error, such as a missing folder, ends the attempts at once, with errno left
        // from open.
        if (fd < 0 && errno != EEXIST)
            return -1;
    }
    if (fd < 0)
        return -1;
    // The umask can only narrow the mode above; a replaced file with wider permissions is not
    // copied either.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        const int saved = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        errno = saved;
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        // write may store fewer bytes than asked, so the loop carries on from where it stopped and
        // restarts after a signal.
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

// Reads size bytes from the start of the file into out.
bool readAll(int fd, std::uint8_t* out, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        // pread reads at an explicit offset, so the descriptor's own position, left at the end by
        // earlier writes, does not matter.
        const ssize_t n = ::pread(fd, out + done, size - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // An early end of file becomes EIO, so the caller still has an errno to report.
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

// A file is only written under a name, and a folder is never replaced by one.
bool acceptableTarget(const std::string& path)
{
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    struct stat existing { };
    // A path that does not exist passes, since a failed stat leaves nothing to refuse.
    if (::stat(path.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        errno = EISDIR;
        return false;
    }
    return true;
}

}

RecordStream::~RecordStream()
{
    dropTemporary();
}

void RecordStream::dropTemporary()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    ::unlink(m_temp.c_str());
    m_fd = -1;
    m_temp.clear();
}

void RecordStream::reset(const std::string& target)
{
    // The previous temporary file is removed and every count cleared, while the allocated chunks
    // are kept and reused from the first.
    dropTemporary();
    m_saved.clear();
    m_writeError = 0;
    m_used.clear();
    m_current = 0;
    m_done = 0;
    m_begin = m_pos = m_end = nullptr;
    if (!target.empty()) {
        std::string temp;
        const int fd = createTemporary(target, temp);
        // No temporary file there (a missing folder, no rights): the sheet is kept in memory and
        // the save reports what stops it.
        if (fd >= 0) {
            m_fd = fd;
            m_temp = std::move(temp);
        }
    }
    // With no chunks yet, m_begin stays null, so makeRoom allocates chunk 0 without recording a
    // used length.
    if (!m_chunks.empty()) {
        m_begin = m_pos = m_chunks.front().get();
        m_end = m_begin + kChunkSize;
    }
}

void RecordStream::makeRoom(std::size_t)
{
    // A file-backed stream uses one chunk as a staging area that is written out and refilled. In
    // memory, the filled length is recorded and the next chunk is taken, allocated only when no
    // chunk is left over from before a reset.
    if (m_begin) {
        if (m_fd >= 0) {
            flushStage();
            return;
        }
        m_used.push_back(std::size_t(m_pos - m_begin));
        m_done += m_used.back();
        ++m_current;
    }
    if (m_current == m_chunks.size())
        m_chunks.emplace_back(new std::uint8_t[kChunkSize]);
    m_begin = m_pos = m_chunks[m_current].get();
    m_end = m_begin + kChunkSize;
}

void RecordStream::flushStage()
{
    const std::size_t length = std::size_t(m_pos - m_begin);
    // The error of a failed write is kept for the save to report.
    if (length > 0 && m_writeError == 0 && !writeAll(m_fd, m_begin, length))
        m_writeError = errno ? errno : EIO;
    m_done += length;
    m_pos = m_begin;
}

std::vector<std::pair<const std::uint8_t*, std::size_t>> RecordStream::memoryPieces() const
{
    std::vector<std::pair<const std::uint8_t*, std::size_t>> out;
    // Chunks with a used length of 0 are left out, and the last piece is the chunk being filled.
    for (std::size_t i = 0; i < m_used.size(); ++i)
        if (m_used[i])
            out.emplace_back(m_chunks[i].get(), m_used[i]);
    if (m_pos != m_begin)
        out.emplace_back(m_begin, std::size_t(m_pos - m_begin));
    return out;
}

bool RecordStream::contents(std::vector<std::uint8_t>& out) const
{
    out.clear();
    // A stream that never had a file is joined straight from memory; otherwise the first m_done
    // bytes come from a file.
    if (m_fd < 0 && m_saved.empty()) {
        out.reserve(size());
        for (const auto& [data, length] : memoryPieces())
            out.insert(out.end(), data, data + length);
        return true;
    }
    if (m_writeError) {
        errno = m_writeError;
        return false;
    }
    // The bytes before the staging area are in the temporary file, or after a save in the saved one.
    out.resize(size());
    int fd = m_fd;
    // After a final save the temporary file is gone, so the saved file is opened and read instead.
    if (fd < 0)
        fd = ::open(m_saved.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool read = readAll(fd, out.data(), m_done);
    if (fd != m_fd) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
    }
    if (!read)
        return false;
    // The bytes still in the current chunk follow those read from the file.
    std::copy(m_begin, m_pos, out.begin() + std::ptrdiff_t(m_done));
    return true;
}

std::vector<std::uint8_t> RecordStream::toVector() const
{
    std::vector<std::uint8_t> out;
    // Any failure gives an empty vector; contents keeps errno for callers that need it.
    if (!contents(out))
        out.clear();
    return out;
}

bool RecordStream::save(const std::string& path, bool final)
{
    if (!acceptableTarget(path))
        return false;
    // Nothing was ever on disk, so the memory pieces are written straight to the target.
    if (m_fd < 0 && m_saved.empty())
        return WriteFileAtomically(path, memoryPieces());
    // Flushing first puts every byte so far into the temporary file, before either path below.
    if (m_fd >= 0)
        flushStage();
    // A sheet that may still grow keeps its temporary file, and a sheet saved before is in the
    // saved file: both are copied.
    const auto copy = [&] {
        std::vector<std::uint8_t> bytes;
        return contents(bytes) && WriteFileAtomically(path, { { bytes.data(), bytes.size() } });
    };
    // A non-final save, or one after an earlier final save, copies the bytes and leaves the stream
    // writable. Only a final save of a file-backed stream moves the temporary file into place.
    if (m_fd < 0 || !final)
        return copy();
    if (m_writeError) {
        errno = m_writeError;
        return false;
    }
    // The data reaches the disk before the rename makes it visible under the target name.
    if (::fdatasync(m_fd) != 0)
        return false;
    if (::rename(m_temp.c_str(), path.c_str()) != 0) {
        // The target on another file system: the bytes are copied there instead.
        if (errno != EXDEV || !copy())
            return false;
        dropTemporary();
    } else {
        ::close(m_fd);
        m_fd = -1;
        m_temp.clear();
    }
    // Later contents and saves read from this file, since the temporary file no longer exists.
    m_saved = path;
    return true;
}

TNativeExcel::TNativeExcel()
{
    BeginWorksheet();
}

std::string TNativeExcel::ForceXlsExtension(std::string_view name)
{
    const std::size_t slash = name.find_last_of('/');
    const std::size_t dot = name.find_last_of('.');
    // "out/report.txt" becomes "out/report.XLS", and "a.v1/report" has its only dot before the
    // slash, so it becomes "a.v1/report.XLS".
    const bool hasExtension
        = dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
    std::string_view stem = hasExtension ? name.substr(0, dot) : name;
    if (hasExtension) {
        const std::string_view ext = name.substr(dot);
        // OR-ing 0x20 lowers an ASCII capital, so "Report.Xls" is kept as it is.
        if (ext.size() == 4 && (ext[1] | 0x20) == 'x' && (ext[2] | 0x20) == 'l' && (ext[3] | 0x20) == 's')
            return std::string(name);
    }
    std::string result(stem);
    result += ".XLS";
    return result;
}

void TNativeExcel::SetFileName(std::string_view name)
{
    if (name != m_fileName)
        m_fileName = ForceXlsExtension(name);
}

void TNativeExcel::SetRow(int row)
{
    // A row outside 1..kMaxRow is ignored and the cursor keeps its place; SetColumn does the same
    // for columns.
    if (row >= 1 && row <= kMaxRow)
        m_row = row;
}

void TNativeExcel::SetColumn(int column)
{
    if (column >= 1 && column <= kMaxColumn)
        m_column = column;
}

void TNativeExcel::SetActiveFont(int font)
{
    if (font >= 0 && font <= m_fontCount)
        m_activeFont = font;
}

void TNativeExcel::BeginWorksheet()
{
    // Restarting the stream discards every record so far and recreates the temporary file beside
    // the current file name. m_open is set before any record is written.
    m_buffer.reset(m_fileName);
    m_fontCount = 0;
    m_open = true;
    const bool biff2 = BIFF == TBIFFVersion::bvBIFF2;
    // This table is indexed by int(BIFF), so its order has to follow TBIFFVersion's values.
    static constexpr std::uint16_t bofNumbers[] = { kBof2, kBof3, kBof4, kBof5 };
    // BIFF2 records carry one 16-bit field fewer: a BOF of 4+4 bytes against 4+6, and a DIMENSIONS
    // of 4+8 against 4+10.
    std::uint8_t* p = m_buffer.append(biff2 ? 8 : 10);
    p = store16(p, bofNumbers[int(BIFF)]);
    p = store16(p, biff2 ? 4 : 6);
    p = store16(p, 0x0200);
    p = store16(p, 0x0010);
    if (!biff2)
        store16(p, 0);
    p = m_buffer.append(biff2 ? 12 : 14);
    p = store16(p, biff2 ? kDimensions2 : kDimensions);
    p = store16(p, biff2 ? 8 : 10);
    p = store16(p, 0);
    p = store16(p, 0xFFFF);
    p = store16(p, 0);
    p = store16(p, 0x0100);
    if (!biff2)
        store16(p, 0);
}

std::uint8_t* TNativeExcel::beginRecord(std::uint16_t number, std::uint16_t length)
{
    // A record written after EOF starts a fresh worksheet rather than trailing the closed one.
    if (!m_open)
        BeginWorksheet();
    std::uint8_t* p = m_buffer.append(4 + std::size_t(length));
    p = store16(p, number);
    return store16(p, length);
}

bool TNativeExcel::AddFont(const FontDesc& font)
{
    if (m_open && m_fontCount >= kMaxFonts)
        return false;
    const std::string_view name = cut(font.name);
    // The 5 covers the two 16-bit fields and the name's length byte; the size is stored times 20,
    // so a size of 10 gives 200.
    std::uint8_t* p = beginRecord(kFont, std::uint16_t(5 + name.size()));
    p = store16(p, std::uint16_t(font.size * 20));
    p = store16(p,
        std::uint16_t((font.bold ? 0x1 : 0) | (font.italic ? 0x2 : 0) | (font.underline ? 0x4 : 0)
            | (font.strikeOut ? 0x8 : 0)));
    storeText(p, name);
    ++m_fontCount;
    return true;
}

std::uint8_t* TNativeExcel::beginCell(std::uint16_t number, std::uint16_t length, int row, int column)
{
    // A row or column outside the sheet keeps the cursor's position, so passing 0 writes where the
    // previous cell's move left the cursor.
    SetRow(row);
    SetColumn(column);
    std::uint8_t* p = beginRecord(number, length);
    // Stored zero-based: row 1, column 1 is written as 0, 0.
    p = store16(p, std::uint16_t(m_row - 1));
    p = store16(p, std::uint16_t(m_column - 1));
    *p++ = std::uint8_t((Locked ? 0x40 : 0) | (Hidden ? 0x80 : 0));
    *p++ = std::uint8_t((m_activeFont & 0x3) << 6);
    std::uint8_t format = alignmentBits(Alignment);
    if (Borders & ebLeft)
        format |= 0x08;
    if (Borders & ebRight)
        format |= 0x10;
    if (Borders & ebTop)
        format |= 0x20;
    if (Borders & ebBottom)
        format |= 0x40;
    if (Shading)
        format |= 0x80;
    *p++ = format;
    return p;
}

void TNativeExcel::moveAfterCell()
{
    // Moving right past the last column continues on the next row, while the other directions stop
    // at the sheet's edge.
    switch (MoveAfterEnter) {
    case TMoveAfterEnter::maNone:
        break;
    case TMoveAfterEnter::maRight:
        if (m_column < kMaxColumn)
            ++m_column;
        else if (m_row < kMaxRow) {
            m_column = 1;
            ++m_row;
        }
        break;
    case TMoveAfterEnter::maLeft:
        if (m_column > 1)
            --m_column;
        break;
    case TMoveAfterEnter::maDown:
        if (m_row < kMaxRow)
            ++m_row;
        break;
    case TMoveAfterEnter::maUp:
        if (m_row > 1)
            --m_row;
        break;
    }
}

void TNativeExcel::WriteInteger(int row, int column, std::uint16_t value)
{
    // 9 = 2 row + 2 column + 3 attribute bytes + 2 for the value; a number's 8-byte double makes
    // 15.
    store16(beginCell(kInteger, 9, row, column), value);
    moveAfterCell();
}

void TNativeExcel::WriteNumber(int row, int column, double value)
{
    storeDouble(beginCell(kNumber, 15, row, column), value);
    moveAfterCell();
}

void TNativeExcel::WriteLabel(int row, int column, std::string_view text)
{
    text = cut(text);
    storeText(beginCell(kLabel, std::uint16_t(8 + text.size()), row, column), text);
    moveAfterCell();
}

void TNativeExcel::SetColumnsWidth(int firstColumn, int lastColumn, int width)
{
    // Columns are stored zero-based, one byte each, and the width times 256, which fits 16 bits
    // only up to 255, the limit _SetColumnsWidth checks: 12 becomes 3072.
    std::uint8_t* p = beginRecord(kColWidth, 4);
    *p++ = std::uint8_t(firstColumn - 1);
    *p++ = std::uint8_t(lastColumn - 1);
    store16(p, std::uint16_t(width * 256));
}

void TNativeExcel::writeText(std::uint16_t number, std::string_view text)
{
    text = cut(text);
    storeText(beginRecord(number, std::uint16_t(1 + text.size())), text);
}

void TNativeExcel::WriteHeader(std::string_view text)
{
    writeText(kHeader, text);
}

void TNativeExcel::WriteFooter(std::string_view text)
{
    writeText(kFooter, text);
}

void TNativeExcel::WriteMargin(TMargin margin, double inches)
{
    // This table is indexed by int(margin), so its order has to follow TMargin's values.
    static constexpr std::uint16_t numbers[] = { kLeftMargin, kRightMargin, kTopMargin, kBottomMargin };
    storeDouble(beginRecord(numbers[int(margin)], 8), inches);
}

void TNativeExcel::WriteProtect(bool on)
{
    store16(beginRecord(kProtect, 2), on ? 1 : 0);
}

void TNativeExcel::Close()
{
    // EOF has no data. Once it is written, a save renames the temporary file into place, and the
    // next record begins a new worksheet.
    beginRecord(kEof, 0);
    m_open = false;
}

bool TNativeExcel::SaveToFile()
{
    // Only a closed worksheet is saved as final; an open one is copied and stays writable.
    return m_buffer.save(m_fileName, !m_open);
}

bool WriteFileAtomically(
    const std::string& path, const std::vector<std::pair<const std::uint8_t*, std::size_t>>& pieces)
{
    if (!acceptableTarget(path))
        return false;
    std::string temp;
    const int fd = createTemporary(path, temp);
    if (fd < 0)
        return false;
    // On failure the temporary file is closed and removed, and the first errno is restored for the
    // caller.
    auto fail = [&]() {
        const int saved = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        errno = saved;
        return false;
    };
    for (const auto& [data, size] : pieces)
        if (!writeAll(fd, data, size))
            return fail();
    if (::fdatasync(fd) != 0)
        return fail();
    // close is checked on its own because it can report a write error late; the descriptor is gone
    // afterwards either way, so only unlink remains.
    if (::close(fd) != 0) {
        const int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        return false;
    }
    // rename replaces the target in one step, so readers see the old file or the new one, never
    // part of either.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        return false;
    }
    return true;
}

}
