#pragma once
// Animation controllers: states, transitions on boolean and trigger parameters, and what
// each state does to its object's look over time.
//
// A controller is shared data, built once by the game and handed to every Animator that
// plays it. An Animator holds its own parameters and current state. The engine takes the
// due transitions of every Animator once a frame (headless too); the look of a state is a
// pure function of the time spent in it, so drawing, touches, scripts and the autopilot
// all see the same thing.
//
// An object switched off and on again starts afresh: its parameters go back to their
// defaults and its controller to the default state, played from its start. Objects that
// are there when their scene starts show their default state as laid out (already played).
#include "platform/math.hpp"
#include "platform/object.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dr {

// What an animation does to an object and everything under it.
struct Look {
    Vec2 offset{0};           // canvas units
    float scale = 1;          // about the object's centre
    float alpha = 1;
    Color tint{1, 1, 1, 1};   // multiplied into colours
    Color flash{1, 1, 1, 0};  // mixed over colours by its alpha
    bool hidden = false;      // neither drawn nor touched
    bool interactive = true;  // false: seen, but touches pass to nothing (a panel on its way out)
    std::string text;         // replaces the labels under the object while not empty
    std::string pose;         // the pose clip of an articulated figure
};

// Shape of the way from one key to the next.
enum class Ease {
    Linear,
    In,       // slow start (quadratic)
    Out,      // slow end (cubic)
    OutBack,  // overshoots a little before settling
    Hold,     // keeps the key's value until the next key
    Bump,     // rises to the next key's value and falls back: half a sine
};

float ease(Ease e, float p);

// One number over a state's time: keys (each with the ease towards the next), flat before
// the first and after the last, plus an optional wave on top that may fade out.
struct Curve {
    struct Key {
        float time = 0;
        float value = 0;
        Ease ease = Ease::Linear;
    };
    std::vector<Key> keys;
    float waveAmplitude = 0;
    float waveHz = 0;
    float wavePhase = 0;     // radians
    float waveFrom = 0;      // seconds into the state the wave starts (its own time starts there)
    float waveFadeOut = 0;   // seconds to fade the wave out after it starts (0: it never fades)
    Ease waveFadeEase = Ease::Linear;

    float at(float t) const;

    static Curve constant(float v) { return Curve{{{0, v}}}; }
    // From `a` at `t0` to `b` at `t1`.
    static Curve ramp(float t0, float a, float t1, float b, Ease e = Ease::Linear) {
        return Curve{{{t0, a, e}, {t1, b}}};
    }
    static Curve wave(float base, float amplitude, float hz, float phase = 0) {
        Curve c = constant(base);
        c.waveAmplitude = amplitude;
        c.waveHz = hz;
        c.wavePhase = phase;
        return c;
    }
};

// Which part of the look a track drives. Tracks on the same channel add up.
enum class Channel { Scale, Alpha, OffsetX, OffsetY, TintR, TintG, TintB, FlashR, FlashG, FlashB, FlashA, Hidden, Interactive };

struct Track {
    Channel channel = Channel::Scale;
    Curve curve;
};

// A label text from a moment of the state on (the latest due key wins).
struct TextKey {
    float time = 0;
    std::string text;
};

enum class AnimClock { Real, Game };

struct AnimState {
    std::string name;
    AnimClock clock = AnimClock::Real;
    std::vector<Track> tracks;
    std::vector<TextKey> text;
    std::string pose;  // clip name an articulated figure plays in this state

    AnimState& track(Channel c, Curve curve) {
        tracks.push_back({c, std::move(curve)});
        return *this;
    }
};

struct Condition {
    enum Kind { IfTrue, IfFalse, Trigger };
    Kind kind = IfTrue;
    std::string parameter;
};

// A transition from one state (or from any state) to another. From any state, the
// transitions are tried in order and the first that holds wins; one that holds for the
// state already playing keeps it playing (unless it may restart it), so the order gives
// priorities. A transition with an exit time waits until its state has played that long.
struct Transition {
    std::string from;  // empty: any state
    std::string to;
    std::vector<Condition> when;  // all must hold
    float exitTime = -1;          // seconds in `from`; < 0: none
    bool restarts = false;        // from any state: may restart the state already playing
};

class AnimatorController {
public:
    std::string name;
    std::vector<AnimState> states;  // the first is the default state
    std::vector<Transition> transitions;
    std::map<std::string, bool> defaults;  // bool parameters that start true

    AnimState& state(const std::string& stateName);  // adds it when missing
    const AnimState* find(const std::string& stateName) const;
    int index(const std::string& stateName) const;  // -1 when missing

    Transition& on(const std::string& from, const std::string& to, std::vector<Condition> when);
    Transition& fromAny(const std::string& to, std::vector<Condition> when);
    Transition& after(const std::string& from, const std::string& to, float seconds);
};

// The look of `s` after `t` seconds in it.
Look evaluate(const AnimState& s, float t);

// Boolean and trigger parameters and the state they lead to.
class Animator : public Component {
public:
    Animator() = default;
    Animator(const Animator&) = delete;  // it remembers where in its own map it last looked
    Animator& operator=(const Animator&) = delete;

    std::shared_ptr<const AnimatorController> controller;

    void setBool(const std::string& name, bool value);
    bool getBool(const std::string& name) const;
    void setTrigger(const std::string& name);
    void resetTrigger(const std::string& name);
    // A trigger stays set until a transition takes it.
    bool isTriggerSet(const std::string& name) const;
    // Times the trigger was fired (tests count them).
    int triggerCount(const std::string& name) const;
    bool consumeTrigger(const std::string& name);
    // Real time (engine clock) when the parameter last changed, or -1.
    double lastChange(const std::string& name) const;

    // The state playing ("" without a controller) and seconds it has played on its clock.
    const std::string& stateName() const;
    const AnimState* state() const;
    double stateTime() const;
    // Extra seconds into every state (so a crowd does not move in step).
    float timeOffset = 0;
    // The look now.
    Look look() const;
    // Takes the transitions that are due (the engine calls it once a frame).
    void update();

    void onCreate() override;
    void onActivated() override;
    void onDestroy() override;

private:
    struct Param {
        bool value = false;
        int fired = 0;
        bool pending = false;
        double changedAt = -1;
    };
    Param* param(const std::string& name);
    const Param* param(const std::string& name) const;
    bool holds(const Transition& t) const;
    void enter(int state);
    double clockNow(AnimClock c) const;
    void enlist();

    std::map<std::string, Param> params;
    // The entry the last lookup found: a component asks for the same parameter step after
    // step. Entries are never removed, so it stays valid.
    mutable std::pair<const std::string, Param>* lastFound = nullptr;
    int current = 0;
    // Clock readings at which the state began; "long ago" for a state shown as laid out.
    double enteredReal = -1e9, enteredGame = -1e9;
    bool dirty = true;
    bool enlisted = false;
};

}  // namespace dr
