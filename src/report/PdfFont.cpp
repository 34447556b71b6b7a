/*
 * Reads a TrueType font's tables through QRawFont, records which glyphs a document draws and what
 * text each stands for, and writes the font into a PDF as a Type 0 font over a CIDFontType2 with a
 * descriptor, a subset font file and a ToUnicode CMap. load copies the tables and derives the
 * glyph count, loca format, units per em and per-glyph widths in thousandths. use then marks
 * glyphs while pages are drawn. writeObjects must come after every use call, since the subset tag,
 * widths array, font file and CMap are all built from m_used and m_unicode when it runs. The small
 * big-endian readers return zero outside a table, so a short or damaged table yields zeros instead
 * of out-of-range reads.
 */
#include "report/PdfFont.h"

#include "report/PdfObjectFile.h"

#include <QCryptographicHash>

#include <zlib.h>

#include <algorithm>
#include <cmath>

namespace contivo::report {

namespace {

quint16 u16(const QByteArray& t, qsizetype at)
{
    // Any read that starts before the table or runs past its end gives 0, so callers can probe
    // fields of a short table without checking its size first.
    if (at < 0 || at + 2 > t.size())
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(t.constData()) + at;
    return quint16((p[0] << 8) | p[1]);
}

qint16 s16(const QByteArray& t, qsizetype at)
{
    return qint16(u16(t, at));
}

quint32 u32(const QByteArray& t, qsizetype at)
{
    return (quint32(u16(t, at)) << 16) | u16(t, at + 2);
}

void put16(QByteArray& t, qsizetype at, quint16 v)
{
    // Unlike u16 there is no bounds check, so the caller must ensure at + 1 < t.size().
    t[at] = char(v >> 8);
    t[at + 1] = char(v & 0xff);
}

void put32(QByteArray& t, qsizetype at, quint32 v)
{
    put16(t, at, quint16(v >> 16));
    put16(t, at + 2, quint16(v & 0xffff));
}

void append16(QByteArray& t, quint16 v)
{
    t.append(char(v >> 8)).append(char(v & 0xff));
}

void append32(QByteArray& t, quint32 v)
{
    append16(t, quint16(v >> 16));
    append16(t, quint16(v & 0xffff));
}

quint32 checksum(const QByteArray& t)
{
    // The TrueType checksum: the data read as big-endian 32-bit words, with a final partial word
    // padded with zero bytes, summed with quint32 wrap-around. For example, bytes 00 00 00 01 02
    // give 1 + 0x02000000.
    quint32 sum = 0;
    for (qsizetype i = 0; i < t.size(); i += 4) {
        quint32 word = 0;
        for (int k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < t.size() ? quint8(t[i + k]) : 0u);
        sum += word;
    }
    return sum;
}

/// The PostScript name (name record 6) of the font, or an empty string.
QString postScriptName(const QByteArray& name)
{
    // The name table holds a record count at offset 2 and the start of string storage at 4,
    // followed by 12-byte records from offset 6 (platform, encoding, language, name id, length,
    // offset).
    const int count = u16(name, 2);
    const int strings = u16(name, 4);
    for (int i = 0; i < count; ++i) {
        const qsizetype r = 6 + 12 * qsizetype(i);
        const int platform = u16(name, r), encoding = u16(name, r + 2), id = u16(name, r + 6);
        const int length = u16(name, r + 8), offset = u16(name, r + 10);
        // A record whose string would run past the table is skipped, not truncated.
        if (id != 6 || strings + offset + length > name.size())
            continue;
        const QByteArray bytes = name.mid(strings + offset, length);
        // Windows records (platform 3, encoding 1 or 0) hold UTF-16BE and are decoded two bytes at
        // a time, dropping an odd trailing byte; Macintosh Roman (1, 0) is read as Latin-1. Other
        // id-6 records are passed over, so the first readable one wins.
        if (platform == 3 && (encoding == 1 || encoding == 0)) {
            QString s;
            for (qsizetype k = 0; k + 1 < bytes.size(); k += 2)
                s += QChar(u16(bytes, k));
            return s;
        }
        if (platform == 1 && encoding == 0)
            return QString::fromLatin1(bytes);
    }
    return QString();
}

/// A PDF name from a font name: letters, digits and a few marks kept, the rest dropped.
QByteArray pdfName(const QString& text)
{
    QByteArray out;
    for (QChar c : text)
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-')
            || c == QLatin1Char('_'))
            out += char(c.unicode());
    // The fallback keeps the BaseFont name after the subset tag from ever being empty.
    return out.isEmpty() ? QByteArray("Font") : out;
}

}

