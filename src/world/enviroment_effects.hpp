#pragma once
// EnviromentEffects: keeps an effect (dust, leaves) just ahead of and above the roller.
#include "platform/engine.hpp"

class EnviromentEffects : public dr::Component {
public:
    dr::Ref<dr::GameObject> mainRoller;  // editor value; unset, the effect stays put

    void onStart() override;
    void onFrame() override;
};
