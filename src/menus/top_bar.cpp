/*
 * Claims a per-engine slot on creation, or destroys its own object when another bar holds it.
 */
#include "menus/top_bar.hpp"

#include "platform/engine.hpp"

dr::Ref<TopBar>& TopBar::Instance(dr::Engine& engine) { return engine.single<TopBar>(); }

void TopBar::onCreate() {
    auto& instance = Instance(engine());
    if (!instance) {
        engine().dontDestroyOnLoad(gameObject());
        instance = this;
    } else if (instance.get() != this) {
        engine().destroy(gameObject());
    }
}

void TopBar::onDestroy() {
    auto& instance = Instance(engine());
    // A rejected copy is destroyed too and must not empty the survivor's slot.
    if (instance.get() == this) instance.reset();
}
