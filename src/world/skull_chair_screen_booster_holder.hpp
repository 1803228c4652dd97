#pragma once
// SkullChairScreenBoosterHolder: keeps the booster holder model on the roller's position.
#include "platform/engine.hpp"

class SkullChairScreenBoosterHolder : public dr::Component {
public:
    dr::Ref<dr::GameObject> mainRoller;  // editor value

    void onStart() override;
    void onFrame() override;

private:
    void follow();
};
