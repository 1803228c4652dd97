#pragma once
// Text for the screen overlay (and world labels): DejaVu Sans through stb_truetype, baked
// into one glyph atlas per size bucket (only the glyphs used), with alignment and word
// wrap. When the font files are missing a built-in stroke font stands in, so text never fails.
//
// Laying out needs no GL context; glyph quads (and their atlas textures) do.
#include "platform/math.hpp"
#include "platform/ui.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dr::sdl {

struct WrappedLine {
    std::size_t begin = 0, end = 0;  // glyph range, trailing spaces and the break excluded
    float width = 0;
};

// Breaks a text into lines no wider than `maxWidth` (no limit when <= 0): always at a line
// feed, otherwise at the last space that fits; a word longer than a whole line is split
// between letters. Spaces at the break belong to neither line.
std::vector<WrappedLine> wrapText(const std::u32string& text, float maxWidth,
                                  const std::function<float(char32_t)>& advance);

// UTF-8 to code points; a malformed byte becomes U+FFFD.
std::u32string decodeUtf8(std::string_view s);

struct TextLayout {
    std::u32string glyphs;
    std::vector<WrappedLine> lines;
    float pixelSize = 0;   // after any shrinking to fit
    float lineHeight = 0;  // baseline to baseline
    float ascent = 0;      // top of a line to its baseline
    float width = 0;       // the widest line
    bool bold = false;
    float height() const { return lineHeight * float(lines.size()); }
};

// One glyph (or, for the built-in font, one stroke) in pixels, y up.
struct GlyphQuad {
    Vec2 min{0}, max{0};
    Vec2 uvMin{0}, uvMax{0};
    unsigned texture = 0;  // a single-channel coverage atlas; 0: a solid quad
};

class TextRenderer {
public:
    static constexpr const char* kRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

    TextRenderer();
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Reads the fonts. False when the regular face is missing (the built-in font is used).
    bool init(const std::string& regularPath = kRegularFont, const std::string& boldPath = kBoldFont);
    bool hasTrueType() const;

    float advance(char32_t c, float pixelSize, bool bold) const;
    TextLayout layout(std::string_view utf8, float pixelSize, bool bold, float wrapWidth) const;
    // Wraps at the box's width and shrinks (to no less than minShrink of the size) while
    // the text is taller or wider than the box.
    TextLayout fit(std::string_view utf8, float pixelSize, bool bold, Vec2 box, float minShrink = 0.5f) const;

    // The glyphs of a layout placed in `box` (pixels, y up): lines centred vertically and
    // aligned horizontally. Needs the GL context: glyphs are baked into their size's atlas
    // on first use, which may replace that atlas's texture.
    void quads(const TextLayout& l, const ScreenRect& box, TextAlign align, std::vector<GlyphQuad>& out);
    // Frees the atlas textures replaced since the last call; call once the quads handed out
    // before it are drawn.
    void endFrame();
    // Frees the atlas textures (call with the GL context current).
    void releaseGL();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace dr::sdl
