/*
 * Shapes a line with HarfBuzz over a face built from the tables of a QRawFont. It accepts only
 * lines of simple left-to-right scripts whose every character the font maps. The constructor
 * builds the face, the font and a reusable buffer once. shape first vets the characters, then
 * shapes the line and converts HarfBuzz positions from font units to thousandths of the font size.
 */
#include "report/DirectShaper.h"

#include <hb.h>

namespace contivo::report {

namespace {

/// Hands HarfBuzz the font's tables as Qt reads them (the font file itself is not reachable
/// through Qt); each table is copied once into a blob HarfBuzz keeps.
hb_blob_t* referenceTable(hb_face_t*, hb_tag_t tag, void* userData)
{
    const auto* font = static_cast<const QRawFont*>(userData);
    // The tag holds four big-endian bytes, which Qt's fontTable takes as a four-character name.
    const char name[4]
        = { char(tag >> 24), char((tag >> 16) & 0xff), char((tag >> 8) & 0xff), char(tag & 0xff) };
    auto* bytes = new QByteArray(font->fontTable(name));
    if (bytes->isEmpty()) {
        delete bytes;
        return nullptr;
    }
    // The blob keeps the QByteArray alive, and its destroy callback deletes it when HarfBuzz lets
    // go.
    return hb_blob_create(bytes->constData(), static_cast<unsigned>(bytes->size()), HB_MEMORY_MODE_READONLY,
        bytes, [](void* data) { delete static_cast<QByteArray*>(data); });
}

/// Characters of scripts written left to right without reordering or joining: Latin, Greek,
/// Cyrillic, and the general punctuation, currency and letter-like signs.
bool simpleCharacter(char32_t c)
{
    return c < 0x0590 || (c >= 0x1E00 && c < 0x2C00) || (c >= 0xFB00 && c <= 0xFB06);
}

}

struct DirectShaper::State {
    QRawFont raw;
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;
    hb_buffer_t* buffer = nullptr;
    unsigned unitsPerEm = 0;
};

DirectShaper::DirectShaper(const QRawFont& font)
    : m(std::make_unique<State>())
{
    m->raw = font;
    if (!font.isValid())
        return;
    // The face keeps a pointer to m->raw, so the State, which lives on the heap and is never
    // moved, must outlive it.
    m->face = hb_face_create_for_tables(referenceTable, &m->raw, nullptr);
    m->unitsPerEm = hb_face_get_upem(m->face);
    m->font = hb_font_create(m->face);
    // Positions in the font's own units: no rounding to a pixel size.
    hb_font_set_scale(m->font, int(m->unitsPerEm), int(m->unitsPerEm));
    m->buffer = hb_buffer_create();
}

DirectShaper::~DirectShaper()
{
    if (m->buffer)
        hb_buffer_destroy(m->buffer);
    if (m->font)
        hb_font_destroy(m->font);
    if (m->face)
        hb_face_destroy(m->face);
}

bool DirectShaper::valid() const
{
    // A zero units-per-em would make the scale in shape divide by zero.
    return m->font && m->unitsPerEm > 0;
}

bool DirectShaper::shape(const QString& text, std::vector<ShapedGlyph>& out) const
{
    if (!valid())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // An unpaired surrogate keeps its own value, which lies outside simpleCharacter's ranges,
        // so the line is refused.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        hb_codepoint_t glyph = 0;
        // Every character is vetted before out is touched, so a refused line leaves out as it was.
        if (!simpleCharacter(c) || !hb_font_get_nominal_glyph(m->font, c, &glyph))
            return false;
    }
    hb_buffer_t* buffer = m->buffer;
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf16(
        buffer, reinterpret_cast<const uint16_t*>(text.utf16()), int(text.size()), 0, int(text.size()));
    hb_buffer_guess_segment_properties(buffer);
    if (hb_buffer_get_direction(buffer) != HB_DIRECTION_LTR)
        return false;
    hb_shape(m->font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
    // Example: with 2048 units per em, an advance of 1229 units becomes 1229 × 1000 / 2048 ≈ 600
    // thousandths.
    const double scale = 1000.0 / m->unitsPerEm;
    out.clear();
    out.reserve(count);
    double pen = 0;
    for (unsigned i = 0; i < count; ++i) {
        // x is the sum of the advances so far plus this glyph's offset. y is negated because
        // HarfBuzz offsets grow upward. The cluster is a UTF-16 index, since the text was added as
        // UTF-16.
        out.push_back({ infos[i].codepoint, qsizetype(infos[i].cluster),
            (pen + positions[i].x_offset) * scale, -positions[i].y_offset * scale });
        pen += positions[i].x_advance;
    }
    return true;
}

}
