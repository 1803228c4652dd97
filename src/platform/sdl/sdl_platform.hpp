#pragma once
// Platform services of the window build: external links open in the desktop's browser.
#include "platform/engine.hpp"

namespace dr::sdl {

class SdlPlatform : public Platform {
public:
    // Store links ("market://details?id=...") open the store's web page on a desktop; only
    // market: and https: links are handed to the system, nothing else is run.
    void openURL(const std::string& url) override;
};

}  // namespace dr::sdl
