#pragma once
// RenderScaleSetting: the render-scale row of the settings panels (the main menu's and the
// tutorial's). Its two arrows step through the shares the 3D frame can be drawn at, 50 % to
// 100 % and then automatic, round and round; a choice takes effect at once and the app keeps
// it for later games. It shows the choice the game started with, whatever set it (the
// command line, the kept settings, a share that is none of the steps).
#include "platform/engine.hpp"
#include "platform/ui.hpp"

#include <string>
#include <vector>

class RenderScaleSetting : public dr::Component {
public:
    dr::Ref<dr::Text> valueText;  // "75%" or "AUTO"
    dr::Ref<dr::Text> hintText;   // what the choice means, in a few words

    void onStart() override;

    // The arrows: the next larger step (after 100 %, automatic; after that, 50 % again) and
    // the next smaller one, the other way round.
    void NextRenderScale();
    void PreviousRenderScale();

    // The steps in the arrows' order.
    static const std::vector<dr::DisplaySettings>& steps();
    static dr::DisplaySettings after(const dr::DisplaySettings& s);
    static dr::DisplaySettings before(const dr::DisplaySettings& s);
    static std::string caption(const dr::DisplaySettings& s);
    static std::string hint(const dr::DisplaySettings& s);

private:
    void choose(const dr::DisplaySettings& s);
    void show();
};
