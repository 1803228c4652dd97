#include "platform/sdl/input_mapper.hpp"

#include "platform/ads.hpp"
#include "platform/engine.hpp"
#include "platform/ui.hpp"
#include "platform/ui_layout.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace dr::sdl {

namespace {

// Who holds a key or a named button: several sources may hold the same one (the D key and
// the right arrow, a finger and the controller's A button); it goes up when the last lets go.
using Source = std::int64_t;
constexpr Source kKeyboardSource = 1LL << 40;
constexpr Source kFingerSource = 2LL << 40;
constexpr Source kPadSource = 3LL << 40;

constexpr float kStickDown = 0.5f;  // of the full stick travel
constexpr float kStickUp = 0.3f;

// A button the gamepad or the arrow keys can move the focus to.
struct FocusTarget {
    Button* button = nullptr;
    ScreenRect box;
};

struct Finger {
    int id = 0;            // the engine's finger id
    bool onButton = false;  // started on a button: not a swipe
    bool adClose = false;   // started on the advertisement's close button
    Ref<Button> button;
    std::string virtualName;
    Vec2 position{0};
};

}  // namespace

struct InputMapper::Impl {
    std::map<std::int64_t, Finger> fingers;  // by SDL finger id; the mouse has its own key
    std::map<Key, std::set<Source>> keyHolders;
    std::map<std::string, std::set<Source>> buttonHolders;
    std::vector<SDL_GameController*> pads;
    bool padsStarted = false;
    // Menu focus: the button a confirm would press, shown once a key or a pad navigates
    // and hidden again by a touch or the mouse.
    Ref<Button> focus;
    Ref<Button> drawnFocus;  // the button whose `focused` flag is set
    bool focusShown = false;
    std::map<std::pair<SDL_JoystickID, int>, bool> stickNavigated;  // per pad and axis

    static constexpr std::int64_t kMouseKey = INT64_MIN;

    int freeFingerId() const {
        for (int id = 0;; ++id)
            if (std::none_of(fingers.begin(), fingers.end(), [&](const auto& f) { return f.second.id == id; }))
                return id;
    }

    void holdKey(Engine& e, Key k, Source s, bool down) {
        auto& h = keyHolders[k];
        if (down)
            h.insert(s);
        else
            h.erase(s);
        e.input.setKey(k, !h.empty());
    }

    void holdButton(Engine& e, const std::string& name, Source s, bool down) {
        auto& h = buttonHolders[name];
        if (down)
            h.insert(s);
        else
            h.erase(s);
        e.input.setButton(name, !h.empty());
    }

    std::vector<UiNode> visible(Engine& e) {
        return collectUi(e);
    }

    // Buttons in reach of the focus: on screen, pressable, the top-most thing at their
    // centre (so not under a dialog), and above the run's own controls, whose buttons the
    // pad and the keys already drive. None while a run is being played.
    std::vector<FocusTarget> focusTargets(Engine& e, const std::vector<UiNode>& nodes) {
        int controlsLayer = -1;
        for (const UiNode& n : nodes) {
            auto* b = n.object->getComponent<Button>();
            if (b && b->enabled && b->interactable && n.interactive && !b->virtualButton.empty())
                controlsLayer = std::max(controlsLayer, n.canvasIndex);
        }
        const ScreenRect screen{{0, 0}, {float(e.input.screenWidth()), float(e.input.screenHeight())}};
        std::vector<FocusTarget> out;
        for (const UiNode& n : nodes) {
            auto* b = n.object->getComponent<Button>();
            if (!b || !b->enabled || !b->interactable || !n.interactive || !b->virtualButton.empty()) continue;
            if (n.canvasIndex <= controlsLayer || !screen.contains(n.box.center())) continue;
            if (hitButton(nodes, n.box.center()) != b) continue;
            out.push_back({b, n.box});
        }
        return out;
    }

    // The button the focus lands on first: the one nearest the middle of the screen.
    static Button* firstTarget(Engine& e, const std::vector<FocusTarget>& targets) {
        const Vec2 middle{float(e.input.screenWidth()) * 0.5f, float(e.input.screenHeight()) * 0.5f};
        const FocusTarget* best = nullptr;
        for (const auto& t : targets)
            if (!best || glm::length(t.box.center() - middle) < glm::length(best->box.center() - middle)) best = &t;
        return best ? best->button : nullptr;
    }

