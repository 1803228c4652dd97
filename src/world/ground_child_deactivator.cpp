#include "world/ground_child_deactivator.hpp"

#include <algorithm>
#include <cmath>
#include <string>

void GroundChildDeactivator::onStart() {
    mainRoller = engine().find("MainRoller");
    childsCount = int(transform().children().size());
    childs.assign(std::size_t(childsCount), nullptr);
    engine().log.info("Number of childs: " + std::to_string(childsCount));
}

void GroundChildDeactivator::onFrame() {
    const auto& children = transform().children();
    if (childsCount <= 0 || children.empty()) return;
    dr::Log& log = engine().log;
    childs[0] = &children[0]->gameObject();
    // Two lines every frame: built only when the log keeps or shows them.
    if (log.wants(dr::LogLevel::Info)) {
        log.info("ChildNumber" + children[0]->gameObject().name);
        log.info("ChildNumberinArray" + childs[0]->name);
    }
    if (!mainRoller) return;

    const float rollerX = mainRoller->transform.position().x;
    // Children removed since start-up shrink the list; only those still there are looked at.
    const std::size_t count = std::min(std::size_t(childsCount), children.size());
    for (std::size_t i = 0; i < count; ++i) {
        dr::GameObject& child = children[i]->gameObject();
        childs[i] = &child;
        const float limit = child.tag == "mount" ? mountainDeactiveDitasnce : othersDeactiveDitasnce;
        const float d = std::fabs(child.transform.position().x - rollerX);
        const bool wanted = d < limit;
        if (child.activeSelf() != wanted) child.setActive(wanted);
    }
}
