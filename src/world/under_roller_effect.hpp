#pragma once
// UnderRollerEffect: keeps the dust effect just below and behind the drum's centre.
#include "platform/engine.hpp"

class UnderRollerEffect : public dr::Component {
public:
    dr::Ref<dr::GameObject> mainRoller;  // editor value

    void onStart() override;
    void onFrame() override;
};
