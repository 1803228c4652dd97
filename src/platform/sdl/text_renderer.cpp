/*
 * Turns UTF-8 text into placed quads in two stages. Layout decodes the bytes, wraps them by
 * unscaled font advances and takes line metrics from the face; drawing then picks an atlas by
 * size, bakes the glyphs it lacks and walks each line with a pen. Both stages map characters
 * through drawable(), so measured widths agree with the glyphs drawn from the atlases. All state
 * sits in Impl: two faces, the atlases keyed by face and size, and the replaced textures, which
 * live until endFrame because quads already handed out carry their names.
 */
#include "platform/sdl/text_renderer.hpp"

#include "platform/sdl/gl_util.hpp"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <fstream>
#include <map>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wcast-qual"
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
#include <stb_easy_font.h>
#pragma GCC diagnostic pop

namespace dr::sdl {

namespace {

// Lies outside the baked ranges, so it shows on screen as '?'.
constexpr char32_t kReplacement = 0xFFFD;
// Atlas sizes in pixels; a text is drawn from the smallest bucket at least its size.
constexpr std::array<int, 19> kBuckets{12, 14, 16, 18, 20, 22, 24, 28, 32, 36, 40, 48, 56, 64, 72, 84, 96, 112, 128};
// The baked ranges: basic Latin and the Latin-1 letters.
constexpr int kFirstA = 32, kCountA = 95, kFirstB = 160, kCountB = 96;
// Slots number both ranges without the gap between them: 0 to 94 hold codes 32 to 126, 95 to 190
// hold codes 160 to 255.
constexpr int kSlots = kCountA + kCountB;

// The built-in stroke font's cell: about 10 units from the top of a capital to below a descender.
constexpr float kEasyUnitsPerPixel = 1.0f / 11.0f;
// At 22 pixels one font unit covers 22 / 11 = 2 pixels, so the ascent is 16 pixels.
constexpr float kEasyAscentUnits = 8.0f;

// These are the only places a line may break between words, and what is trimmed at a break. The
// no-break space at 160 is left out, so it holds its words together.
bool isSpace(char32_t c) { return c == U' ' || c == U'\t'; }

// Code points the atlases carry; others draw as '?'.
char32_t drawable(char32_t c) {
    if ((c >= char32_t(kFirstA) && c < char32_t(kFirstA + kCountA)) ||
        (c >= char32_t(kFirstB) && c < char32_t(kFirstB + kCountB)))
        return c;
    if (c == U'\t') return U' ';
    return U'?';
}

// One font file and its metrics in font units. `info` points into `data`, so the bytes must stay
// in place for as long as the face is used.
struct Face {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    bool loaded = false;
    int ascent = 0, descent = 0, lineGap = 0;
    std::array<int, 256> advances{};  // unscaled, for the baked code points

    bool load(const std::string& path) {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        if (!in) return false;
        // Read at its size: grown by doubling, the buffer would keep a third more.
        const std::streamoff size = in.tellg();
        // A failed tellg gives -1, so this also catches a file whose size can't be read; the upper
        // bound is 64 MiB.
        if (size <= 0 || size > (64 << 20)) return false;
        data.resize(std::size_t(size));
        in.seekg(0);
        if (!in.read(reinterpret_cast<char*>(data.data()), size)) return false;
        // Index 0 picks the first font when the file is a collection.
        if (data.empty() || !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)))
            return false;
        stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
        for (int c = 0; c < 256; ++c) {
            int adv = 0, lsb = 0;
            stbtt_GetCodepointHMetrics(&info, c, &adv, &lsb);
            advances[std::size_t(c)] = adv;
        }
        // Descent is negative in a usual font, so the difference is the full height. A face
        // without a positive height counts as not loaded, which keeps scale() from dividing by
        // zero.
        loaded = ascent - descent > 0;
        return loaded;
    }
    // Pixels per font unit, with `px` spanning ascent to descent. A positive font_size in the
    // packer means the same, so layout and atlas agree on size.
    float scale(float px) const { return px / float(ascent - descent); }
};

