// Shared numeric helpers and the UI's layout and visibility rules.
#include "platform/engine.hpp"
#include "platform/math.hpp"
#include "platform/ui.hpp"

#include <gtest/gtest.h>

using namespace dr;

TEST(Math, EulerAnglesRoundTripInTheEditorConvention) {
    const Vec3 cases[] = {{0, 90, 0}, {15, 64, 0}, {3, 90, 0}, {10, -73 + 360, 40}, {350, 200, 10}};
    for (Vec3 c : cases) {
        Vec3 back = toEulerDegrees(eulerDegrees(c));
        Quat a = eulerDegrees(c), b = eulerDegrees(back);
        EXPECT_NEAR(std::fabs(glm::dot(a, b)), 1.0f, 1e-5f) << c.x << "," << c.y << "," << c.z;
    }
    // Yaw 90 turns the forward axis (+z) onto +x; pitch 15 looks down.
    Vec3 f = eulerDegrees(0, 90, 0) * Vec3{0, 0, 1};
    EXPECT_NEAR(f.x, 1, 1e-6);
    EXPECT_LT((eulerDegrees(15, 0, 0) * Vec3{0, 0, 1}).y, 0);
}

TEST(Math, RoundingSendsHalvesToTheEvenNeighbour) {
    const std::pair<double, int> cases[] = {{2.5, 2}, {3.5, 4}, {12.5, 12}, {13.5, 14}, {12.6, 13}, {-2.5, -2}, {0.49, 0}};
    for (auto [v, want] : cases) EXPECT_EQ(roundToInt(v), want) << v;
}

TEST(Math, GeneralFormatPrintsWholeNumbersWithoutDecimals) {
    EXPECT_EQ(formatGeneral(20.0f), "20");
    EXPECT_EQ(formatGeneral(0.0f), "0");
    EXPECT_EQ(formatGeneral(99.5f), "99.5");
    EXPECT_EQ(formatGeneral(45.5f), "45.5");
    EXPECT_EQ(formatGeneral(0.1f), "0.1");
}

TEST(Math, MoveTowardsLandsExactlyWhenClose) {
    EXPECT_EQ(moveTowards(Vec3{0, 0, 0}, Vec3{0, 0, 4.5f}, 10), (Vec3{0, 0, 4.5f}));
    Vec3 p = moveTowards(Vec3{0, 0, 0}, Vec3{0, 0, 4.5f}, 1);
    EXPECT_FLOAT_EQ(p.z, 1);
}

namespace {
GameObject& uiObject(Engine& e, const std::string& name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size) {
    auto& o = e.spawn(name, [&](GameObject& g) {
        auto& r = g.addComponent<RectTransform>();
        r.anchor = anchor;
        r.position = pos;
        r.size = size;
        if (parent) g.transform.setParent(&parent->transform, false);
    });
    return o;
}
}  // namespace

TEST(Ui, RectanglesScaleFromTheReferenceAndStickToTheirAnchors) {
    Engine e;
    e.input.setScreenSize(960, 540);  // half the reference
    auto& corner = uiObject(e, "corner", nullptr, {1, 1}, {-50, -50}, {100, 100});
    ScreenRect r = corner.getComponent<RectTransform>()->screenRect();
    EXPECT_NEAR(r.center().x, 960 - 25, 1e-3);
    EXPECT_NEAR(r.center().y, 540 - 25, 1e-3);
    EXPECT_NEAR(r.max.x - r.min.x, 50, 1e-3);
    // A wider screen keeps the corner in its corner.
    e.input.setScreenSize(2520, 1080);
    r = corner.getComponent<RectTransform>()->screenRect();
    EXPECT_NEAR(r.center().x, 2520 - 50, 1e-3);
    corner.transform.localScale = Vec3{0};
    EXPECT_FALSE(isOnScreen(corner));
}

TEST(Ui, HiddenLayersAndInactiveParentsKeepButtonsOffScreen) {
    Engine e;
    auto& layer = e.spawn("layer", [](GameObject& g) { g.addComponent<Canvas>(); });
    auto& button = uiObject(e, "button", &layer, {0.5f, 0.5f}, {0, 0}, {200, 80});
    int presses = 0;
    button.addComponent<Button>().bind("Test.Press", [&] { ++presses; });
    EXPECT_TRUE(isOnScreen(button));
    layer.getComponent<Canvas>()->enabled = false;
    EXPECT_FALSE(isOnScreen(button));
    layer.getComponent<Canvas>()->enabled = true;
    layer.setActive(false);
    EXPECT_FALSE(isOnScreen(button));
    auto* b = button.getComponent<Button>();
    EXPECT_TRUE(b->hasOperation("Test.Press"));
    b->interactable = false;
    b->press();
    EXPECT_EQ(presses, 0);
    b->interactable = true;
    b->press();
    EXPECT_EQ(presses, 1);
}

// A camera that keeps its width: on narrower screens the sides it shows at its shape stay at
// the screen's edges (rays through the edges keep their angle); at its shape and wider the
// view is the plain vertical one.
TEST(Camera, KeepsWhatItShowsAcrossOnNarrowerScreens) {
    Engine e;
    Camera& cam = e.createObject("Camera").addComponent<Camera>();
    cam.fieldOfView = 45;
    cam.keepWidthBelowAspect = 1;
    struct Case {
        int w, h;
        float halfAcross;  // degrees from the view's axis to the screen's left edge
        float vertical;    // the vertical field of view
    };
    const float upright = glm::degrees(2 * std::atan(std::tan(glm::radians(22.5f)) * 844 / 390));
    for (Case c : {Case{390, 844, 22.5f, upright}, Case{800, 800, 22.5f, 45},
                   Case{1280, 720, glm::degrees(std::atan(std::tan(glm::radians(22.5f)) * 1280 / 720)), 45}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        e.input.setScreenSize(c.w, c.h);
        EXPECT_NEAR(cam.verticalFieldOfView(float(c.w) / float(c.h)), c.vertical, 1e-3f);
        const Vec3 edge = cam.screenPointToRay({0, float(c.h) / 2}).direction;
        EXPECT_NEAR(glm::degrees(std::atan2(-edge.x, edge.z)), c.halfAcross, 1e-3f);
        // The picture agrees with the rays: the edge ray's point lands on the screen's edge.
        EXPECT_NEAR(cam.worldToScreenPoint(edge * 10.0f).x, 0.0f, 0.05f);
    }
    cam.keepWidthBelowAspect = 0;
    EXPECT_FLOAT_EQ(cam.verticalFieldOfView(390.0f / 844), 45) << "a plain camera keeps its vertical view";
}
