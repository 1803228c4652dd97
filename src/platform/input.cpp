/*
 * Turns raw touch, key and button reports into the state that queries read. Reports may come many
 * times between frames; beginFrame folds them into edges, held flags and the touch list. Edges are
 * kept twice: the frame's own set, replaced by each beginFrame, and a pending set that grows until
 * endPhysicsStep clears it. The physics context flag picks the set.
 */
#include "platform/input.hpp"

#include <algorithm>

namespace dr {

void Input::EdgeState::feed(bool isDown) {
    if (isDown == raw) return;
    raw = isDown;
    if (isDown)
        ++downEvents;
    else
        ++upEvents;
}

void Input::EdgeState::frame() {
    // Edges come from counts, not the raw state: a press and release between two frames sets both
    // down and up, with held false.
    down = downEvents > 0;
    up = upEvents > 0;
    held = raw;
    pendingDown = pendingDown || down;
    pendingUp = pendingUp || up;
    downEvents = upEvents = 0;
}

bool Input::getKeyDown(Key k) const {
    const auto& s = keys[idx(k)];
    return physicsContext ? s.pendingDown : s.down;
}

bool Input::getKeyUp(Key k) const {
    const auto& s = keys[idx(k)];
    return physicsContext ? s.pendingUp : s.up;
}

bool Input::getButtonDown(const std::string& name) const {
    auto it = buttons.find(name);
    if (it == buttons.end()) return false;
    return physicsContext ? it->second.pendingDown : it->second.down;
}

bool Input::getButton(const std::string& name) const {
    auto it = buttons.find(name);
    return it != buttons.end() && it->second.held;
}

bool Input::getButtonUp(const std::string& name) const {
    auto it = buttons.find(name);
    if (it == buttons.end()) return false;
    return physicsContext ? it->second.pendingUp : it->second.up;
}

Input::RawTouch* Input::findTouch(int fingerId) {
    // A finished entry stays until the next beginFrame; skipping it gives a finger that comes down
    // again before then an entry of its own.
    for (auto& [id, t] : rawTouches)
        if (id == fingerId && !t.finished) return &t;
    return nullptr;
}

void Input::touchDown(int fingerId, Vec2 position) {
    if (RawTouch* t = findTouch(fingerId)) {
        t->position = position;
        return;
    }
    RawTouch t;
    t.position = t.lastPosition = position;
    rawTouches.emplace_back(fingerId, t);
}

void Input::touchUp(int fingerId) {
    if (RawTouch* t = findTouch(fingerId)) t->down = false;
}

void Input::touchCancel(int fingerId) {
    if (RawTouch* t = findTouch(fingerId)) t->canceled = true;
}

void Input::setKey(Key k, bool down) { keys[idx(k)].feed(down); }

// The first report of a name creates its entry; names not yet fed read as false.
void Input::setButton(const std::string& name, bool down) { buttons[name].feed(down); }

void Input::beginFrame() {
    for (auto& k : keys) k.frame();
    for (auto& [name, b] : buttons) b.frame();

    // Touches whose end was reported last frame are gone now.
    rawTouches.erase(std::remove_if(rawTouches.begin(), rawTouches.end(),
                                    [](const auto& p) { return p.second.finished; }),
                     rawTouches.end());
    touchList.clear();
    for (auto& [id, t] : rawTouches) {
        Touch out;
        out.fingerId = id;
        out.position = t.position;
        if (!t.reported) {
            out.phase = TouchPhase::Began;
            t.reported = true;
            // A touch that began and ended between two frames reports its end next frame.
        } else if (t.canceled) {
            out.phase = TouchPhase::Canceled;
            t.finished = true;
        } else if (!t.down) {
            out.phase = TouchPhase::Ended;
            t.finished = true;
        } else {
            // Compared with the position at the previous beginFrame, so a finger that moved and
            // came back in between is Stationary.
            out.phase = t.position == t.lastPosition ? TouchPhase::Stationary : TouchPhase::Moved;
        }
        t.lastPosition = t.position;
        touchList.push_back(out);
    }
}

void Input::endPhysicsStep() {
    for (auto& k : keys) k.stepped();
    for (auto& [name, b] : buttons) b.stepped();
}

// Only the pending set is cleared; frame code still sees this frame's down and up.
void Input::dropPendingEdges() { endPhysicsStep(); }

}  // namespace dr
