#pragma once
// The desktop's window lives in a module of its own (drumroll-window.so: the SDL backend,
// the renderer, the mixer and the window's run), opened only when a window is asked for, so
// a headless run, simulate and the tools start without loading SDL, OpenGL and the dozens
// of libraries those bring (X11, Wayland, PulseAudio, ALSA, codecs...). The module holds
// none of the game: it uses the game of the executable that opens it.
#include "app/cli.hpp"

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace dr::app {

// What a window module offers, under the C name kWindowModuleEntry. The game checks that the
// module was built with it (the same version, the same Options) before it runs anything.
struct WindowModuleEntry {
    unsigned magic;                  // kWindowModuleMagic
    const char* version;             // the game's version the module was built with
    std::size_t optionsSize;         // sizeof(Options) in that build
    WindowRunner run;                // as runWindow: status, or -1 and why when no window can be had
};

inline constexpr unsigned kWindowModuleMagic = 0x44525731;  // "DRW1"
inline constexpr const char* kWindowModuleEntry = "drumroll_window_entry";

// This build's entry to `run`.
constexpr WindowModuleEntry windowModuleEntry(WindowRunner run) {
    return {kWindowModuleMagic, DRUMROLL_VERSION, sizeof(Options), run};
}

// The module's file: the first of `candidates` (relative ones are taken from the folder of
// the running executable) that exists; when none does, the first, so that is the one named.
std::vector<std::string> windowModulePlaces(const std::vector<std::string>& candidates);

// Opens the first existing module of `places` and plays in its window. Returns the window's
// status, or -1 with `whyNot` when the module says no window can be had here (no display)
// so the caller plays headless. A module that is missing, cannot be loaded, offers no
// entry or belongs to another build is a broken installation: one line on `err` saying
// which file and why, and status 1; the module is never run then.
int runWindowModule(const std::vector<std::string>& places, const Options& options,
                    std::string& whyNot, std::ostream& err);

// The window runner of the desktop game: without a display server (DISPLAY, WAYLAND_DISPLAY
// or SDL_VIDEODRIVER) -1 at once, with nothing loaded; else runWindowModule over `candidates`.
int runDesktopWindow(const std::vector<std::string>& candidates, const Options& options,
                     std::string& whyNot, std::ostream& err);

}  // namespace dr::app
