/*
 * Turns parameters set by game code into state changes, and the time spent in a state into a Look.
 * Setters store a value and mark the animator dirty; update then takes the transitions whose
 * conditions hold, and enter notes the time on both clocks. From that, stateTime gives the age of
 * the state and look evaluates its tracks. The controller's building methods return references
 * into vectors, so a later addition may invalidate them.
 */
#include "platform/animation.hpp"

#include "platform/engine.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace dr {

namespace {
constexpr float kPi = 3.14159265f;
}  // namespace

// Progress outside 0 to 1 is clamped first. At 0.5, In gives 0.25, Out 0.875 and Bump 1, while
// OutBack is already past its goal at about 1.09.
float ease(Ease e, float p) {
    p = clamp01(p);
    switch (e) {
        case Ease::Linear: return p;
        case Ease::In: return p * p;
        case Ease::Out: return 1 - (1 - p) * (1 - p) * (1 - p);
        case Ease::OutBack: {
            const float c = 1.70158f;
            const float q = p - 1;
            return 1 + (c + 1) * q * q * q + c * q * q;
        }
        // Zero progress keeps the blend in Curve::at on the earlier key's value until the next key
        // takes over.
        case Ease::Hold: return 0;
        case Ease::Bump: return std::sin(kPi * p);
    }
    return p;
}

// The keys give a base value and the wave is added to it, so a curve without keys swings around 0.
// Keys must be in ascending time.
float Curve::at(float t) const {
    float v = 0;
    if (!keys.empty()) {
        if (t <= keys.front().time) {
            v = keys.front().value;
        } else if (t >= keys.back().time) {
            v = keys.back().value;
            // A bump ends where it began.
            if (keys.size() >= 2 && keys[keys.size() - 2].ease == Ease::Bump) v = keys[keys.size() - 2].value;
        } else {
            // Finds the last key that is due; the two checks above ensure that another follows it.
            // Of two keys at the same time the later one wins, which makes a sudden jump possible.
            std::size_t i = 0;
            while (i + 1 < keys.size() && keys[i + 1].time <= t) ++i;
            const Key& a = keys[i];
            const Key& b = keys[i + 1];
            const float span = b.time - a.time;
            const float p = span > 0 ? (t - a.time) / span : 1;
            // From value 0 at 0 s to 10 at 2 s, t = 0.5 gives p = 0.25: 2.5 with Linear, 0.625
            // with In.
            v = a.value + (b.value - a.value) * ease(a.ease, p);
        }
    }
    if (waveAmplitude != 0 && t >= waveFrom) {
        const float w = t - waveFrom;
        float amplitude = waveAmplitude;
        // The ease clamps its input, so the wave stays at zero once the fade is over. An amplitude
        // of 4 fading linearly over 2 s is 3 after 0.5 s.
        if (waveFadeOut > 0) amplitude *= 1 - ease(waveFadeEase, w / waveFadeOut);
        v += amplitude * std::sin(w * 2 * kPi * waveHz + wavePhase);
    }
    return v;
}

// Asking again for the same name extends the same state. The first state added becomes the
// default, because playing starts at index 0.
AnimState& AnimatorController::state(const std::string& stateName) {
    for (auto& s : states)
        if (s.name == stateName) return s;
    states.push_back({});
    states.back().name = stateName;
    return states.back();
}

const AnimState* AnimatorController::find(const std::string& stateName) const {
    int i = index(stateName);
    return i < 0 ? nullptr : &states[std::size_t(i)];
}

int AnimatorController::index(const std::string& stateName) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName) return int(i);
    return -1;
}

// Transitions are tried in the order they were added, so the order of these calls sets their
// priority. The returned reference lets the caller set exitTime or restarts.
Transition& AnimatorController::on(const std::string& from, const std::string& to, std::vector<Condition> when) {
    transitions.push_back({from, to, std::move(when)});
    return transitions.back();
}

Transition& AnimatorController::fromAny(const std::string& to, std::vector<Condition> when) {
    return on({}, to, std::move(when));
}

