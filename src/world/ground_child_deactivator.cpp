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
    // The list keeps references; one is made again only when its child changed.
    if (childs[0].get() != &children[0]->gameObject()) childs[0] = &children[0]->gameObject();
    // Two lines every frame: built only when the log keeps or shows them.
    if (log.wants(dr::LogLevel::Info)) {
        log.info("ChildNumber" + children[0]->gameObject().name);
        log.info("ChildNumberinArray" + childs[0]->name);
    }
    if (!mainRoller) return;

    const float rollerX = mainRoller->transform.position().x;
    // Children removed since start-up shrink the list; only those still there are looked at.
    const std::size_t count = std::min(std::size_t(childsCount), children.size());
    // The children's world positions all come from this object's matrix, read once (and
    // again after a switch, whose hooks may move things).
    const dr::Mat4* world = &transform().worldMatrix();
    for (std::size_t i = 0; i < count; ++i) {
        dr::GameObject& child = children[i]->gameObject();
        if (childs[i].get() != &child) childs[i] = &child;
        const float limit = child.tag == "mount" ? mountainDeactiveDitasnce : othersDeactiveDitasnce;
        const float x = ((*world) * dr::Vec4(child.transform.localPosition, 1.0f)).x;
        const float d = std::fabs(x - rollerX);
        const bool wanted = d < limit;
        if (child.activeSelf() != wanted) {
            child.setActive(wanted);
            world = &transform().worldMatrix();
        }
    }
}
