// The garage, "Garage" (build index 2): the four upgrade lines along the bottom of the
// screen, the not-enough and info panels, the way back to the menu, and the vehicle model
// dressed by the roller's level under a camera and lights.
#include "scenes/build_list.hpp"

#include "art/art_library.hpp"
#include "scenes/vehicle_art.hpp"
#include "garage/garage_manager.hpp"
#include "garage/garage_parts.hpp"
#include "vehicle/rotating_edges.hpp"
#include "scenes/menu_ui.hpp"
#include "scenes/persistent_objects.hpp"
#include "vehicle/main_roller_garage.hpp"

using namespace menu_ui;

namespace {

// One upgrade line's card and the GarageManager fields that show it.
struct LineCard {
    // Prefix for the names of the card's objects: "MainRoller" gives "MainRollerCard",
    // "MainRollerPriceText" and so on, so it has to differ from row to row for the names to stay
    // apart.
    const char* name;
    const char* title;
    const char* operation;
    // A pointer to member, so the table can name the method before there is a GarageManager;
    // buildLineCard joins the two when it makes the button.
    void (GarageManager::*upgrade)();
    const char* infoKey;
    // These five say which field of the manager to fill. buildLineCard writes through them, so one
    // function can wire four sets of differently named fields; a row that repeated another's field
    // would overwrite that card's widget.
    dr::Ref<dr::Text> GarageManager::*priceText;
    dr::Ref<dr::Text> GarageManager::*levelText;
    dr::Ref<dr::GameObject> GarageManager::*bloodImage;
    dr::Ref<dr::Animator> GarageManager::*arrow;
    dr::Ref<dr::GameObject> GarageManager::*arrowImage;
};

// The rows appear on screen from left to right in this order. buildScreen walks exactly four rows
// and buildLineCard centres the cards for four, so a change in the number of rows means changing
// both.
const LineCard kLines[] = {
    {"MainRoller", "MAIN ROLLER", "GarageManager.UpgradeMainRoller", &GarageManager::UpgradeMainRoller, "MRInfo",
     &GarageManager::mainRollerPriceText, &GarageManager::mainrollerLvlText, &GarageManager::MRBloodImage,
     &GarageManager::MRupgradeArrow, &GarageManager::MRUpgradeArrowImag},
    {"RotatingEdges", "ROTATING EDGES", "GarageManager.UpgradeRotatingEdges", &GarageManager::UpgradeRotatingEdges,
     "REInfo", &GarageManager::rotaitingEdgesPriceText, &GarageManager::RELvlText, &GarageManager::REBloodImage,
     &GarageManager::REupgradeArrow, &GarageManager::REUpgradeArrowImag},
    {"Booster", "BOOSTER", "GarageManager.UpgradeBooster", &GarageManager::UpgradeBooster, "BooserInfo",
     &GarageManager::boosterPriceText, &GarageManager::BoosterLvlText, &GarageManager::BoosterBloodImage,
     &GarageManager::BooUpgradeArrow, &GarageManager::BoUpgradeArrowImag},
    {"MainWeapon", "MAIN WEAPON", "GarageManager.UpgradeMainWeapon", &GarageManager::UpgradeMainWeapon, "MWeInfo",
     &GarageManager::mainWeaponPriceText, &GarageManager::MWeaponLvlText, &GarageManager::MWeBloodImage,
     &GarageManager::MWgradeArrow, &GarageManager::MWUpgradeArrowImag},
};

// Four cards and three gaps take 4 * 440 + 3 * 20 = 1820 units across.
constexpr float kCardWidth = 440;
constexpr float kCardGap = 20;

void buildLineCard(dr::Engine& e, GarageManager& g, dr::GameObject& layer, const LineCard& line, int index) {
    // Spreads the four cards evenly about the middle, 460 units apart: index 0 lands at -690, 1 at
    // -230, 2 at 230 and 3 at 690.
    const float x = (float(index) - 1.5f) * (kCardWidth + kCardGap);
    dr::GameObject& card =
        panel(e, std::string(line.name) + "Card", layer, {kBottom, {x, 40}, {kCardWidth, 390}, kBottom}).gameObject();
    label(e, std::string(line.name) + "Title", card, {kTopLeft, {24, -28}, {330, 56}, kTopLeft}, line.title, 36,
          kWhite, dr::TextAlign::Left)
        .bold = true;
    // The row's pointer is read first and g.* then selects that field, so this stores the new
    // label in a different member for each line.
    g.*line.levelText = &label(e, std::string(line.name) + "LvlText", card, {kTop, {0, -90}, {400, 56}, kTop}, "LVL 1",
                               40, kGold);

    // Copied into a string that the lambda captures by value, so the press handler holds its own
    // key and not a reference to this function's parameter.
    const std::string key = line.infoKey;
    button(e, std::string(line.name) + "InfoButton", card, {kTopRight, {-16, -16}, {64, 64}, kTopRight}, "i",
           "GarageManager.InfoPanel", on(g, [key](GarageManager& m) { m.InfoPanel(key); }), key, kPanelLight, 40);

    dr::Image& arrowImage = icon(e, std::string(line.name) + "UpgradeArrow", card, {kCentre, {-150, 10}, {70, 90}},
                                 "arrow", kGreen);
    // The manager gets the arrow twice: as an object it can show or hide, and as the animator that
    // moves it.
    g.*line.arrowImage = &arrowImage.gameObject();
    g.*line.arrow = &animator(arrowImage.gameObject(), "bob");
    g.*line.bloodImage =
        &icon(e, std::string(line.name) + "BloodImage", card, {kCentre, {-70, 10}, {56, 56}}, "blood", kBlood)
             .gameObject();
    // The icon before it is 56 wide around -70 and so ends at -42. The price is pinned by its left
    // side at -30, so a longer number grows to the right, away from the icon.
    g.*line.priceText = &label(e, std::string(line.name) + "PriceText", card, {kCentre, {-30, 10}, {240, 70}, kLeft},
                               "0", 56, kWhite, dr::TextAlign::Left);

    // Taken out of the row so that the lambda carries the method pointer itself. The brackets in
    // (m.*upgrade)() are required, because a call binds tighter than .* does.
    auto upgrade = line.upgrade;
    button(e, std::string(line.name) + "UpgradeButton", card, {kBottom, {0, 28}, {380, 100}, kBottom}, "UPGRADE",
           line.operation, on(g, [upgrade](GarageManager& m) { (m.*upgrade)(); }), {}, kBlood, 44);
}

// Builds the two pop-up panels on the same layer as the cards. Each one is fully wired to the
// manager first and then switched off, so the garage opens with neither showing.
void buildPanels(dr::Engine& e, GarageManager& g, dr::GameObject& layer) {
    dr::GameObject& notEnough =
        panel(e, "NotEnoughCoinsPanel", layer, {kCentre, {0, 170}, {940, 400}}, kPanelSolid).gameObject();
    // The animator sits on the panel object itself, so it is switched off together with the panel.
    g.notEnoughCoinsClose = &animator(notEnough, "panel");
    icon(e, "NotEnoughBlood", notEnough, {kTop, {0, -40}, {80, 80}, kTop}, "blood", kBlood);
    label(e, "NotEnoughTitle", notEnough, {kTop, {0, -130}, {880, 80}, kTop}, "NOT ENOUGH BLOOD", 64, kWhite).bold =
        true;
    label(e, "NotEnoughText", notEnough, {kCentre, {0, -30}, {860, 70}}, "Kill zombies and collect their blood", 40,
          kGrey);
    button(e, "NotEnoughCloseButton", notEnough, {kBottom, {0, 30}, {300, 100}, kBottom}, "OK",
           "GarageManager.PanelsClose", on(g, [](GarageManager& m) { m.PanelsClose(); }))
        .back = true;
    g.notEnoughCoinsPanel = &notEnough;
    notEnough.setActive(false);

    dr::GameObject& info = panel(e, "InfoPanel", layer, {kCentre, {0, 170}, {1040, 420}}, kPanelSolid).gameObject();
    g.infoPanelANimator = &animator(info, "panel");
    // Starts empty: the same text serves all four lines, whose "i" buttons differ only in the key
    // they pass to InfoPanel.
    g.infoPanelText = &label(e, "InfoPanelText", info, {kCentre, {0, 50}, {940, 220}}, "", 46, kWhite);
    button(e, "InfoPanelCloseButton", info, {kBottom, {0, 30}, {300, 100}, kBottom}, "CLOSE",
           "GarageManager.InfoPanelClose", on(g, [](GarageManager& m) { m.InfoPanelClose(); }))
        .back = true;
    g.infoPanel = &info;
    info.setActive(false);
}

void buildScreen(dr::Engine& e, GarageManager& g) {
    dr::GameObject& layer = canvas(e, "GarageCanvas", 1).gameObject();
    label(e, "GarageTitle", layer, {kTop, {0, -70}, {900, 110}, kTop}, "GARAGE", 96, kBlood).bold = true;
    button(e, "BackButton", layer, {kTopLeft, {40, -40}, {240, 100}, kTopLeft}, "BACK", "GarageManager.BackMainMenu",
           on(g, [](GarageManager& m) { m.BackMainMenu(); }), {}, kPanelLight, 40)
        .back = true;
    // The bound has to match the number of rows in kLines; a larger one would read past the end of
    // the array.
    for (int i = 0; i < 4; ++i) buildLineCard(e, g, layer, kLines[i], i);
    buildPanels(e, g, layer);
}

// Makes a child of the given parent with one mesh, and returns the renderer instead of the object
// so that the caller can go on to set its shadow and texture.
dr::MeshRenderer& part(dr::Engine& e, const std::string& name, dr::GameObject& parent, const std::string& mesh) {
    dr::GameObject& o = e.createObject(name);
    o.transform.setParent(&parent.transform, false);
    auto& r = o.addComponent<dr::MeshRenderer>();
    r.mesh = dr::art::mesh(mesh);
    return r;
}

// The vehicle on a dark floor, dressed by MainRollerGarage from the roller's level.
void buildModel(dr::Engine& e) {
    dr::GameObject& model = e.createObject("MainRollerGarage");
    auto& garage = model.addComponent<MainRollerGarage>();
    dr::MeshRenderer& tyre = part(e, "OuterTyre", model, "outerTyreMesh01");
    tyre.castsBlobShadow = true;
    tyre.blobShadowRadius = 2.2f;
    tyre.material->setTexture("_BaseMap", dr::art::texture("wood01"));
    dr::MeshRenderer& anchors = part(e, "Anchors", model, "anchorsMesh01");
    garage.outerTyreMesh = &tyre;
    garage.anchorsMesh = &anchors;
    // Mesh and material are separate fields of the garage component, but both point at the one
    // tyre renderer, so a new shape and a new surface land on the same object.
    garage.outerTyreMaterial = &tyre;
    vehicle_art::giveDrumArt(garage);

    // The blades, the booster and the gun sit where the run's drum carries them; GarageParts
    // dresses them (and the drum) for the levels owned, again after every purchase.
    dr::GameObject& bladesObject = e.createObject("RotatingEdge1");
    bladesObject.transform.setParent(&model.transform, false);
    // The tilt turns this object's Y axis along the model's Z axis, the line the drum lies on. The
    // mesh below is turned back by +90 degrees, so the two cancel and the blades at rest keep the
    // model's own orientation while their parent's axes stay tilted.
    bladesObject.transform.localRotation = dr::eulerDegrees(-90, 0, 0);
    auto& edges = bladesObject.addComponent<RotatingEdges>();
    edges.rotatingSpeed = 40;  // a slow turn to show them off
    dr::GameObject& bladeMesh = e.createObject("RotatingEdgesMesh");
    bladeMesh.transform.setParent(&bladesObject.transform, false);
    bladeMesh.transform.localRotation = dr::eulerDegrees(90, 0, 0);
    auto& bladeRenderer = bladeMesh.addComponent<dr::MeshRenderer>();
    bladeRenderer.mesh = dr::art::mesh("rotatingEdgesMesh01");
    bladeRenderer.material->enableKeyword("_TEXTRUEALBEDO");
    bladeRenderer.material->setTexture("_BaseMap", dr::art::texture("wood01"));
    // As with the tyre, one renderer fills both the mesh and the material field.
    edges.rotatingEdgesMesh = &bladeRenderer;
    edges.rotatingEdgesMaterial = &bladeRenderer;
    vehicle_art::giveEdgesArt(edges);

    dr::GameObject& booster = e.createObject("GarageBooster");
    booster.transform.setParent(&model.transform, false);
    booster.transform.localPosition = {-3, 0.25f, 0};
    booster.addComponent<dr::MeshRenderer>().mesh = dr::art::mesh("booster");
    dr::GameObject& flame = e.createObject("GarageBoosterFlame");
    flame.transform.setParent(&booster.transform, false);
    // Relative to the booster, which is itself at (-3, 0.25, 0), so the flame burns at (-4.1, 0.2,
    // 0) in the model's space and follows the booster if that is moved.
    flame.transform.localPosition = {-1.1f, -0.05f, 0};
    auto& pilot = flame.addComponent<dr::ParticleSystem>();
    pilot.kind = "flamePilot";
    pilot.loop = true;
    pilot.playOnStart = true;

    dr::GameObject& gun = e.createObject("GarageWeapon");
    gun.transform.setParent(&model.transform, false);
    // Negative Z is the side that faces the camera, which stands at Z -11.
    gun.transform.localPosition = {0, 0, -2.33f};
    gun.transform.localRotation = dr::eulerDegrees(0, 90, 0);
    auto& gunRenderer = gun.addComponent<dr::MeshRenderer>();
    gunRenderer.mesh = dr::art::mesh("gun");

    // Added last because it needs pointers to the drum, blades, flame and gun made above. The
    // reference to the drum's component is still in use while the same object gains this second
    // one, so components have to keep their addresses when others are added.
    auto& parts = model.addComponent<GarageParts>();
    parts.drum = &garage;
    parts.edges = &edges;
    parts.boosterFlame = &pilot;
    parts.gun = &gunRenderer;

    // Not a child of the model, so moving or turning the model leaves the floor where it is.
    dr::GameObject& floor = e.createObject("GarageFloor");
    floor.transform.localPosition = {0, -1.7f, 0};
    floor.transform.localScale = {60, 0.2f, 60};
    auto& floorRenderer = floor.addComponent<dr::MeshRenderer>();
    floorRenderer.mesh = dr::art::mesh("cube");
    floorRenderer.material->color = {0.16f, 0.14f, 0.14f, 1};
}

void buildCameraAndLights(dr::Engine& e) {
    dr::GameObject& cam = e.createObject("Main Camera");
    cam.tag = "MainCamera";
    auto& camera = cam.addComponent<dr::Camera>();
    camera.fieldOfView = 45;
    // Upright phones see the whole machine across, not a close-up of its middle.
    camera.keepWidthBelowAspect = 1;
    camera.background = {0.07f, 0.05f, 0.06f, 1};
    // The position has to be set before lookAt, which aims from where the camera stands. From here
    // the target is about 13.3 units away on the level and 5.1 lower, so the view tips down by
    // some 21 degrees and the drum at the origin sits above the picture's centre.
    cam.transform.localPosition = {7.5f, 3.2f, -11};
    // Aimed below the drum so the model sits between the title and the upgrade cards.
    cam.transform.lookAt({0, -1.9f, 0});

    auto& env = e.createObject("Environment").addComponent<dr::Environment>();
    env.skyTop = {0.05f, 0.04f, 0.05f, 1};
    env.skyHorizon = {0.12f, 0.08f, 0.08f, 1};
    // Copies the horizon colour, so it has to follow the line that sets it. With the two equal,
    // the far floor fades into the sky instead of ending in a visible edge.
    env.fogColor = env.skyHorizon;
    env.ambient = {0.3f, 0.28f, 0.3f, 1};

    dr::GameObject& sun = e.createObject("Directional Light");
    auto& key = sun.addComponent<dr::Light>();
    key.type = dr::LightType::Directional;
    key.intensity = 1.1f;
    sun.transform.setEulerAngles({45, -40, 0});
    dr::GameObject& lamp = e.createObject("Garage Lamp");
    // No type is set, so the lamp keeps the light's default one. It hangs about 5.5 units from the
    // drum's centre, well inside its range of 14.
    auto& red = lamp.addComponent<dr::Light>();
    red.color = {1, 0.45f, 0.35f, 1};
    red.intensity = 1.5f;
    red.range = 14;
    lamp.transform.localPosition = {-3, 3.5f, -3};
}

}  // namespace

// Builds the scene in the order its parts depend on one another: the manager has to exist before
// buildScreen, which binds the buttons to it and fills its fields. The model and the camera take
// nothing from the manager here; the model's own GarageParts holds the links to what it dresses.
void buildGarageScene(dr::Engine& e) {
    buildPersistentObjects(e);
    auto& g = e.createObject("GarageManager").addComponent<GarageManager>();
    buildScreen(e, g);
    buildModel(e);
    buildCameraAndLights(e);
}
