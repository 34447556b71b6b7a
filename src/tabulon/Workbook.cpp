/*
 * Turns the options and font texts that callers pass with each cell into format settings on a
 * TNativeExcel writer, then writes the cell. Free functions parse the texts, using small helpers
 * that split and compare words regardless of case. XlsWorkbook keeps the last options and font
 * text seen, so a run of cells with the same texts skips parsing and searching. Fonts are numbered
 * in order of first use, with entry 0 the default font written in the constructor, so a list index
 * and the writer's font number always agree. Saving writes EOF first, then the whole stream.
 */
#include "tabulon/Workbook.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace tabulon {

namespace {

char lower(char c)
{
    // Folds ASCII letters only; any other byte, non-ASCII ones included, compares as it is.
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

bool sameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trimmed(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // Only spaces and tabs are trimmed, no other whitespace.
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Calls f for every piece between separators, empty ones included: "a,,b" gives "a", "", "b", "a,"
// gives "a" and "", and an empty text gives one empty word. Callers match words by name, so empty
// words match nothing, except that in ParseFontText an empty first word still takes the size's
// place.
template <typename F> void forEachWord(std::string_view text, std::string_view separators, F f)
{
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find_first_of(separators, start);
        const std::string_view word
            = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        f(word);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
}

// True when the zero-terminated text equals known, found in one pass that stops at the first
// difference or at the text's end.
bool sameAs(const std::string& known, const char* text)
{
    return std::strncmp(known.c_str(), text, known.size() + 1) == 0;
}

const char* orEmpty(const char* text)
{
    return text ? text : "";
}

// Largest size whose height in twentieths of a point still fits the record's 16 bits.
constexpr int kMaxFontSize = 0xFFFF / 20;

}

CellOptions ParseCellOptions(std::string_view text)
{
    CellOptions o;
    bool left = false, right = false, fill = false, center = false;
    forEachWord(text, ", \t", [&](std::string_view w) {
        if (sameText(w, "BORDERLEFT"))
            o.borders |= ebLeft;
        else if (sameText(w, "BORDERRIGHT"))
            o.borders |= ebRight;
        else if (sameText(w, "BORDERTOP"))
            o.borders |= ebTop;
        else if (sameText(w, "BORDERBOTTOM"))
            o.borders |= ebBottom;
        else if (sameText(w, "SHADED"))
            o.shaded = true;
        else if (sameText(w, "ALIGNLEFT"))
            left = true;
        else if (sameText(w, "ALIGNRIGHT"))
            right = true;
        else if (sameText(w, "ALIGNFILL"))
            fill = true;
        else if (sameText(w, "ALIGNCENTER"))
            center = true;
    });
    // The checks run in this fixed order whatever the word order in the text, so "ALIGNCENTER
    // ALIGNLEFT" gives eaLeft; border words add bits, so "BORDERLEFT,BORDERTOP" gives 4|1 = 5.
    o.alignment = left ? TExcelAlignment::eaLeft
        : right        ? TExcelAlignment::eaRight
        : fill         ? TExcelAlignment::eaFill
        : center       ? TExcelAlignment::eaCenter
                       : TExcelAlignment::eaGeneral;
    return o;
}

FontDesc ParseFontText(std::string_view text)
{
    FontDesc f;
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos)
        return f;
    // The name is kept as written, blanks included; only the words after it are trimmed.
    f.name = std::string(text.substr(0, comma));
    bool first = true;
    forEachWord(text.substr(comma + 1), ",", [&](std::string_view raw) {
        const std::string_view w = trimmed(raw);
        // The first word after the name always takes the size's place, so in "Arial,BOLD" the word
        // BOLD is read as a size and rejected, and the font stays at size 8 and not bold.
        if (first) {
            first = false;
            int size = 0;
            const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), size);
            // The whole word must be the number: "12" gives 12, while "12pt", "0" or "4000" (above
            // kMaxFontSize, 3276) keep 8.
            if (ec == std::errc() && end == w.data() + w.size() && size >= 1 && size <= kMaxFontSize)
                f.size = size;
            return;
        }
        // STRIKEOUT is not one of the words, so strikeOut stays false here.
        if (sameText(w, "BOLD"))
            f.bold = true;
        else if (sameText(w, "ITALIC"))
            f.italic = true;
        else if (sameText(w, "UNDERLINE"))
            f.underline = true;
    });
    return f;
}

