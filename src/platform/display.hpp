#pragma once
// The drawing settings a player chooses: how large the 3D frame is drawn. The engine keeps
// the choice; whoever acts on it listens for changes (the window's renderer applies it at
// once, the app keeps it in the data folder for later games). A headless game keeps and
// shows the choice the same way, with nothing to draw it.
#include <functional>
#include <vector>

namespace dr {

struct DisplaySettings {
    static constexpr float kMinRenderScale = 0.25f, kMaxRenderScale = 1.0f;
    // The share of the window's size the 3D frame is drawn at (the UI is always drawn at
    // full size); in automatic mode the highest share used.
    float renderScale = 1;
    // Lowered automatically, a step at a time, while frames run long.
    bool autoRenderScale = false;

    bool operator==(const DisplaySettings&) const = default;
};

class Display {
public:
    const DisplaySettings& settings() const { return current; }
    // The settings a game starts with (the command line's or those kept from earlier games):
    // taken as they are, nobody told.
    void startWith(const DisplaySettings& s);
    // A change: the share clamped to its range; every listener hears it, in the order they
    // listened, if it differs from what was there.
    void change(const DisplaySettings& s);
    void listen(std::function<void(const DisplaySettings&)> listener) { listeners.push_back(std::move(listener)); }

private:
    DisplaySettings current;
    std::vector<std::function<void(const DisplaySettings&)>> listeners;
};

}  // namespace dr
