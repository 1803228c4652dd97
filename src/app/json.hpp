#pragma once
// A small reader of JSON text, enough for the game's own reports (`simulate --merge`
// reads the reports that simulations printed). Numbers are doubles; objects keep their
// members in the order read.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dr::app {

struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;                            // arrays
    std::vector<std::pair<std::string, JsonValue>> members;  // objects

    bool isObject() const { return kind == Kind::Object; }
    bool isNumber() const { return kind == Kind::Number; }
    bool isString() const { return kind == Kind::String; }
    // The member of that name, or null when there is none (or this is not an object).
    const JsonValue* find(std::string_view name) const;
};

// Parses one JSON value filling the whole text (white space aside); on failure says why.
std::optional<JsonValue> parseJson(std::string_view text, std::string& error);

}  // namespace dr::app
