#pragma once
// A text that shows a value every frame (a score, an ammo count): the text is made again
// only when the value changed, or when something else wrote the text meanwhile.
#include <cstring>
#include <string>
#include <type_traits>

namespace dr {

template <class V>
class ShownText {
    static_assert(std::is_trivially_copyable_v<V>);

public:
    // Sets `text` to format(value), as assigning it would.
    template <class Format>
    void show(std::string& text, const V& value, Format&& format) {
        // The value's bytes: -0 and 0 may print differently, and a NaN equals itself here.
        if (made && std::memcmp(&value, &shown, sizeof(V)) == 0 && text == madeText) return;
        madeText = format(value);
        shown = value;
        made = true;
        text = madeText;
    }

private:
    bool made = false;
    V shown{};
    std::string madeText;
};

}  // namespace dr
