/*
 * Hands web links to the system's opener, rewriting store links first; other links get only the
 * base class call.
 */
#include "platform/sdl/sdl_platform.hpp"

#include <SDL.h>

namespace dr::sdl {

void SdlPlatform::openURL(const std::string& url) {
    Platform::openURL(url);
    const std::string market = "market://details?id=";
    std::string target;
    // rfind from position 0 matches only a prefix.
    if (url.rfind(market, 0) == 0)
        target = "https://play.google.com/store/apps/details?id=" + url.substr(market.size());
    else if (url.rfind("https://", 0) == 0)
        target = url;
    else
        return;
    SDL_OpenURL(target.c_str());
}

}  // namespace dr::sdl