Transition& AnimatorController::after(const std::string& from, const std::string& to, float seconds) {
    Transition& t = on(from, to, {});
    t.exitTime = seconds;
    return t;
}

Look evaluate(const AnimState& s, float t) {
    Look l;
    // Channels a track drives start from nothing and add up; the others keep the rest look.
    bool driven[int(Channel::Interactive) + 1] = {};
    float sum[int(Channel::Interactive) + 1] = {};
    for (const Track& tr : s.tracks) {
        driven[int(tr.channel)] = true;
        // Two Scale tracks at 1 and 0.2 give 1.2, but a lone track at 0.2 gives 0.2, since the
        // rest value of 1 is not added.
        sum[int(tr.channel)] += tr.curve.at(t);
    }
    auto get = [&](Channel c, float rest) { return driven[int(c)] ? sum[int(c)] : rest; };
    l.scale = get(Channel::Scale, 1);
    l.alpha = clamp01(get(Channel::Alpha, 1));
    l.offset = {get(Channel::OffsetX, 0), get(Channel::OffsetY, 0)};
    l.tint = {get(Channel::TintR, 1), get(Channel::TintG, 1), get(Channel::TintB, 1), 1};
    l.flash = {get(Channel::FlashR, 1), get(Channel::FlashG, 1), get(Channel::FlashB, 1),
               clamp01(get(Channel::FlashA, 0))};
    // Curves carry only floats, so the on-off channels switch at one half.
    l.hidden = get(Channel::Hidden, 0) > 0.5f;
    l.interactive = get(Channel::Interactive, 1) > 0.5f;
    // The last due key in list order wins, so the keys must be in ascending time.
    for (const TextKey& k : s.text)
        if (t >= k.time) l.text = k.text;
    l.pose = s.pose;
    return l;
}

// ---- Animator ----

Animator::Param* Animator::param(const std::string& name) {
    // The cast to const selects the other overload; without it this method would call itself
    // forever.
    return const_cast<Param*>(std::as_const(*this).param(name));
}

const Animator::Param* Animator::param(const std::string& name) const {
    if (lastFound && lastFound->first == name) return &lastFound->second;
    auto it = params.find(name);
    // A miss is not remembered, so a parameter created later is still found.
    if (it == params.end()) return nullptr;
    lastFound = const_cast<std::pair<const std::string, Param>*>(&*it);
    return &it->second;
}

void Animator::enlist() {
    // The setters call this as well as onCreate, and the flag keeps the animator from being
    // enlisted twice.
    if (enlisted) return;
    enlisted = true;
    engine().enlist(*this);
}

void Animator::onCreate() { enlist(); }
void Animator::onDestroy() { enlisted = false; }

void Animator::setBool(const std::string& name, bool value) {
    enlist();
    // Creates the entry if needed; from now on it outranks the controller's default, even when the
    // value is false.
    Param& p = params[name];
    if (p.value != value) p.changedAt = engine().time.realtimeSinceStartup();
    p.value = value;
    dirty = true;
}

bool Animator::getBool(const std::string& name) const {
    if (const Param* p = param(name)) return p->value;
    // A parameter never set falls back to the controller's default, and to false where there is
    // none.
    return controller && controller->defaults.count(name) && controller->defaults.at(name);
}

void Animator::setTrigger(const std::string& name) {
    enlist();
    Param& p = params[name];
    // Pending is one flag, not a queue: firing twice before a transition takes it adds 2 to the
    // count but leaves one trigger to consume.
    p.pending = true;
    ++p.fired;
    p.changedAt = engine().time.realtimeSinceStartup();
    dirty = true;
}

void Animator::resetTrigger(const std::string& name) {
    if (Param* p = param(name)) p->pending = false;
}

bool Animator::isTriggerSet(const std::string& name) const {
    const Param* p = param(name);
    return p && p->pending;
}

int Animator::triggerCount(const std::string& name) const {
    const Param* p = param(name);
    return p ? p->fired : 0;
}

bool Animator::consumeTrigger(const std::string& name) {
    Param* p = param(name);
    if (!p || !p->pending) return false;
    p->pending = false;
    return true;
}