// One size bucket of one face. Only the glyphs some text has asked for are baked, in as
// many rows as they need: most buckets draw a few words, and a whole Latin-1 set at the
// large sizes costs megabytes of texture.
struct Atlas {
    GLuint texture = 0;
    int width = 0, height = 0;
    int bucket = 0;
    std::bitset<kSlots> baked;
    std::array<stbtt_packedchar, kSlots> glyphs{};
};

// Takes only codes that drawable() returned; others would index outside the atlas. 'A' (65) gives
// 65 - 32 = 33, and code 233 gives 95 + 233 - 160 = 168, which codeOf turns back into 233.
int slotOf(char32_t drawableCode) {
    return drawableCode < 128 ? int(drawableCode) - kFirstA : kCountA + int(drawableCode) - kFirstB;
}
int codeOf(int slot) { return slot < kCountA ? kFirstA + slot : kFirstB + slot - kCountA; }

}  // namespace

// The lead byte gives the number of continuation bytes, each of which adds six bits: C3 A9 becomes
// 3 << 6 | 0x29 = 0xE9. After a malformed sequence only one byte is skipped, so what follows is
// read afresh: E2 41 gives U+FFFD and then 'A'.
std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        std::size_t extra;
        char32_t cp;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // A sequence cut off by the end of the text fails here, before any byte past the end is
        // read.
        bool ok = i + extra < n;
        for (std::size_t k = 1; ok && k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

// Greedy wrap. With unit advances and maxWidth 5, "ab cdef" overflows at 'e'; the line goes back
// to the space and ends as "ab", and the next starts at 'c'. Empty text still yields one empty
// line, and a final line feed adds one, so both count in the height.
std::vector<WrappedLine> wrapText(const std::u32string& text, float maxWidth,
                                  const std::function<float(char32_t)>& advance) {
    std::vector<WrappedLine> lines;
    const std::size_t n = text.size();
    // The width is summed again after trimming, because the running width may include trailing
    // spaces that would push centred or right-aligned text aside.
    auto emit = [&](std::size_t begin, std::size_t end) {
        while (end > begin && isSpace(text[end - 1])) --end;
        WrappedLine line{begin, end, 0};
        for (std::size_t k = begin; k < end; ++k) line.width += advance(text[k]);
        lines.push_back(line);
    };
    std::size_t start = 0;
    for (;;) {
        float width = 0;
        std::size_t lastSpace = std::string::npos;
        std::size_t j = start;
        bool overflow = false;
        for (; j < n && text[j] != U'\n'; ++j) {
            const float w = advance(text[j]);
            if (isSpace(text[j])) {
                // A space that opens the line is no break point, as breaking there would leave an
                // empty line. Spaces don't overflow either: they may run past the edge, where emit
                // trims them.
                if (j > start) lastSpace = j;
            } else if (maxWidth > 0 && j > start && width + w > maxWidth) {
                overflow = true;
                break;
            }
            width += w;
        }
        if (!overflow) {
            emit(start, j);
            if (j >= n) break;
            start = j + 1;  // past the line feed
            continue;
        }
        std::size_t next = j;  // a word longer than the line splits between letters
        if (lastSpace != std::string::npos) next = lastSpace;
        emit(start, next);
        while (next < n && isSpace(text[next])) ++next;
        start = next;
    }
    return lines;
}

struct TextRenderer::Impl {
    Face regular, bold;
    std::map<std::pair<bool, int>, Atlas> atlases;

    // Bold falls back to the regular face; null means the stroke font is to be used.
    const Face* face(bool wantBold) const {
        if (wantBold && bold.loaded) return &bold;
        return regular.loaded ? &regular : nullptr;
    }

    float advance(char32_t c, float px, bool wantBold) const {
        c = drawable(c);
        if (const Face* f = face(wantBold)) {
            if (c < 256) return float(f->advances[c]) * f->scale(px);
            int adv = 0, lsb = 0;
            stbtt_GetCodepointHMetrics(&f->info, int(c), &adv, &lsb);
            return float(adv) * f->scale(px);
        }
        char s[2] = {char(c < 128 ? c : '?'), 0};
        return float(stb_easy_font_width(s)) * px * kEasyUnitsPerPixel;
    }

    std::vector<GLuint> retired;  // replaced atlas textures that this frame's quads may still name

    // Rounds up so that glyphs are mostly scaled down: 30 pixels uses the 32 atlas, while 200 uses
    // 128 and is enlarged. The small tolerance keeps rounding noise from picking the next bucket.
    // Bold text that fell back to the regular face shares that face's atlases.
    Atlas& atlas(bool wantBold, float px) {
        int bucket = kBuckets.back();
        for (int b : kBuckets)
            if (float(b) >= px - 0.01f) {
                bucket = b;
                break;
            }
        const Face* f = face(wantBold);
        Atlas& at = atlases[std::make_pair(f == &bold, bucket)];
        at.bucket = bucket;
        return at;
    }

    // Bakes the atlas again with `want` added, when some of it is missing. The glyphs look
    // the same wherever they land: each is rendered on its own at the bucket's size.
    void ensure(Atlas& at, const Face& f, const std::bitset<kSlots>& want) {
        if ((want & ~at.baked).none()) return;
        // Glyphs already baked are kept in the new set, since the whole texture is replaced and
        // other texts still need them.
        const std::bitset<kSlots> all = want | at.baked;
        std::vector<int> codes;
        for (int i = 0; i < kSlots; ++i)
            if (all[std::size_t(i)]) codes.push_back(codeOf(i));
        std::vector<stbtt_packedchar> packed(codes.size());
        const int width = at.bucket <= 24 ? 256 : at.bucket <= 48 ? 512 : 1024;
        constexpr int kPadding = 1, kTallest = 8192;
        // Both passes need the same codes in the same order, and packed[i] must match codes[i]
        // when the results are copied to their slots.
        auto range = [&] {
            stbtt_pack_range r{};
            r.font_size = float(at.bucket);
            r.array_of_unicode_codepoints = codes.data();
            r.num_chars = int(codes.size());
            r.chardata_for_range = packed.data();
            return r;
        };
        // Placing the glyphs needs no pixels: find the rows they take, then render into
        // exactly those rows (the same placement, as the rows are filled in order).
        int height = 0;
        {
            stbtt_pack_context pc;
            if (!stbtt_PackBegin(&pc, nullptr, width, kTallest, 0, kPadding, nullptr)) return;
            stbtt_pack_range r = range();
            std::vector<stbrp_rect> rects(codes.size());
            const int n = stbtt_PackFontRangesGatherRects(&pc, &f.info, &r, 1, rects.data());
            stbtt_PackFontRangesPackRects(&pc, rects.data(), n);
            bool all_packed = true;
            for (int i = 0; i < n; ++i) {
                all_packed = all_packed && rects[std::size_t(i)].was_packed;
                height = std::max(height, int(rects[std::size_t(i)].y + rects[std::size_t(i)].h));
            }
            stbtt_PackEnd(&pc);
            if (!all_packed) return;
        }
        // Adds the bottom padding and rounds up to a multiple of 4: 37 rows become (37 + 1 + 3) /
        // 4 * 4 = 40.
        height = std::max(4, (height + kPadding + 3) / 4 * 4);
        std::vector<unsigned char> pixels(std::size_t(width) * std::size_t(height), 0);
        stbtt_pack_context pc;
        if (!stbtt_PackBegin(&pc, pixels.data(), width, height, 0, kPadding, nullptr)) return;
        stbtt_pack_range r = range();
        const int ok = stbtt_PackFontRanges(&pc, f.data.data(), 0, &r, 1);
        stbtt_PackEnd(&pc);
        if (!ok) return;
        // The atlas changes only from here on, after every step that can fail, so a failed bake
        // leaves the old texture and its glyph table matching.
        if (at.texture) retired.push_back(at.texture);
        at.width = width;
        at.height = height;
        at.baked = all;
        for (std::size_t i = 0; i < codes.size(); ++i) at.glyphs[std::size_t(slotOf(char32_t(codes[i])))] = packed[i];
        glGenTextures(1, &at.texture);
        glBindTexture(GL_TEXTURE_2D, at.texture);
        // The rows are tightly packed single bytes; the default alignment of 4 is put back for
        // other uploads.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // No mipmaps are made, so the default minifying filter would leave the texture incomplete.
        // Linear filtering also smooths text drawn between bucket sizes.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
};

TextRenderer::TextRenderer() : impl(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, as unique_ptr needs. It deletes no textures; releaseGL
// does that.
TextRenderer::~TextRenderer() = default;

bool TextRenderer::init(const std::string& regularPath, const std::string& boldPath) {
    impl->regular = Face{};
    impl->bold = Face{};
    impl->atlases.clear();
    const bool ok = impl->regular.load(regularPath);
    // A missing bold file is no failure, since face() falls back to the regular one.
    impl->bold.load(boldPath);
    return ok;
}

bool TextRenderer::hasTrueType() const { return impl->regular.loaded; }

float TextRenderer::advance(char32_t c, float pixelSize, bool bold) const { return impl->advance(c, pixelSize, bold); }

TextLayout TextRenderer::layout(std::string_view utf8, float pixelSize, bool bold, float wrapWidth) const {
    TextLayout l;
    l.glyphs = decodeUtf8(utf8);
    l.pixelSize = pixelSize;
    l.bold = bold;
    if (const Face* f = impl->face(bold)) {
        const float s = f->scale(pixelSize);
        l.ascent = float(f->ascent) * s;
        l.lineHeight = float(f->ascent - f->descent + f->lineGap) * s;
    } else {
        l.ascent = kEasyAscentUnits * pixelSize * kEasyUnitsPerPixel;
        l.lineHeight = pixelSize * 1.15f;
    }
    l.lines = wrapText(l.glyphs, wrapWidth, [&](char32_t c) { return impl->advance(c, pixelSize, bold); });
    for (const auto& line : l.lines) l.width = std::max(l.width, line.width);
    return l;
}

// Each step cuts the size by 8% and wraps again, so the line count can drop too. From 20 pixels
// with minShrink 0.5 it tries 18.4, 16.9 and so on, and stops at exactly 10 even if the text still
// doesn't fit.
TextLayout TextRenderer::fit(std::string_view utf8, float pixelSize, bool bold, Vec2 box, float minShrink) const {
    TextLayout l = layout(utf8, pixelSize, bold, box.x);
    const float smallest = pixelSize * minShrink;
    float size = pixelSize;
    // Labels are often sized close to their text: a few percent over is still fine.
    while ((l.height() > box.y * 1.08f + 1 || l.width > box.x + 1) && size > smallest) {
        size = std::max(smallest, size * 0.92f);
        l = layout(utf8, size, bold, box.x);
    }
    return l;
}

void TextRenderer::quads(const TextLayout& l, const ScreenRect& box, TextAlign align, std::vector<GlyphQuad>& out) {
    if (l.glyphs.empty()) return;
    // Two lines of height 20 centred on y = 100 start at top 120; with an ascent of 16 their
    // baselines are 104 and 84. Rounding puts lines on whole pixels, which keeps glyphs sharp.
    const float top = std::round(box.center().y + l.height() * 0.5f);
    const Face* f = impl->face(l.bold);
    for (std::size_t li = 0; li < l.lines.size(); ++li) {
        const WrappedLine& line = l.lines[li];
        float x = align == TextAlign::Left    ? box.min.x
                  : align == TextAlign::Right ? box.max.x - line.width
                                              : box.center().x - line.width * 0.5f;
        x = std::round(x);
        const float baseline = std::round(top - float(li) * l.lineHeight - l.ascent);
        if (f) {
            Atlas& at = impl->atlas(l.bold, l.pixelSize);
            // The whole text is baked before the first quad, so a rebake can't split its lines
            // between two textures. Line feeds count as spaces, or they would ask for '?'.
            if (li == 0) {
                std::bitset<kSlots> want;
                for (char32_t c : l.glyphs) want.set(std::size_t(slotOf(drawable(c == U'\n' ? U' ' : c))));
                impl->ensure(at, *f, want);
            }
            // Without a texture nothing is emitted, because texture 0 would draw solid boxes.
            if (!at.texture) return;
            const float k = l.pixelSize / float(at.bucket);
            float pen = 0;  // in atlas pixels, from the line start
            for (std::size_t i = line.begin; i < line.end; ++i) {
                const char32_t c = drawable(l.glyphs[i]);
                float qx = pen, qy = 0;
                stbtt_aligned_quad q;
                stbtt_GetPackedQuad(at.glyphs.data(), at.width, at.height, slotOf(c), &qx, &qy, &q, 0);
                if (c != U' ') {
                    GlyphQuad g;
                    // stb's y runs down from the baseline and the quads' y runs up, so y1 gives
                    // the bottom edge and t1 goes with uvMin.
                    g.min = {x + q.x0 * k, baseline - q.y1 * k};
                    g.max = {x + q.x1 * k, baseline - q.y0 * k};
                    g.uvMin = {q.s0, q.t1};
                    g.uvMax = {q.s1, q.t0};
                    g.texture = at.texture;
                    out.push_back(g);
                }
                pen = qx;
            }
        } else {
            // The stroke font: each character is a handful of solid quads, y down from the top.
            std::string ascii;
            for (std::size_t i = line.begin; i < line.end; ++i) {
                char32_t c = l.glyphs[i];
                ascii.push_back(c < 128 && c >= 32 ? char(c) : '?');
            }
            std::vector<char> buffer(ascii.size() * 300 + 64);
            const int n = stb_easy_font_print(0, 0, ascii.data(), nullptr, buffer.data(), int(buffer.size()));
            const float k = l.pixelSize * kEasyUnitsPerPixel;
            const float lineTop = baseline + l.ascent;
            for (int qi = 0; qi < n; ++qi) {
                // A vertex is 16 bytes (three floats and a colour) and a quad has four, so quad
                // `qi` starts at byte qi * 64. Taking the extremes of the corners makes their
                // order irrelevant.
                const float* v = reinterpret_cast<const float*>(buffer.data() + std::size_t(qi) * 4 * 16);
                float x0 = v[0], y0 = v[1], x1 = v[0], y1 = v[1];
                for (int c = 1; c < 4; ++c) {
                    const float* w = reinterpret_cast<const float*>(buffer.data() + (std::size_t(qi) * 4 + std::size_t(c)) * 16);
                    x0 = std::min(x0, w[0]);
                    x1 = std::max(x1, w[0]);
                    y0 = std::min(y0, w[1]);
                    y1 = std::max(y1, w[1]);
                }
                GlyphQuad g;
                g.min = {x + x0 * k, lineTop - y1 * k};
                g.max = {x + x1 * k, lineTop - y0 * k};
                out.push_back(g);
            }
        }
    }
}

void TextRenderer::endFrame() {
    if (!impl->retired.empty()) glDeleteTextures(GLsizei(impl->retired.size()), impl->retired.data());
    impl->retired.clear();
}

void TextRenderer::releaseGL() {
    // Empties the retired list first, so those textures go as well. The faces stay loaded, and
    // later quads bake new atlases from them.
    endFrame();
    for (auto& [key, at] : impl->atlases)
        if (at.texture) glDeleteTextures(1, &at.texture);
    impl->atlases.clear();
}

}  // namespace dr::sdl