    // True when a menu is up: the pad's buttons and the arrow keys then move the focus.
    bool inMenu(Engine& e) { return !focusTargets(e, visible(e)).empty(); }

    // Moves the focus to the nearest button in `dir` (y up), preferring ones in line.
    void moveFocus(Engine& e, Vec2 dir) {
        auto targets = focusTargets(e, visible(e));
        const FocusTarget* current = nullptr;
        for (const auto& t : targets)
            if (t.button == focus.get()) current = &t;
        if (!current || !focusShown) {
            focus = firstTarget(e, targets);
            focusShown = focus.get() != nullptr;
            return;
        }
        const FocusTarget* best = nullptr;
        float bestScore = 0;
        for (const auto& t : targets) {
            if (&t == current) continue;
            const Vec2 d = t.box.center() - current->box.center();
            const float along = glm::dot(d, dir);
            if (along <= 1) continue;
            const float score = along + 2 * glm::length(d - dir * along);
            if (!best || score < bestScore) {
                best = &t;
                bestScore = score;
            }
        }
        if (best) focus = best->button;
    }

    // Tab: the next button in drawing order, round to the first.
    void nextFocus(Engine& e) {
        auto targets = focusTargets(e, visible(e));
        if (targets.empty()) return;
        auto it = std::find_if(targets.begin(), targets.end(), [&](const FocusTarget& t) { return t.button == focus.get(); });
        if (it == targets.end() || !focusShown)
            focus = firstTarget(e, targets);
        else
            focus = (std::next(it) == targets.end() ? targets.front() : *std::next(it)).button;
        focusShown = true;
    }

    // Return or the pad's confirm: presses the focused button, or shows the focus first.
    void confirmFocus(Engine& e) {
        auto targets = focusTargets(e, visible(e));
        bool reachable = std::any_of(targets.begin(), targets.end(), [&](const FocusTarget& t) { return t.button == focus.get(); });
        if (focusShown && reachable) {
            focus->press();
            return;
        }
        focus = firstTarget(e, targets);
        focusShown = focus.get() != nullptr;
    }

