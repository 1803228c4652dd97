#pragma once
// A bare engine with a 1920 x 1080 screen and builders for layers, buttons and panels.
#include "platform/engine.hpp"
#include "platform/media.hpp"
#include "platform/ui.hpp"

#include <gtest/gtest.h>

#include <string>

class UiFixture : public ::testing::Test {
protected:
    dr::Engine e;

    UiFixture() { e.input.setScreenSize(1920, 1080); }

    dr::GameObject& layer(const std::string& name, int sortingOrder = 0) {
        return e.spawn(name, [&](dr::GameObject& g) { g.addComponent<dr::Canvas>().sortingOrder = sortingOrder; });
    }

    // A rectangle centred at `pos` (canvas units from the screen centre) with an image.
    dr::GameObject& panel(dr::GameObject& parent, const std::string& name, dr::Vec2 pos, dr::Vec2 size) {
        dr::GameObject& o = e.spawn(name, [&](dr::GameObject& g) {
            auto& r = g.addComponent<dr::RectTransform>();
            r.position = pos;
            r.size = size;
            g.addComponent<dr::Image>();
        });
        o.transform.setParent(&parent.transform, false);
        return o;
    }

    dr::Button& button(dr::GameObject& parent, const std::string& name, dr::Vec2 pos, dr::Vec2 size,
                       const std::string& virtualName = {}) {
        dr::GameObject& o = panel(parent, name, pos, size);
        auto& b = o.addComponent<dr::Button>();
        b.virtualButton = virtualName;
        return b;
    }
};
