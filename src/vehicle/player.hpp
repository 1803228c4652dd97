#pragma once
// Player: the death explosion of the run, on the object "Player".
#include "platform/engine.hpp"

class Player : public dr::Component {
public:
    dr::TemplateRef explotion;
    dr::Ref<dr::GameObject> mainRoller;

    void PlayerDestroy();
};
