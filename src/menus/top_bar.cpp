#include "menus/top_bar.hpp"

#include "platform/engine.hpp"

TopBar::~TopBar() {
    if (Instance.get() == this) Instance.reset();
}

void TopBar::onCreate() {
    if (!Instance) {
        engine().dontDestroyOnLoad(gameObject());
        Instance = this;
    } else if (Instance.get() != this) {
        engine().destroy(gameObject());
    }
}

void TopBar::onDestroy() {
    if (Instance.get() == this) Instance.reset();
}