    // Escape, the pad's B, a phone's back key: the top-most visible button that leaves its
    // screen. False when there is none.
    bool pressBack(Engine& e) {
        if (e.ads().isShowing()) return false;
        auto nodes = visible(e);
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
            auto* b = it->object->getComponent<Button>();
            if (b && b->back && b->enabled && b->interactable && it->interactive) {
                b->press();
                return true;
            }
        }
        return false;
    }

    // Keeps the drawn ring on the focused button, and the focus on the screen in front:
    // when its button goes (a dialog closed, a new scene), the focus moves to the new one.
    void updateFocus(Engine& e) {
        Button* want = nullptr;
        if (focusShown) {
            auto targets = focusTargets(e, visible(e));
            bool reachable = std::any_of(targets.begin(), targets.end(), [&](const FocusTarget& t) { return t.button == focus.get(); });
            if (!reachable && !targets.empty()) focus = firstTarget(e, targets);
            if (reachable || !targets.empty()) want = focus.get();
        }
        if (drawnFocus.get() != want) {
            if (Button* old = drawnFocus.get()) old->focused = false;
            drawnFocus = want;
        }
        if (want) want->focused = true;
    }

    // Escape and the controller's Start: the on-screen button that answers the pause key
    // (the pause button while playing, resume while paused).
    void pressPauseOrResume(Engine& e) {
        if (e.ads().isShowing()) return;
        auto nodes = visible(e);
        Button* best = nullptr;
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
            auto* b = it->object->getComponent<Button>();
            if (b && b->enabled && b->interactable && it->interactive && b->pauseKey > 0 &&
                (!best || b->pauseKey > best->pauseKey))
                best = b;
        }
        if (best) best->press();
    }

    void fingerDown(Engine& e, std::int64_t key, Vec2 p) {
        if (fingers.count(key)) {
            fingerMove(e, key, p);
            return;
        }
        Finger f;
        f.id = freeFingerId();
        f.position = p;
        focusShown = false;
        if (e.ads().isShowing()) {
            // The advertisement takes every touch; only its close button answers.
            f.onButton = true;
            f.adClose = adCloseRect(e.input.screenWidth(), e.input.screenHeight()).contains(p);
        } else if (Button* b = hitButton(visible(e), p)) {
            f.onButton = true;
            f.button = b;
            if (!b->virtualButton.empty() && b->interactable) {
                f.virtualName = b->virtualButton;
                holdButton(e, f.virtualName, kFingerSource + f.id, true);
            }
            b->held = b->interactable;
        } else {
            e.input.touchDown(f.id, p);
        }
        fingers.emplace(key, std::move(f));
    }

    bool insideButton(Engine& e, const Finger& f, Vec2 p) {
        Button* b = f.button.get();
        if (!b) return false;
        for (const UiNode& n : visible(e))
            if (n.object == &b->gameObject()) return n.box.contains(p);
        return false;
    }

    void fingerMove(Engine& e, std::int64_t key, Vec2 p) {
        auto it = fingers.find(key);
        if (it == fingers.end()) return;
        Finger& f = it->second;
        f.position = p;
        if (!f.onButton) {
            e.input.touchDown(f.id, p);
        } else if (Button* b = f.button.get(); b && f.virtualName.empty()) {
            b->held = b->interactable && insideButton(e, f, p);
        }
    }

    // `click`: a release (a cancel never clicks).
    void fingerUp(Engine& e, std::int64_t key, bool click) {
        auto it = fingers.find(key);
        if (it == fingers.end()) return;
        Finger f = std::move(it->second);
        fingers.erase(it);
        if (!f.onButton) {
            if (click)
                e.input.touchUp(f.id);
            else
                e.input.touchCancel(f.id);
            return;
        }
        if (f.adClose) {
            if (click && e.ads().isShowing() &&
                adCloseRect(e.input.screenWidth(), e.input.screenHeight()).contains(f.position))
                e.ads().close();
            return;
        }
        if (!f.virtualName.empty()) holdButton(e, f.virtualName, kFingerSource + f.id, false);
        if (Button* b = f.button.get()) {
            b->held = false;
            if (click && f.virtualName.empty() && insideButton(e, f, f.position)) b->press();
        }
    }

    void releaseAll(Engine& e) {
        std::vector<std::int64_t> keys;
        for (auto& [k, f] : fingers) keys.push_back(k);
        for (auto k : keys) fingerUp(e, k, false);
        for (auto& [k, holders] : keyHolders) {
            holders.clear();
            e.input.setKey(k, false);
        }
        for (auto& [name, holders] : buttonHolders) {
            holders.clear();
            e.input.setButton(name, false);
        }
    }

    void keyEvent(Engine& e, const SDL_KeyboardEvent& k, bool down) {
        if (k.repeat) return;
        const Source s = kKeyboardSource + k.keysym.scancode;
        auto hold = [&](Key key) { holdKey(e, key, s, down); };
        switch (k.keysym.scancode) {
            case SDL_SCANCODE_A: hold(Key::A); break;
            case SDL_SCANCODE_D: hold(Key::D); break;
            case SDL_SCANCODE_LEFT:
                hold(Key::Left);
                hold(Key::A);
                if (down && inMenu(e)) moveFocus(e, {-1, 0});
                break;
            case SDL_SCANCODE_RIGHT:
                hold(Key::Right);
                hold(Key::D);
                if (down && inMenu(e)) moveFocus(e, {1, 0});
                break;
            case SDL_SCANCODE_UP:
                hold(Key::Up);
                if (down) moveFocus(e, {0, 1});
                break;
            case SDL_SCANCODE_DOWN:
                hold(Key::Down);
                if (down) moveFocus(e, {0, -1});
                break;
            case SDL_SCANCODE_TAB:
                if (down) nextFocus(e);
                break;
            case SDL_SCANCODE_SPACE: hold(Key::Space); break;
            case SDL_SCANCODE_RETURN:
            case SDL_SCANCODE_KP_ENTER:
                hold(Key::Return);
                if (down) confirmFocus(e);
                break;
            case SDL_SCANCODE_ESCAPE:
            case SDL_SCANCODE_AC_BACK:
                hold(Key::Escape);
                // Back one screen where there is one to go back to; in a run, pause and resume.
                if (down && !pressBack(e)) pressPauseOrResume(e);
                break;
            case SDL_SCANCODE_F: hold(Key::F); break;
            case SDL_SCANCODE_G: hold(Key::G); break;
            case SDL_SCANCODE_H: hold(Key::H); break;
            case SDL_SCANCODE_J: hold(Key::J); break;
            case SDL_SCANCODE_K: hold(Key::K); break;
            case SDL_SCANCODE_L: hold(Key::L); break;
            default: break;
        }
    }

    Source padSource(SDL_JoystickID pad, int control) const { return kPadSource + (Source(pad) << 8) + control; }

    void padButton(Engine& e, const SDL_ControllerButtonEvent& b, bool down) {
        // In a menu the pad moves the focus, confirms and goes back; a release always goes
        // to the run's controls, so nothing held before the menu opened stays held.
        if (down && inMenu(e)) {
            switch (b.button) {
                case SDL_CONTROLLER_BUTTON_DPAD_LEFT: moveFocus(e, {-1, 0}); return;
                case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: moveFocus(e, {1, 0}); return;
                case SDL_CONTROLLER_BUTTON_DPAD_UP: moveFocus(e, {0, 1}); return;
                case SDL_CONTROLLER_BUTTON_DPAD_DOWN: moveFocus(e, {0, -1}); return;
                case SDL_CONTROLLER_BUTTON_A: confirmFocus(e); return;
                case SDL_CONTROLLER_BUTTON_B:
                case SDL_CONTROLLER_BUTTON_BACK:
                    if (!pressBack(e)) pressPauseOrResume(e);
                    return;
                default: break;
            }
        }
        switch (b.button) {
            case SDL_CONTROLLER_BUTTON_DPAD_LEFT: holdKey(e, Key::A, padSource(b.which, b.button), down); break;
            case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: holdKey(e, Key::D, padSource(b.which, b.button), down); break;
            case SDL_CONTROLLER_BUTTON_A:
                if (!e.input.padSouthButton.empty())
                    holdButton(e, e.input.padSouthButton, padSource(b.which, b.button), down);
                break;
            case SDL_CONTROLLER_BUTTON_X:
                if (!e.input.padWestButton.empty())
                    holdButton(e, e.input.padWestButton, padSource(b.which, b.button), down);
                break;
            case SDL_CONTROLLER_BUTTON_START:
                holdKey(e, Key::Escape, padSource(b.which, b.button), down);
                if (down) pressPauseOrResume(e);
                break;
            default: break;
        }
    }

    void padAxis(Engine& e, const SDL_ControllerAxisEvent& a) {
        if (a.axis != SDL_CONTROLLER_AXIS_LEFTX && a.axis != SDL_CONTROLLER_AXIS_LEFTY) return;
        const float v = float(a.value) / 32767.0f;
        // In a menu a push of the stick moves the focus one step; it must come back
        // towards the middle before the next step.
        bool& navigated = stickNavigated[{a.which, a.axis}];
        if (navigated && std::abs(v) < kStickUp) navigated = false;
        if (!navigated && std::abs(v) > kStickDown && inMenu(e)) {
            navigated = true;
            // The stick's y grows downwards; the screen's upwards.
            if (a.axis == SDL_CONTROLLER_AXIS_LEFTX)
                moveFocus(e, {v > 0 ? 1.0f : -1.0f, 0});
            else
                moveFocus(e, {0, v > 0 ? -1.0f : 1.0f});
        }
        if (a.axis != SDL_CONTROLLER_AXIS_LEFTX) return;
        const Source left = padSource(a.which, 100), right = padSource(a.which, 101);
        const bool leftHeld = keyHolders[Key::A].count(left) != 0;
        const bool rightHeld = keyHolders[Key::D].count(right) != 0;
        if (!leftHeld && v < -kStickDown) holdKey(e, Key::A, left, true);
        if (leftHeld && v > -kStickUp) holdKey(e, Key::A, left, false);
        if (!rightHeld && v > kStickDown) holdKey(e, Key::D, right, true);
        if (rightHeld && v < kStickUp) holdKey(e, Key::D, right, false);
    }

    void padRemoved(Engine& e, SDL_JoystickID id) {
        const Source lo = padSource(id, 0), hi = padSource(id, 255);
        for (auto& [k, holders] : keyHolders) {
            if (std::erase_if(holders, [&](Source s) { return s >= lo && s <= hi; })) e.input.setKey(k, !holders.empty());
        }
        for (auto& [name, holders] : buttonHolders) {
            if (std::erase_if(holders, [&](Source s) { return s >= lo && s <= hi; }))
                e.input.setButton(name, !holders.empty());
        }
        if (SDL_GameController* c = SDL_GameControllerFromInstanceID(id)) {
            pads.erase(std::remove(pads.begin(), pads.end(), c), pads.end());
            SDL_GameControllerClose(c);
        }
    }
};

