/*
 * Parses JSON text into a tree of JsonValue by recursive descent. parseJson runs a Reader over the
 * text; value() picks a branch by the first character, and objects and arrays call it again for
 * their contents, one level deeper. The methods share one cursor, which moves past whatever they
 * accept. The first failure is recorded with its position, and false then travels up through the
 * callers, so no partial tree is handed out.
 */
#include "app/json.hpp"

#include <cmath>
#include <cstdlib>

namespace dr::app {

namespace {

// Reports nest three deep; anything far deeper is not one of ours.
constexpr int kMaxDepth = 64;

class Reader {
public:
    // Only a view is kept, so the text must outlive the reader.
    explicit Reader(std::string_view t) : text(t) {}

    // `out` must be freshly made: null sets nothing in it, and false sets only the kind, so both
    // rely on its defaults.
    bool value(JsonValue& out, int depth) {
        // Bounds the recursion, and with it the stack. The outermost value has depth 0, so 65
        // nested arrays pass and a 66th is refused.
        if (depth > kMaxDepth) return fail("nested too deeply");
        skipSpace();
        if (at >= text.size()) return fail("a value is missing");
        const char c = text[at];
        if (c == '{') return object(out, depth);
        if (c == '[') return array(out, depth);
        if (c == '"') {
            out.kind = JsonValue::Kind::String;
            return string(out.text);
        }
        if (word("true")) {
            out.kind = JsonValue::Kind::Bool;
            out.boolean = true;
            return true;
        }
        if (word("false")) {
            out.kind = JsonValue::Kind::Bool;
            return true;
        }
        if (word("null")) return true;
        // Whatever is left is tried as a number, so a stray word such as "tru" is reported there
        // as "expected a value".
        return number(out);
    }

    bool atEnd() {
        skipSpace();
        return at == text.size();
    }
    bool fail(const std::string& why) {
        // Keeps the first error, which lies closest to the cause, and counts characters from 1. In
        // "[1 2]" the missing bracket is noticed at index 3 and reported at character 4.
        if (error.empty()) error = why + " at character " + std::to_string(at + 1);
        return false;
    }
    std::string error;

private:
    void skipSpace() {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
    }
    bool word(std::string_view w) {
        // substr throws when its start lies beyond the end, so the cursor must never pass
        // text.size(). What follows the word is not looked at: in "truex" the x is left for the
        // caller to refuse.
        if (text.substr(at, w.size()) != w) return false;
        at += w.size();
        return true;
    }
    bool expect(char c) {
        skipSpace();
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return fail(std::string("expected '") + c + "'");
    }

    bool object(JsonValue& out, int depth) {
        out.kind = JsonValue::Kind::Object;
        ++at;
        skipSpace();
        if (at < text.size() && text[at] == '}') {
            ++at;
            return true;
        }
        for (;;) {
            skipSpace();
            std::string name;
            // This also runs after a comma, so {"a":1,} is refused: a comma must be followed by
            // another member.
            if (at >= text.size() || text[at] != '"') return fail("expected a member name");
            if (!string(name) || !expect(':')) return false;
            JsonValue v;
            if (!value(v, depth + 1)) return false;
            // Repeated names are all kept, in the order of the text; find() then returns the
            // first.
            out.members.emplace_back(std::move(name), std::move(v));
            skipSpace();
            if (at < text.size() && text[at] == ',') {
                ++at;
                continue;
            }
            return expect('}');
        }
    }

    bool array(JsonValue& out, int depth) {
        out.kind = JsonValue::Kind::Array;
        ++at;
        skipSpace();
        if (at < text.size() && text[at] == ']') {
            ++at;
            return true;
        }
        for (;;) {
            JsonValue v;
            // After a comma a value is required, so "[1,]" fails here on the closing bracket.
            if (!value(v, depth + 1)) return false;
            out.items.push_back(std::move(v));
            skipSpace();
            if (at < text.size() && text[at] == ',') {
                ++at;
                continue;
            }
            return expect(']');
        }
    }

    // Entered with the cursor on the opening quote, for member names as well as values. Decoded
    // text is appended to `out`, and the cursor ends just past the closing quote.
    bool string(std::string& out) {
        ++at;  // the opening quote
        while (at < text.size()) {
            const char c = text[at++];
            if (c == '"') return true;
            // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass for
            // control characters without the cast.
            if (static_cast<unsigned char>(c) < 0x20) return fail("a control character in a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last character leaves the loop and is reported as an unterminated
            // string.
            if (at >= text.size()) break;
            const char e = text[at++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    // Checked before the loop, so its four reads stay inside the text.
                    if (at + 4 > text.size()) return fail("a short \\u escape");
                    unsigned code = 0;
                    for (int i = 0; i < 4; ++i) {
                        const char h = text[at++];
                        code <<= 4;
                        if (h >= '0' && h <= '9') code |= unsigned(h - '0');
                        else if (h >= 'a' && h <= 'f') code |= unsigned(h - 'a' + 10);
                        else if (h >= 'A' && h <= 'F') code |= unsigned(h - 'A' + 10);
                        else return fail("a bad \\u escape");
                    }
                    // Our reports are ASCII; anything else is kept as UTF-8 of the code unit.
                    if (code < 0x80) {
                        out += char(code);
                    } else if (code < 0x800) {
                        out += char(0xC0 | (code >> 6));
                        out += char(0x80 | (code & 0x3F));
                    } else {
                        out += char(0xE0 | (code >> 12));
                        out += char(0x80 | ((code >> 6) & 0x3F));
                        out += char(0x80 | (code & 0x3F));
                    }
                    break;
                }
                default: return fail("a bad escape");
            }
        }
        return fail("an unterminated string");
    }

    // Walks the number by hand before converting it, because strtod alone would also take
    // hexadecimal, "inf" and "nan".
    bool number(JsonValue& out) {
        const std::size_t start = at;
        if (at < text.size() && text[at] == '-') ++at;
        auto digits = [&] {
            const std::size_t from = at;
            while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
            // True when at least one digit was read, which is how "-", "1." and "1e" are refused.
            return at > from;
        };
        if (!digits()) return fail("expected a value");
        if (at < text.size() && text[at] == '.') {
            ++at;
            if (!digits()) return fail("a number without digits after its point");
        }
        if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
            ++at;
            if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
            if (!digits()) return fail("a number without exponent digits");
        }
        // strtod needs a terminating null, which a string_view does not promise, hence the copy.
        const std::string literal(text.substr(start, at - start));
        out.kind = JsonValue::Kind::Number;
        out.number = std::strtod(literal.c_str(), nullptr);
        // An overflowing literal such as 1e999 turns into infinity and is refused here.
        if (!std::isfinite(out.number)) return fail("a number out of range");
        return true;
    }

    std::string_view text;
    // Index of the next unread character, from 0 up to text.size().
    std::size_t at = 0;
};

}  // namespace

// Searches in order and returns null when the name is absent. The pointer leads into `members`, so
// it lasts only while this value lives and that list is unchanged.
const JsonValue* JsonValue::find(std::string_view name) const {
    for (auto& [k, v] : members)
        if (k == name) return &v;
    return nullptr;
}

std::optional<JsonValue> parseJson(std::string_view text, std::string& error) {
    Reader r(text);
    JsonValue v;
    if (!r.value(v, 0)) {
        error = r.error;
        return std::nullopt;
    }
    // Without this check "1 2" would pass as 1; instead it fails with the position of the 2,
    // character 3.
    if (!r.atEnd()) {
        r.fail("text after the value");
        error = r.error;
        return std::nullopt;
    }
    return v;
}

}  // namespace dr::app