std::unique_ptr<PdfFont> PdfFont::load(const QRawFont& raw)
{
    if (!raw.isValid())
        return nullptr;
    std::unique_ptr<PdfFont> font(new PdfFont);
    // Absent tables come back empty and are treated as missing later; "cvt " keeps its trailing
    // space because tags are four bytes.
    for (const char* tag :
        { "head", "hhea", "maxp", "loca", "glyf", "hmtx", "cvt ", "fpgm", "prep", "OS/2", "post", "name" })
        font->m_tables[tag] = raw.fontTable(tag);
    const QByteArray head = font->table("head");
    const QByteArray hhea = font->table("hhea");
    const QByteArray maxp = font->table("maxp");
    // The minimum sizes cover the furthest fields read below: head up to indexToLocFormat at 50,
    // hhea numberOfHMetrics at 34 and maxp numGlyphs at 4.
    if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6 || font->table("loca").isEmpty()
        || font->table("glyf").isEmpty() || font->table("hmtx").isEmpty())
        return nullptr;
    // unitsPerEm is clamped to at least 16, so the width scaling never divides by zero.
    font->m_unitsPerEm = std::max<int>(16, u16(head, 18));
    // indexToLocFormat 1 means 32-bit loca offsets; any other value means 16-bit offsets stored
    // halved.
    font->m_longLoca = s16(head, 50) == 1;
    font->m_glyphCount = u16(maxp, 4);
    // loca needs one entry per glyph plus an end entry: 100 glyphs with short offsets need 202
    // bytes.
    const qsizetype locaNeeded = qsizetype(font->m_glyphCount + 1) * (font->m_longLoca ? 4 : 2);
    if (font->m_glyphCount == 0 || font->table("loca").size() < locaNeeded)
        return nullptr;
    const QByteArray hmtx = font->table("hmtx");
    // Glyphs past numberOfHMetrics share the last full advance, which is why the index below is
    // clamped to metrics - 1.
    const int metrics = std::max<int>(1, u16(hhea, 34));
    if (hmtx.size() < 4 * qsizetype(metrics))
        return nullptr;
    font->m_widths.resize(font->m_glyphCount);
    for (quint32 g = 0; g < font->m_glyphCount; ++g) {
        const int advance = u16(hmtx, 4 * qsizetype(std::min<quint32>(g, quint32(metrics - 1))));
        // An advance of 1229 at 2048 units per em gives lround(600.098) = 600.
        font->m_widths[g] = int(std::lround(advance * 1000.0 / font->m_unitsPerEm));
    }
    font->m_used.assign(font->m_glyphCount, false);
    font->m_used[0] = true; // the missing-glyph shape is always kept
    font->m_postScriptName = postScriptName(font->table("name"));
    if (font->m_postScriptName.isEmpty())
        font->m_postScriptName = raw.familyName() + QLatin1Char('-') + raw.styleName();
    return font;
}

QByteArray PdfFont::table(const char* tag) const
{
    const auto it = m_tables.find(QByteArray(tag));
    return it == m_tables.end() ? QByteArray() : it->second;
}

bool PdfFont::boldFace() const
{
    const QByteArray os2 = table("OS/2");
    // usWeightClass sits at OS/2 offset 4. Without OS/2, bit 0 of the head macStyle field at
    // offset 44 decides.
    if (os2.size() >= 6)
        return u16(os2, 4) >= 600;
    return (u16(table("head"), 44) & 0x1) != 0;
}

bool PdfFont::italicFace() const
{
    const QByteArray os2 = table("OS/2");
    // Bit 0 of fsSelection at OS/2 offset 62 marks italic; otherwise bit 1 of head macStyle
    // decides.
    if (os2.size() >= 64 && (u16(os2, 62) & 0x1))
        return true;
    return (u16(table("head"), 44) & 0x2) != 0;
}

