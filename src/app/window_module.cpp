#include "app/window_module.hpp"

#ifndef __EMSCRIPTEN__  // the browser's program has its window linked in

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <dlfcn.h>

namespace dr::app {

namespace {

namespace fs = std::filesystem;

fs::path executableFolder() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return self.parent_path();
}

std::string lastLoadError() {
    const char* e = dlerror();
    return e ? printable(e) : std::string("unknown error");
}

}  // namespace

std::vector<std::string> windowModulePlaces(const std::vector<std::string>& candidates) {
    fs::path folder = executableFolder();
    std::vector<std::string> places;
    for (const auto& c : candidates) {
        fs::path p(c);
        places.push_back((p.is_relative() && !folder.empty() ? (folder / p).lexically_normal() : p).string());
    }
    return places;
}

int runWindowModule(const std::vector<std::string>& places, const Options& options,
                    std::string& whyNot, std::ostream& err) {
    std::string path;
    for (const auto& p : places) {
        std::error_code ec;
        if (fs::exists(p, ec)) {
            path = p;
            break;
        }
    }
    if (path.empty()) {
        err << "drumroll: the window's module is missing (looked for";
        for (std::size_t i = 0; i < places.size(); ++i) err << (i ? " and " : " ") << printable(places[i]);
        err << "); reinstall the game, or play with --headless\n";
        return 1;
    }
    // Every symbol is bound now, so a module that does not fit this game fails here with its
    // reason, not in the middle of a frame.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        err << "drumroll: the window's module " << printable(path) << " cannot be loaded: " << lastLoadError()
            << "\n";
        return 1;
    }
    dlerror();
    auto* entry = static_cast<const WindowModuleEntry*>(dlsym(module, kWindowModuleEntry));
    if (!entry) {
        err << "drumroll: " << printable(path) << " is not a window module of the game: " << lastLoadError() << "\n";
        dlclose(module);
        return 1;
    }
    const WindowModuleEntry mine = windowModuleEntry(nullptr);
    if (entry->magic != mine.magic || !entry->version || std::strcmp(entry->version, mine.version) != 0 ||
        entry->optionsSize != mine.optionsSize || !entry->run) {
        std::string theirs = entry->magic == mine.magic && entry->version ? printable(entry->version) : "unknown";
        err << "drumroll: the window's module " << printable(path) << " belongs to another build of the game (version "
            << theirs << ", this is " << mine.version << "); reinstall the game\n";
        dlclose(module);
        return 1;
    }
    // The module stays loaded to the end: the window's libraries leave threads and exit
    // handlers behind them.
    return entry->run(options, whyNot);
}

int runDesktopWindow(const std::vector<std::string>& candidates, const Options& options,
                     std::string& whyNot, std::ostream& err) {
#ifdef __linux__
    // Without a display server SDL may still find an off-screen video path and play a game
    // nobody sees; the headless run is what such a machine wants.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) {
        whyNot = "DISPLAY is not set";
        return -1;
    }
#endif
    return runWindowModule(windowModulePlaces(candidates), options, whyNot, err);
}

}  // namespace dr::app

#endif
