#pragma once
// The rows of the two settings panels, the main menu's (SettingsManager) and the one the
// tutorial shows before the first runs (TutorialManager): the steering and camera switch
// pairs, the music switch and the render scale, laid out once for both. Each panel adds
// its own title and its way out.
#include "scenes/menu_ui.hpp"

#include <functional>
#include <string>

namespace settings_panel {

// The panel's size in canvas units: tall enough for every row, short enough for a phone held
// sideways (1080 units high on screen).
inline constexpr dr::Vec2 kSize{1100, 880};

// What a panel's controls press.
struct Controls {
    std::string prefix;  // of the objects' names: "" in the menu, "Tutorial" in a run
    std::string owner;   // the component whose operations the switches are bound to
    std::function<void()> swipe, buttons, behind, side;
    std::function<void(bool)> music;
};

struct Switches {
    dr::Button* swipe = nullptr;
    dr::Button* buttons = nullptr;
    dr::Button* behind = nullptr;
    dr::Button* side = nullptr;
};

// Builds the rows on `panel` (an object of kSize) and returns the switch pairs.
Switches rows(dr::Engine& e, dr::GameObject& panel, const Controls& c);

// The controls of a settings controller `m` (SettingsManager, TutorialManager): both offer the
// same operations under their own names.
template <class M>
Controls controlsOf(M& m, const std::string& prefix, const std::string& owner) {
    using menu_ui::on;
    Controls c{prefix, owner};
    c.swipe = on(m, [](M& x) { x.SwipeControl(); });
    c.buttons = on(m, [](M& x) { x.ButtonsControl(); });
    c.behind = on(m, [](M& x) { x.BehindCamera(); });
    c.side = on(m, [](M& x) { x.SideCamera(); });
    c.music = [ref = dr::Ref<M>(&m)](bool onOff) {
        if (ref) ref->MusicController(onOff);
    };
    return c;
}

}  // namespace settings_panel
