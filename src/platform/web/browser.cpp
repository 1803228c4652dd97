#include "platform/web/browser.hpp"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdlib>
#include <utility>

namespace dr::web {

namespace {

std::function<bool()>& frameFunction() {
    static std::function<bool()> f;
    return f;
}

std::function<void(bool)>& visibilityHandler() {
    static std::function<void(bool)> f;
    return f;
}

void oneFrame() {
    auto& f = frameFunction();
    if (f && !f()) {
        emscripten_cancel_main_loop();
        f = nullptr;
    }
}

}  // namespace

}  // namespace dr::web

// The page's visibilitychange, pagehide and pageshow events land here.
extern "C" EMSCRIPTEN_KEEPALIVE void drumroll_page_visibility(int hidden) {
    if (auto& h = dr::web::visibilityHandler()) h(hidden != 0);
}

// Listens for the page being hidden, left or shown again. One departure can send more than
// one event (closing a tab sends visibilitychange and pagehide); the engine hears only
// changes.
EM_JS(void, drumroll_listen_for_visibility, (), {
    if (Module['drumrollListening']) return;
    Module['drumrollListening'] = true;
    document.addEventListener('visibilitychange', function() {
        _drumroll_page_visibility(document.visibilityState === 'hidden' ? 1 : 0);
    });
    window.addEventListener('pagehide', function() { _drumroll_page_visibility(1); });
    window.addEventListener('pageshow', function() {
        if (document.visibilityState !== 'hidden') _drumroll_page_visibility(0);
    });
});

EM_JS(int, drumroll_canvas_size, (double maxRatio, int* out), {
    var c = Module['canvas'];
    if (!c) return 0;
    var ratio = Math.min(window.devicePixelRatio || 1, maxRatio);
    var cssW = Math.max(1, c.clientWidth), cssH = Math.max(1, c.clientHeight);
    var w = Math.max(1, Math.round(cssW * ratio)), h = Math.max(1, Math.round(cssH * ratio));
    if (c.width !== w || c.height !== h) {
        c.width = w;
        c.height = h;
    }
    HEAP32[out >> 2] = cssW;
    HEAP32[(out >> 2) + 1] = cssH;
    HEAP32[(out >> 2) + 2] = w;
    HEAP32[(out >> 2) + 3] = h;
    return 1;
});

EM_JS(void, drumroll_show_ended, (), {
    if (Module['onGameEnded']) Module['onGameEnded']();
});

namespace dr::web {

void runFrames(std::function<bool()> frame) {
    frameFunction() = std::move(frame);
    // 0 frames per second: the browser's own refresh (requestAnimationFrame).
    emscripten_set_main_loop(&oneFrame, 0, 1);
    std::abort();  // not reached: the call above leaves through the browser
}

bool fitCanvas(int& cssW, int& cssH, int& drawW, int& drawH) {
    int size[4] = {0, 0, 0, 0};
    if (!drumroll_canvas_size(kMaxPixelRatio, size)) return false;
    cssW = size[0], cssH = size[1], drawW = size[2], drawH = size[3];
    return true;
}

void onPageVisibility(std::function<void(bool hidden)> handler) {
    visibilityHandler() = std::move(handler);
    drumroll_listen_for_visibility();
}

void showEnded() { drumroll_show_ended(); }

}  // namespace dr::web
