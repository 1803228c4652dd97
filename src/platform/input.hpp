#pragma once
// Touches, keys and the named on-screen (virtual) buttons.
//
// Backends feed raw state (a touch's position, a key or button being down) at any time
// between frames; the engine works out phases and edges once at the start of each frame.
//
// Edges are read in two places. Frame code (onFrame, sequences) sees the edges of the
// current frame. Physics-step code sees every edge that happened since the previous
// physics step, exactly once: a press in a frame that runs no physics step is still
// seen by the next step, and a frame with two steps reports it to the first only.
// That holds while the game runs; edges of a frame frozen at time scale 0 are dropped
// (the game's rules lose input given on a frozen screen), so they never reach the thaw.
#include "platform/math.hpp"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace dr {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position{0};  // screen pixels, origin at the bottom-left
    TouchPhase phase = TouchPhase::Began;
};

enum class Key { A, D, Space, Escape, F, G, H, J, K, L, Left, Right, Up, Down, Return, Count };

class Time;

class Input {
public:
    // ---- queries (the right edge set is picked by the caller's context) ----
    const std::vector<Touch>& touches() const { return touchList; }
    int touchCount() const { return int(touchList.size()); }
    const Touch& getTouch(int i) const { return touchList.at(std::size_t(i)); }

    bool getKeyDown(Key k) const;
    bool getKey(Key k) const { return keys[idx(k)].held; }
    bool getKeyUp(Key k) const;

    bool getButtonDown(const std::string& name) const;
    bool getButton(const std::string& name) const;
    bool getButtonUp(const std::string& name) const;

    int screenWidth() const { return width; }
    int screenHeight() const { return height; }

    // ---- backend feed ----
    void setScreenSize(int w, int h) {
        width = w;
        height = h;
    }
    // A finger is on the screen at `position`; call every frame it stays down.
    void touchDown(int fingerId, Vec2 position);
    void touchUp(int fingerId);
    void touchCancel(int fingerId);
    void setKey(Key k, bool down);
    void setButton(const std::string& name, bool down);
    // The named buttons a gamepad's south (A) and west (X) face buttons hold while a game
    // is played; none when empty. The game names them.
    std::string padSouthButton, padWestButton;

    // ---- engine ----
    void beginFrame();             // works out phases and frame edges
    void endPhysicsStep();         // the step has seen the pending edges
    void dropPendingEdges();       // a frozen frame: no step will see them
    void setPhysicsContext(bool inStep) { physicsContext = inStep; }

private:
    struct EdgeState {
        bool raw = false;        // what the backend says now
        bool held = false;       // state for this frame
        bool down = false;       // went down this frame
        bool up = false;         // went up this frame
        bool pendingDown = false;  // not yet seen by a physics step
        bool pendingUp = false;
        int downEvents = 0, upEvents = 0;  // since the last frame
        void feed(bool isDown);
        void frame();
        void stepped() { pendingDown = pendingUp = false; }
    };
    struct RawTouch {
        Vec2 position{0};
        Vec2 lastPosition{0};
        bool down = true;
        bool canceled = false;
        bool reported = false;  // a Began has been reported
        bool finished = false;  // Ended or Canceled has been reported
    };

    static std::size_t idx(Key k) { return std::size_t(k); }

    std::array<EdgeState, std::size_t(Key::Count)> keys{};
    std::map<std::string, EdgeState> buttons;
    std::vector<std::pair<int, RawTouch>> rawTouches;  // in the order fingers came down
    RawTouch* findTouch(int fingerId);
    std::vector<Touch> touchList;
    int width = 1920, height = 1080;
    bool physicsContext = false;
};

}  // namespace dr