int PdfFont::width(quint32 glyph) const
{
    return glyph < m_glyphCount ? m_widths[glyph] : 0;
}

bool PdfFont::use(quint32 glyph, const QString& text)
{
    if (glyph >= m_glyphCount)
        return false;
    m_used[glyph] = true;
    if (text.isEmpty())
        return true;
    // emplace leaves an existing entry untouched, so the first text recorded for a glyph stays.
    // The comparison gives false only when the glyph already maps to different text. An empty text
    // marks the glyph without touching the map.
    return m_unicode.emplace(glyph, text).first->second == text;
}

QByteArray PdfFont::subsetFontFile() const
{
    const QByteArray loca = table("loca");
    const QByteArray glyf = table("glyf");
    // Short loca entries store offset / 2, so they are doubled. Both ends are clamped to glyf's
    // size and from never exceeds to, so a damaged loca yields an empty or shortened range inside
    // the table.
    auto glyphRange = [&](quint32 g, qsizetype& from, qsizetype& to) {
        if (m_longLoca) {
            from = u32(loca, 4 * qsizetype(g));
            to = u32(loca, 4 * qsizetype(g) + 4);
        } else {
            from = 2 * qsizetype(u16(loca, 2 * qsizetype(g)));
            to = 2 * qsizetype(u16(loca, 2 * qsizetype(g) + 2));
        }
        to = std::min(to, glyf.size());
        from = std::min(from, to);
    };

    // A composite glyph is drawn from other glyphs: those are kept too.
    std::vector<bool> keep = m_used;
    // A component is pushed only when it is first marked, so every glyph is examined once and
    // composites that refer to each other still terminate.
    std::vector<quint32> pending;
    for (quint32 g = 0; g < m_glyphCount; ++g)
        if (keep[g])
            pending.push_back(g);
    while (!pending.empty()) {
        const quint32 g = pending.back();
        pending.pop_back();
        qsizetype from = 0, to = 0;
        glyphRange(g, from, to);
        // A glyph under 10 bytes lacks a full header. A negative numberOfContours marks a
        // composite, the only kind that has components to follow.
        if (to - from < 10 || s16(glyf, from) >= 0)
            continue;
        // Components follow the 10-byte glyph header; each starts with flags and a glyph index,
        // then its arguments and an optional transform.
        qsizetype at = from + 10;
        for (;;) {
            if (at + 4 > to)
                break;
            const quint16 flags = u16(glyf, at);
            const quint16 component = u16(glyf, at + 2);
            if (component < m_glyphCount && !keep[component]) {
                keep[component] = true;
                pending.push_back(component);
            }
            // With flags 0x0021 the step is 4 + 4 = 8 bytes, and bit 5 then continues to the next
            // component.
            at += 4 + ((flags & 0x0001) ? 4 : 2); // the offsets: words or bytes
            if (flags & 0x0008) // one scale
                at += 2;
            else if (flags & 0x0040) // x and y scales
                at += 4;
            else if (flags & 0x0080) // a two by two matrix
                at += 8;
            if (!(flags & 0x0020)) // no more components
                break;
        }
    }

    // Every glyph keeps its slot. A glyph not kept gets the same loca entry as the next one,
    // giving it zero length. Kept outlines are padded to 4 bytes, and loca is written with 32-bit
    // offsets, which is why head's format field is set to 1 below.
    QByteArray newGlyf;
    QByteArray newLoca;
    for (quint32 g = 0; g < m_glyphCount; ++g) {
        append32(newLoca, quint32(newGlyf.size()));
        if (!keep[g])
            continue;
        qsizetype from = 0, to = 0;
        glyphRange(g, from, to);
        newGlyf += glyf.mid(from, to - from);
        while (newGlyf.size() % 4)
            newGlyf += '\0';
    }
    append32(newLoca, quint32(newGlyf.size()));

    // The metrics of glyphs not kept are zeroed: the widths the document uses are its own, and
    // zeros compress to almost nothing.
    QByteArray hmtx = table("hmtx");
    const int metrics = std::max<int>(1, u16(table("hhea"), 34));
    for (quint32 g = 0; g < m_glyphCount; ++g) {
        if (keep[g])
            continue;
        // Glyphs below numberOfHMetrics have 4-byte entries (advance and bearing); later glyphs
        // have only a 2-byte bearing. With 3 metrics, glyph 5 starts at 12 + 2 × 2 = 16.
        const qsizetype at
            = g < quint32(metrics) ? 4 * qsizetype(g) : 4 * qsizetype(metrics) + 2 * qsizetype(g - metrics);
        const qsizetype size = g < quint32(metrics) ? 4 : 2;
        if (at + size <= hmtx.size())
            for (qsizetype k = 0; k < size; ++k)
                hmtx[at + k] = '\0';
    }

    QByteArray head = table("head");
    put32(head, 8, 0); // the whole file's checksum adjustment, set below
    put16(head, 50, 1); // long offsets in the new loca

    // The glyph names are not needed: a version 3 post table has none.
    QByteArray post = table("post").left(32);
    // Only the 32-byte header is kept. A post table shorter than that is left out of the subset.
    if (post.size() == 32)
        put32(post, 0, 0x00030000);

    // std::map orders the tables by tag bytes, giving the sorted directory the format requires; an
    // uppercase tag such as OS/2 sorts before lowercase ones.
    std::map<QByteArray, QByteArray> tables { { "head", head }, { "hhea", table("hhea") },
        { "maxp", table("maxp") }, { "loca", newLoca }, { "glyf", newGlyf }, { "hmtx", hmtx } };
    for (const char* optional : { "cvt ", "fpgm", "prep", "OS/2" })
        if (!table(optional).isEmpty())
            tables[optional] = table(optional);
    if (post.size() == 32)
        tables["post"] = post;

    // The table directory (tags in order), then each table on a four-byte boundary.
    const auto count = quint16(tables.size());
    // This finds the largest power of two not above count and its log2. With 9 tables: power 8,
    // log2 3, search range 128, range shift 16.
    quint16 power = 1, log2 = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log2;
    }
    QByteArray file;
    append32(file, 0x00010000);
    append16(file, count);
    append16(file, quint16(power * 16)); // search range
    append16(file, log2); // entry selector
    append16(file, quint16(count * 16 - power * 16)); // range shift
    // Table data starts after the 12-byte header and one 16-byte directory entry per table.
    qsizetype offset = 12 + 16 * qsizetype(count);
    QByteArray body;
    qsizetype headAt = 0;
    for (const auto& [tag, data] : tables) {
        file += tag;
        // The checksum and length cover the unpadded table; only the offsets account for the
        // padding.
        append32(file, checksum(data));
        append32(file, quint32(offset + body.size()));
        append32(file, quint32(data.size()));
        if (tag == "head")
            headAt = offset + body.size();
        body += data;
        while (body.size() % 4)
            body += '\0';
    }
    file += body;
    // The adjustment is the TrueType constant minus the sum of the finished file, computed while
    // the field is still zero, so the whole file then sums to that constant.
    put32(file, headAt + 8, 0xB1B0AFBAu - checksum(file));
    return file;
}