double Animator::lastChange(const std::string& name) const {
    const Param* p = param(name);
    return p ? p->changedAt : -1;
}

const std::string& Animator::stateName() const {
    static const std::string none;
    const AnimState* s = state();
    return s ? s->name : none;
}

const AnimState* Animator::state() const {
    if (!controller || current < 0 || current >= int(controller->states.size())) return nullptr;
    return &controller->states[std::size_t(current)];
}

double Animator::clockNow(AnimClock c) const {
    const Time& t = engine().time;
    return c == AnimClock::Real ? t.realtimeSinceStartup() : t.gameClock();
}

double Animator::stateTime() const {
    const AnimState* s = state();
    if (!s) return 0;
    const double entered = s->clock == AnimClock::Real ? enteredReal : enteredGame;
    // Entered at 10 with an offset of 0.5, the state reads 2.5 at time 12.
    return clockNow(s->clock) - entered + timeOffset;
}

Look Animator::look() const {
    const AnimState* s = state();
    // A state shown as laid out counts as entered long ago; the cap limits that huge time before
    // it is narrowed to float.
    return s ? evaluate(*s, float(std::min(stateTime(), 1e6))) : Look{};
}

bool Animator::holds(const Transition& t) const {
    // The offset is taken out again, so it shifts the look but not the moment of leaving.
    if (t.exitTime >= 0 && stateTime() - timeOffset < t.exitTime) return false;
    for (const Condition& c : t.when) {
        switch (c.kind) {
            case Condition::IfTrue:
                if (!getBool(c.parameter)) return false;
                break;
            case Condition::IfFalse:
                if (getBool(c.parameter)) return false;
                break;
            case Condition::Trigger:
                if (!isTriggerSet(c.parameter)) return false;
                break;
        }
    }
    return true;
}

void Animator::enter(int state) {
    current = state;
    // Both clocks are noted, because stateTime picks one by the state's own setting.
    enteredReal = engine().time.realtimeSinceStartup();
    enteredGame = engine().time.gameClock();
}

void Animator::update() {
    if (!controller || controller->states.empty()) return;
    // The controller is a public field and may have been replaced by one with fewer states.
    if (current >= int(controller->states.size())) current = 0;
    // A state with a timed way out is looked at every frame; others when a parameter changed.
    const std::string& here = controller->states[std::size_t(current)].name;
    bool timed = false;
    for (const Transition& t : controller->transitions)
        if (t.exitTime >= 0 && t.from == here) timed = true;
    // With no parameter changed and no timed way out, the outcome would be the same as last time.
    if (!dirty && !timed) return;
    dirty = false;
    // Several transitions may follow one another in a frame, but never loop.
    for (int hop = 0; hop < 4; ++hop) {
        const std::string& name = controller->states[std::size_t(current)].name;
        const Transition* taken = nullptr;
        for (const Transition& t : controller->transitions) {
            if (!t.from.empty() && t.from != name) continue;
            if (!holds(t)) continue;
            taken = &t;
            break;
        }
        if (!taken) return;
        const bool self = taken->to == name;
        // An any-state transition into the current state ends the search, so lower-priority ones
        // after it are not taken while it holds.
        if (self && (!taken->from.empty() || !taken->restarts)) return;  // the state is still wanted
        // Only the triggers of the transition taken are used up; those of others stay pending.
        for (const Condition& c : taken->when)
            if (c.kind == Condition::Trigger) consumeTrigger(c.parameter);
        const int to = controller->index(taken->to);
        if (to < 0) return;
        enter(to);
        dirty = true;  // a trigger still waiting is looked at next frame
        // A restart ends the hops, since a rule resting on a boolean would still hold and restart
        // the state again.
        if (self) return;
    }
}

void Animator::onActivated() {
    // Shown again: a fresh start from the default state with the default parameters.
    for (auto& [name, p] : params) {
        // The number of times a trigger was fired is kept; only value, pending flag and change
        // time go back.
        p.value = controller && controller->defaults.count(name) && controller->defaults.at(name);
        p.pending = false;
        p.changedAt = -1;
    }
    enter(0);
    dirty = true;
}

}  // namespace dr
