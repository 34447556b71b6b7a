#pragma once

#include <QByteArray>
#include <QRawFont>
#include <QString>

#include <map>
#include <memory>
#include <vector>

namespace contivo::report {

class PdfObjectFile;

/// A TrueType font as a PDF embeds it: a Type 0 font with Identity-H encoding over a
/// CIDFontType2 whose character codes are the font's glyph numbers, the widths of the glyphs used,
/// a ToUnicode map (so the text can be copied and searched) and a subset of the font file holding
/// the outlines of the glyphs used only. The glyph numbers stay those of the whole font: a glyph
/// not used keeps its place with no outline, so the page contents never need renumbering.
class PdfFont {
public:
    /// The font behind raw, or null when it has no TrueType outlines (a CFF font, a bitmap font)
    /// or its tables cannot be read.
    static std::unique_ptr<PdfFont> load(const QRawFont& raw);

    /// The advance of a glyph in thousandths of the font size, rounded as the widths array has it.
    int width(quint32 glyph) const;
    /// Marks a glyph as used; text is what it stands for (empty when it is not known). False
    /// when the glyph already stands for another text (which it keeps).
    bool use(quint32 glyph, const QString& text);
    quint32 glyphCount() const { return m_glyphCount; }
    /// Whether the font file's own face is bold (weight class 600 or more) or italic: a face the
    /// family lacks is made up from another one when drawn.
    bool boldFace() const;
    bool italicFace() const;

    /// Writes the font's objects; font is the number of the Type 0 font object the pages refer to.
    void writeObjects(PdfObjectFile& file, int font) const;

    /// The font file holding the outlines of the used glyphs (and of the glyphs they are built of).
    QByteArray subsetFontFile() const;

private:
    PdfFont() = default;
    QByteArray table(const char* tag) const;

    std::map<QByteArray, QByteArray> m_tables;
    QString m_postScriptName;
    quint32 m_glyphCount = 0;
    int m_unitsPerEm = 1000;
    bool m_longLoca = false;
    std::vector<int> m_widths; ///< per glyph, thousandths
    std::vector<bool> m_used;
    std::map<quint32, QString> m_unicode;
};

}
