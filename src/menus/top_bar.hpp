#pragma once
// TopBar: keeps the one top bar with the blood balance ("TopBarCanvac") across scene loads.
// The first one created survives and becomes `Instance`; the copy every later scene brings
// removes itself at creation.
#include "platform/object.hpp"

class TopBar : public dr::Component {
public:
    static inline dr::Ref<TopBar> Instance;

    ~TopBar() override;
    void onCreate() override;
    void onDestroy() override;
};