InputMapper::InputMapper() : impl(std::make_unique<Impl>()) {}

InputMapper::~InputMapper() {
    for (SDL_GameController* c : impl->pads) SDL_GameControllerClose(c);
}

void InputMapper::handleEvent(const SDL_Event& ev, Engine& e, int windowW, int windowH, int drawableW, int drawableH) {
    Impl& m = *impl;
    const float sx = windowW > 0 ? float(drawableW) / float(windowW) : 1.0f;
    const float sy = windowH > 0 ? float(drawableH) / float(windowH) : 1.0f;
    // Window coordinates have y down; the engine's screen has its origin at the bottom-left.
    auto fromWindow = [&](int x, int y) { return Vec2{float(x) * sx, float(drawableH) - float(y) * sy}; };
    auto fromTouch = [&](float x, float y) { return Vec2{x * float(drawableW), (1.0f - y) * float(drawableH)}; };

    switch (ev.type) {
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (ev.tfinger.touchId == SDL_MOUSE_TOUCHID) break;  // made up from the mouse, which we read
            const std::int64_t key = std::int64_t(ev.tfinger.fingerId);
            const Vec2 p = fromTouch(ev.tfinger.x, ev.tfinger.y);
            if (ev.type == SDL_FINGERDOWN)
                m.fingerDown(e, key, p);
            else if (ev.type == SDL_FINGERMOTION)
                m.fingerMove(e, key, p);
            else {
                m.fingerMove(e, key, p);
                m.fingerUp(e, key, true);
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
            if (ev.type == SDL_MOUSEBUTTONDOWN) {
                m.fingerDown(e, Impl::kMouseKey, fromWindow(ev.button.x, ev.button.y));
            } else {
                m.fingerMove(e, Impl::kMouseKey, fromWindow(ev.button.x, ev.button.y));
                m.fingerUp(e, Impl::kMouseKey, true);
            }
            break;
        case SDL_MOUSEMOTION:
            if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
            if (m.fingers.count(Impl::kMouseKey)) m.fingerMove(e, Impl::kMouseKey, fromWindow(ev.motion.x, ev.motion.y));
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: m.keyEvent(e, ev.key, ev.type == SDL_KEYDOWN); break;
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* c = SDL_GameControllerOpen(ev.cdevice.which)) m.pads.push_back(c);
            break;
        case SDL_CONTROLLERDEVICEREMOVED: m.padRemoved(e, ev.cdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: m.padButton(e, ev.cbutton, ev.type == SDL_CONTROLLERBUTTONDOWN); break;
        case SDL_CONTROLLERAXISMOTION: m.padAxis(e, ev.caxis); break;
        case SDL_WINDOWEVENT:
            // Fingers and keys let go while the window is away would otherwise stay down.
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST || ev.window.event == SDL_WINDOWEVENT_HIDDEN)
                m.releaseAll(e);
            break;
        case SDL_APP_WILLENTERBACKGROUND: m.releaseAll(e); break;
        default: break;
    }
}

void InputMapper::beginFrame(Engine& e) {
    Impl& m = *impl;
    // Controllers plugged in before start arrive as device-added events once the
    // subsystem runs; only start it inside a real window session.
    if (!m.padsStarted) {
        m.padsStarted = true;
        if (SDL_WasInit(SDL_INIT_VIDEO) && !SDL_WasInit(SDL_INIT_GAMECONTROLLER))
            SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    m.updateFocus(e);
    for (auto& [key, f] : m.fingers) {
        if (!f.onButton) {
            e.input.touchDown(f.id, f.position);
        } else if (!f.virtualName.empty()) {
            m.holdButton(e, f.virtualName, kFingerSource + f.id, true);
            if (Button* b = f.button.get()) b->held = b->interactable;
        }
    }
}

}  // namespace dr::sdl
