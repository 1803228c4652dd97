#include "app/web/web_probe.hpp"

#include "app/ui_driver.hpp"
#include "hud/ui_manager.hpp"
#include "menus/main_menu_manager.hpp"
#include "platform/ui_layout.hpp"
#include "vehicle/main_roller.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace dr::app {

namespace {

Engine* probed = nullptr;

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

void setProbedEngine(Engine* engine) { probed = engine; }

std::string probeJson(Engine& e) {
    std::ostringstream o;
    o << "{\"scene\":" << quoted(e.activeSceneName()) << ",\"frame\":" << e.time.frameCount()
      << ",\"timeScale\":" << e.time.timeScale()
      << ",\"screen\":[" << e.input.screenWidth() << "," << e.input.screenHeight() << "],\"buttons\":[";
    // Where each button is drawn (the layout the renderer and the touch hit test share),
    // in pixels of the drawing buffer, origin bottom left.
    const std::vector<UiNode> nodes = collectUi(e);
    bool first = true;
    for (Button* b : pressableButtons(e)) {
        auto node = std::find_if(nodes.begin(), nodes.end(), [&](const UiNode& n) { return n.object == &b->gameObject(); });
        if (node == nodes.end() || !node->interactive) continue;
        const ScreenRect& r = node->box;
        // Only where a finger at its middle would press it (not under another layer).
        if (hitButton(nodes, r.center()) != b) continue;
        // A held button (boost, the lane buttons) reports as its virtual button.
        if (!b->virtualButton.empty()) {
            o << (first ? "" : ",") << "{\"op\":" << quoted("button:" + b->virtualButton) << ",\"arg\":\"\""
              << ",\"rect\":[" << r.min.x << "," << r.min.y << "," << r.max.x << "," << r.max.y << "]}";
            first = false;
        }
        for (const Button::Action& a : b->actions) {
            o << (first ? "" : ",") << "{\"op\":" << quoted(a.operation) << ",\"arg\":" << quoted(a.argument)
              << ",\"rect\":[" << r.min.x << "," << r.min.y << "," << r.max.x << "," << r.max.y << "]}";
            first = false;
        }
    }
    o << "]";
    if (auto* menu = e.findComponent<MainMenuManager>("MainMenuManager")) {
        const bool loading = menu->loadingCanvac && menu->loadingCanvac->enabled;
        o << ",\"loading\":" << (loading ? "true" : "false");
        if (loading && menu->tipsText && isOnScreen(menu->tipsText->gameObject())) o << ",\"tip\":" << quoted(menu->tipsText->text);
    }
    if (auto* ui = e.findComponent<UIManager>("UIManager")) {
        o << ",\"paused\":" << (ui->pauseCanvas && ui->pauseCanvas->enabled ? "true" : "false");
        o << ",\"dead\":" << (ui->deadScreenCanvas && ui->deadScreenCanvas->enabled ? "true" : "false");
    }
    if (auto* roller = e.findComponent<MainRoller>("MainRoller"))
        o << ",\"lane\":" << roller->transform().position().z << ",\"boostLeft\":" << roller->boostingStorage;
    o << ",\"boostHeld\":" << (e.input.getButton("BoostButton") ? "true" : "false");
    // The render scale the player chose: a share of the canvas, or "auto".
    const DisplaySettings& display = e.display.settings();
    if (display.autoRenderScale)
        o << ",\"renderScale\":\"auto\"";
    else
        o << ",\"renderScale\":" << display.renderScale;
    o << "}";
    return o.str();
}

}  // namespace dr::app

// The page's JavaScript reads it with Module.ccall('drumroll_probe', 'string').
extern "C" EMSCRIPTEN_KEEPALIVE const char* drumroll_probe() {
    static std::string text;
    text = dr::app::probed ? dr::app::probeJson(*dr::app::probed) : std::string("{}");
    return text.c_str();
}
