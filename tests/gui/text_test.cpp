// Text drawn through the glyph atlases, which grow as texts ask for new letters.
#include "gui/gui_fixture.hpp"

#include "platform/sdl/gl_util.hpp"
#include "platform/ui.hpp"

#include <cstdlib>

namespace drtest {
namespace {

dr::Text& addLabel(dr::Engine& e, dr::GameObject& canvas, const std::string& name, dr::Vec2 position) {
    dr::GameObject& o = e.createObject(name);
    o.transform.setParent(&canvas.transform, false);
    auto& r = o.addComponent<dr::RectTransform>();
    r.position = position;
    r.size = {900, 140};
    auto& t = o.addComponent<dr::Text>();
    t.fontSize = 64;
    return t;
}

// The pixels of a rectangle given in fractions of the picture, top-left origin.
std::vector<std::uint8_t> region(const Picture& p, float x0, float y0, float x1, float y1) {
    std::vector<std::uint8_t> out;
    for (int y = int(y0 * float(p.height)); y < int(y1 * float(p.height)); ++y)
        for (int x = int(x0 * float(p.width)); x < int(x1 * float(p.width)); ++x)
            for (int k = 0; k < 4; ++k) out.push_back(p.rgba[std::size_t((y * p.width + x) * 4 + k)]);
    return out;
}

int brightPixels(const std::vector<std::uint8_t>& px) {
    int n = 0;
    for (std::size_t i = 0; i + 3 < px.size(); i += 4) n += px[i] > 200 && px[i + 1] > 200 && px[i + 2] > 200;
    return n;
}

// A label drawn before another of the same size asks for letters its atlas lacks keeps
// its look in that very frame and after (the atlas is baked again in between), and the
// new letters show; the same for a size seen for the first time.
TEST(GuiText, LettersAddedToAnAtlasLeaveEarlierTextAsItWas) {
    GuiGame game(1280, 720, false);
    DR_NEED_WINDOW(game);
    dr::Engine& e = game.engine();
    dr::GameObject& canvas = e.createObject("Canvas");
    canvas.addComponent<dr::Canvas>();
    dr::Text& first = addLabel(e, canvas, "First", {0, 150});
    dr::Text& second = addLabel(e, canvas, "Second", {0, -150});
    first.text = "AAA";
    game.frames(2);
    const Picture before = game.picture("text_before");
    const auto top = [](const Picture& p) { return region(p, 0.1f, 0.1f, 0.9f, 0.4f); };
    const auto bottom = [](const Picture& p) { return region(p, 0.1f, 0.6f, 0.9f, 0.9f); };
    ASSERT_GT(brightPixels(top(before)), 500) << "the first label shows";
    EXPECT_EQ(brightPixels(bottom(before)), 0);

    struct Case {
        const char* text;
        float size;
        bool bold;
    };
    const Case cases[] = {
        {"Quick zephyrs: 0123456789", 64, false},   // the first label's atlas, baked again
        {"\xc3\x89t\xc3\xa9 \xc3\xbc\xc3\x9f \xc2\xa9 BJORK", 64, false},  // Latin-1 letters
        {"Wavy Jinx", 30, true},                    // a size and face of its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        second.text = c.text;
        second.fontSize = c.size;
        second.bold = c.bold;
        const Picture during = game.picture();
        EXPECT_EQ(top(during), top(before)) << "the frame that bakes the atlas again";
        EXPECT_GT(brightPixels(bottom(during)), 300) << "the new letters show";
        const Picture after = game.picture();
        EXPECT_EQ(top(after), top(before));
        EXPECT_EQ(bottom(after), bottom(during));
    }
    EXPECT_TRUE(dr::sdl::gl::checkErrors("text"));
}

}  // namespace
}  // namespace drtest