void PdfFont::writeObjects(PdfObjectFile& file, int font) const
{
    // The numbers are reserved first so the Type 0 font and the descendant can refer to objects
    // that are written after them.
    const int descendant = file.reserve();
    const int descriptor = file.reserve();
    const int fontFile = file.reserve();
    const int toUnicode = file.reserve();

    // A subset is named with a tag of six capitals made from the glyphs it holds.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // The tag depends only on the set of used glyphs, so the same subset always gets the same
    // name; each SHA-1 byte taken mod 26 gives one capital letter.
    for (quint32 g = 0; g < m_glyphCount; ++g)
        if (m_used[g])
            hash.addData(PdfHex4(g));
    const QByteArray digest = hash.result();
    QByteArray tag;
    for (int i = 0; i < 6; ++i)
        tag += char('A' + quint8(digest[i]) % 26);
    const QByteArray baseName = tag + '+' + pdfName(m_postScriptName);

    const QByteArray head = table("head"), hhea = table("hhea"), post = table("post"), os2 = table("OS/2");
    auto scaled = [&](int units) { return QByteArray::number(std::lround(units * 1000.0 / m_unitsPerEm)); };
    // italicAngle is a signed 16.16 fixed-point value, so 0xFFF40000 gives -12.0.
    const double italicAngle = post.size() >= 8 ? qint32(u32(post, 4)) / 65536.0 : 0.0;
    const int weight = os2.size() >= 6 ? u16(os2, 4) : 400;
    // sCapHeight at OS/2 offset 88 exists only from table version 2; otherwise the hhea ascender
    // is used.
    const int capHeight = os2.size() >= 90 && u16(os2, 0) >= 2 ? s16(os2, 88) : s16(hhea, 4);
    int flags = 32; // not symbolic
    // Value 64 is the italic flag, set from the post angle alone.
    if (italicAngle != 0)
        flags |= 64;

    file.writeObject(font,
        "<< /Type /Font /Subtype /Type0 /BaseFont /" + baseName + " /Encoding /Identity-H /DescendantFonts ["
            + QByteArray::number(descendant) + " 0 R] /ToUnicode " + QByteArray::number(toUnicode)
            + " 0 R >>");

    // Widths of the used glyphs, consecutive ones grouped: g [w1 w2 ...].
    QByteArray widths = "[";
    // Used glyphs 3, 4 and 7 give "[3 [w3 w4] 7 [w7] ]". /DW 0 gives every glyph not listed a
    // width of zero.
    for (quint32 g = 0; g < m_glyphCount;) {
        if (!m_used[g]) {
            ++g;
            continue;
        }
        widths += QByteArray::number(g) + " [";
        for (bool first = true; g < m_glyphCount && m_used[g]; ++g, first = false) {
            if (!first)
                widths += ' ';
            widths += QByteArray::number(m_widths[g]);
        }
        widths += "] ";
    }
    widths += ']';
    file.writeObject(descendant,
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + baseName
            + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor "
            + QByteArray::number(descriptor) + " 0 R /DW 0 /W " + widths + " /CIDToGIDMap /Identity >>");

    // Metrics are rescaled to thousandths like the widths. StemV is estimated from the weight
    // class alone.
    file.writeObject(descriptor,
        "<< /Type /FontDescriptor /FontName /" + baseName + " /Flags " + QByteArray::number(flags)
            + " /FontBBox [" + scaled(s16(head, 36)) + ' ' + scaled(s16(head, 38)) + ' '
            + scaled(s16(head, 40)) + ' ' + scaled(s16(head, 42)) + "] /ItalicAngle "
            + QByteArray::number(italicAngle, 'f', 2) + " /Ascent " + scaled(s16(hhea, 4)) + " /Descent "
            + scaled(s16(hhea, 6)) + " /CapHeight " + scaled(capHeight) + " /StemV "
            + QByteArray::number(weight >= 600 ? 120 : 80) + " /FontFile2 " + QByteArray::number(fontFile)
            + " 0 R >>");

    const QByteArray subset = subsetFontFile();
    // Length1 carries the size before compression, as FontFile2 requires.
    file.writeStreamObject(fontFile,
        "/Length1 " + QByteArray::number(subset.size()) + " /Filter /FlateDecode",
        PdfDeflater(Z_BEST_COMPRESSION).deflate(subset));

    QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // The map keeps the entries in glyph order. bfchar blocks hold at most 100 entries, so 250
    // mappings give blocks of 100, 100 and 50.
    std::vector<std::pair<quint32, QString>> entries(m_unicode.begin(), m_unicode.end());
    for (size_t i = 0; i < entries.size(); i += 100) {
        const size_t n = std::min<size_t>(100, entries.size() - i);
        cmap += QByteArray::number(qulonglong(n)) + " beginbfchar\n";
        for (size_t k = i; k < i + n; ++k)
            cmap += '<' + PdfHex4(entries[k].first) + "> <" + PdfUtf16Hex(entries[k].second) + ">\n";
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    file.writeStreamObject(toUnicode, "/Filter /FlateDecode", PdfDeflater(Z_BEST_COMPRESSION).deflate(cmap));
}

}
