#pragma once
// TopBar: keeps the one top bar with the blood balance ("TopBarCanvac") across scene loads.
// The first one created in an engine survives and becomes that engine's `Instance`; the copy
// every later scene brings removes itself at creation.
#include "platform/object.hpp"

namespace dr {
class Engine;
}

class TopBar : public dr::Component {
public:
    static dr::Ref<TopBar>& Instance(dr::Engine& engine);

    void onCreate() override;
    void onDestroy() override;
};