// Entry 0 stands for the default font added below, so font numbers and list positions agree from
// the start.
XlsWorkbook::XlsWorkbook(std::string_view path)
    : m_fonts { std::string() }
{
    // The name is set before BeginWorksheet so the stream can start beside it; BeginWorksheet
    // clears the font count, so the default font is added after it.
    m_writer.SetFileName(path);
    m_writer.BeginWorksheet();
    m_writer.AddFont(FontDesc { "MS Sans Serif", 8 });
}

void XlsWorkbook::selectFont(const char* fontText)
{
    // The shortcut compares byte for byte, while the list search below ignores case; a text that
    // differs from the last one only in case takes the search and finds the same entry.
    if (m_lastFontNumber >= 0 && sameAs(m_lastFont, fontText)) {
        m_writer.SetActiveFont(m_lastFontNumber);
        return;
    }
    const std::string_view font(fontText);
    // The text is remembered before the search, so whatever number comes out below, the fall-back
    // included, is cached with it.
    m_lastFont.assign(font);
    const auto found = std::find_if(
        m_fonts.begin(), m_fonts.end(), [&](const std::string& known) { return sameText(known, font); });
    if (found != m_fonts.end()) {
        m_lastFontNumber = int(found - m_fonts.begin());
    } else if (m_fonts.size() < std::size_t(TNativeExcel::kMaxFonts)) {
        m_fonts.emplace_back(font);
        m_writer.AddFont(ParseFontText(font));
        m_lastFontNumber = int(m_fonts.size() - 1);
    } else {
        m_lastFontNumber = 0;
    }
    m_writer.SetActiveFont(m_lastFontNumber);
}

void XlsWorkbook::prepareCell(const char* options, const char* font)
{
    options = orEmpty(options);
    // m_haveLastOptions forces a parse on the first call, before m_lastOptions holds any text
    // seen.
    if (!m_haveLastOptions || !sameAs(m_lastOptions, options)) {
        m_lastOptions.assign(options);
        m_lastParsed = ParseCellOptions(m_lastOptions);
        m_haveLastOptions = true;
    }
    const CellOptions& o = m_lastParsed;
    // The writer applies whatever these fields hold to the next cell record, so they are set
    // before every write.
    m_writer.Borders = o.borders;
    m_writer.Shading = o.shaded;
    m_writer.Alignment = o.alignment;
    selectFont(orEmpty(font));
}

void XlsWorkbook::AddStringCell(
    int row, int column, const char* options, const char* font, std::string_view text)
{
    prepareCell(options, font);
    m_writer.WriteLabel(row, column, text);
}

void XlsWorkbook::AddDoubleCell(int row, int column, const char* options, const char* font, double value)
{
    prepareCell(options, font);
    m_writer.WriteNumber(row, column, value);
}

void XlsWorkbook::AddIntegerCell(
    int row, int column, const char* options, const char* font, std::int32_t value)
{
    prepareCell(options, font);
    // The INTEGER record holds only 0..65535; other values (24-bit colours, negatives) go into a
    // NUMBER record, which holds every 32-bit integer exactly.
    if (value >= 0 && value <= 0xFFFF)
        m_writer.WriteInteger(row, column, std::uint16_t(value));
    else
        m_writer.WriteNumber(row, column, double(value));
}

bool XlsWorkbook::SaveToFile(std::string_view path)
{
    // SetFileName forces the .XLS extension, so the saved name can differ from path there; Close
    // adds EOF before the stream is written.
    m_writer.SetFileName(path);
    m_writer.Close();
    return m_writer.SaveToFile();
}

bool XlsWorkbook::Save()
{
    // Saves under the name given to the constructor or to the last SaveToFile.
    m_writer.Close();
    return m_writer.SaveToFile();
}

}
