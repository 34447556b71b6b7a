#include "base/Cp1252.h"

#include <array>
#include <bit>
#include <cstring>

namespace contivo::cp1252 {
namespace {

// Code points of the bytes 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC,
    0x0081,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0x008D,
    0x017D,
    0x008F,
    0x0090,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0x009D,
    0x017E,
    0x0178,
};

int byteFor(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c)
            return 0x80 + i;
    return -1;
}

char16_t codePointOf(unsigned char b)
{
    return (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : char16_t(b);
}

// The end of the run of whole eight-byte words from i in which no byte has the top bit: bank
// files are nearly all ASCII, which both conversions copy a word at a time.
qsizetype asciiWordsEnd(const unsigned char* bytes, qsizetype i, qsizetype size)
{
    while (size - i >= 8) {
        quint64 word;
        std::memcpy(&word, bytes + i, 8);
        if (word & 0x8080808080808080ULL)
            break;
        i += 8;
    }
    return i;
}

}

QChar* decodeInto(const char* data, qsizetype size, QChar* out)
{
    const auto* const bytes = reinterpret_cast<const unsigned char*>(data);
    qsizetype i = 0;
    while (i < size) {
        for (const qsizetype end = asciiWordsEnd(bytes, i, size); i < end; ++i)
            out[i] = QChar(char16_t(bytes[i]));
        if (i == size)
            break;
        out[i] = QChar(codePointOf(bytes[i]));
        ++i;
    }
    return out + size;
}

char* toUtf8Into(const char* data, qsizetype size, char* out)
{
    const auto* const bytes = reinterpret_cast<const unsigned char*>(data);
    qsizetype i = 0;
    while (i < size) {
        const qsizetype end = asciiWordsEnd(bytes, i, size);
        std::memcpy(out, bytes + i, static_cast<size_t>(end - i));
        out += end - i;
        i = end;
        if (i == size)
            break;
        const char16_t c = codePointOf(bytes[i++]);
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *out++ = static_cast<char>(0xC0 | (c >> 6));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *out++ = static_cast<char>(0xE0 | (c >> 12));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

QString decode(const char* data, qsizetype size)
{
    QString out(size, Qt::Uninitialized);
    decodeInto(data, size, out.data());
    return out;
}

namespace {

// The low bytes of four UTF-16 units below 0x100 held in a word, in order.
quint32 lowBytes(quint64 units)
{
    const quint64 pairs = (units | (units >> 8)) & 0x0000FFFF0000FFFFULL;
    return static_cast<quint32>(pairs | (pairs >> 16));
}

}

char* encodeInto(QStringView text, char* out)
{
    const char16_t* const s = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Eight ASCII characters at a time, the common case, written with one store: the bytes often
    // go to memory not yet in the cache, where every store counts.
    for (; std::endian::native == std::endian::little && n - i >= 8; i += 8) {
        quint64 units[2];
        std::memcpy(units, s + i, 16);
        if ((units[0] | units[1]) & 0xFF80FF80FF80FF80ULL)
            break;
        const quint64 bytes = lowBytes(units[0]) | static_cast<quint64>(lowBytes(units[1])) << 32;
        std::memcpy(out + i, &bytes, 8);
    }
    for (; i < n; ++i) {
        const char16_t c = s[i];
        if (c < 0x80) {
            out[i] = static_cast<char>(c);
        } else {
            const int b = byteFor(c);
            out[i] = static_cast<char>(b < 0 ? '?' : b);
        }
    }
    return out + n;
}

QByteArray encode(QStringView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    encodeInto(text, out.data());
    return out;
}

bool canEncode(QStringView text)
{
    const char16_t* const s = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Four ASCII characters at a time, the common case.
    for (; n - i >= 4; i += 4) {
        quint64 word;
        std::memcpy(&word, s + i, 8);
        if (word & 0xFF80FF80FF80FF80ULL)
            break;
    }
    for (; i < n; ++i)
        if (s[i] >= 0x80 && byteFor(s[i]) < 0)
            return false;
    return true;
}

}
