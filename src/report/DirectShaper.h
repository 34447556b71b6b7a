#pragma once

#include <QRawFont>
#include <QString>

#include <memory>
#include <vector>

namespace contivo::report {

/// One glyph of a shaped line: its number in the font, the UTF-16 index of the first character
/// it stands for, and where it stands from the line's baseline start, in thousandths of the font
/// size.
struct ShapedGlyph {
    quint32 glyph = 0;
    qsizetype cluster = 0;
    double x = 0;
    double y = 0;
};

/// Shapes lines of text in one font with HarfBuzz directly: the same shaping Qt's text layout
/// applies (the font's substitutions and kerning), without the layout's own work, which costs
/// several times the shaping on a short line. It takes only what one font shapes alone, left to
/// right: a line with a character the font lacks or with right-to-left or complex scripts is
/// refused and goes through Qt's layout, which picks fallback fonts and orders runs.
class DirectShaper {
public:
    explicit DirectShaper(const QRawFont& font);
    ~DirectShaper();
    DirectShaper(const DirectShaper&) = delete;
    DirectShaper& operator=(const DirectShaper&) = delete;

    bool valid() const;
    /// The glyphs of text, or false (out untouched) when the line is not one this shaper takes.
    bool shape(const QString& text, std::vector<ShapedGlyph>& out) const;

private:
    struct State;
    std::unique_ptr<State> m;
};

}
