// The garage bought through its own buttons: the price of every level of every line, the
// equal-balance purchase, the not-enough panel, the top level, and the two panels.
#include "garage/garage_manager.hpp"
#include "garage/garage_parts.hpp"
#include "menus/scene_fixture.hpp"
#include "platform/media.hpp"
#include "vehicle/main_roller_garage.hpp"
#include "vehicle/rotating_edges.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

using scenetest::SceneTest;

namespace {

// One upgrade line of the garage, told by pointers to members: the same test body reads its level
// and price from player() and its labels and images from the GarageManager through .* and needs no
// branch for the line.
struct LineCase {
    const char* name;
    const char* operation;
    int32_t PlayerData::*level;
    float PlayerData::*price;
    dr::Ref<dr::Text> GarageManager::*priceText;
    dr::Ref<dr::Text> GarageManager::*levelText;
    dr::Ref<dr::GameObject> GarageManager::*bloodImage;
    dr::Ref<dr::GameObject> GarageManager::*arrowImage;
    std::array<int, 14> prices;  // paid for levels 2 to 15
    int total;
};

// Each price is the one before times 1.3, rounded to a whole coin before the next step, with
// halves going to the even neighbour. The roller's 35 gives 45.5 and so 46, then 46 gives 59.8 and
// so 60, where an unrounded 45.5 would have led to 59. The booster's 25 gives 32.5 and so 32.
const LineCase kLines[] = {
    {"roller", "GarageManager.UpgradeMainRoller", &PlayerData::mainoRollerLevel, &PlayerData::MRPrice,
     &GarageManager::mainRollerPriceText, &GarageManager::mainrollerLvlText, &GarageManager::MRBloodImage,
     &GarageManager::MRUpgradeArrowImag, {35, 46, 60, 78, 101, 131, 170, 221, 287, 373, 485, 630, 819, 1065}, 4501},
    {"edges", "GarageManager.UpgradeRotatingEdges", &PlayerData::rotatingEdgesLevel, &PlayerData::REPrice,
     &GarageManager::rotaitingEdgesPriceText, &GarageManager::RELvlText, &GarageManager::REBloodImage,
     &GarageManager::REUpgradeArrowImag, {30, 39, 51, 66, 86, 112, 146, 190, 247, 321, 417, 542, 705, 916}, 3868},
    {"booster", "GarageManager.UpgradeBooster", &PlayerData::boosterLevel, &PlayerData::boosterPrice,
     &GarageManager::boosterPriceText, &GarageManager::BoosterLvlText, &GarageManager::BoosterBloodImage,
     &GarageManager::BoUpgradeArrowImag, {25, 32, 42, 55, 72, 94, 122, 159, 207, 269, 350, 455, 592, 770}, 3244},
    {"weapon", "GarageManager.UpgradeMainWeapon", &PlayerData::mainWeaponLevel, &PlayerData::mainWeaponPrice,
     &GarageManager::mainWeaponPriceText, &GarageManager::MWeaponLvlText, &GarageManager::MWeBloodImage,
     &GarageManager::MWUpgradeArrowImag, {20, 26, 34, 44, 57, 74, 96, 125, 162, 211, 274, 356, 463, 602}, 2544},
};

class GarageTest : public SceneTest {
protected:
    // The balance goes into the save before the scene is loaded, so the garage starts with it as
    // it would with a player's own file.
    void openGarage(int balance) {
        writeSave([&](PlayerData& p) { p.totalCoinsValue = balance; });
        load("Garage");
    }
    GarageManager& garage() { return component<GarageManager>("GarageManager"); }
};

// GarageTest is already a fixture, so the parameter is mixed in through WithParamInterface, which
// supplies GetParam().
class GaragePriceTable : public GarageTest, public testing::WithParamInterface<LineCase> {};

TEST_P(GaragePriceTable, EveryLevelCostsItsPriceAndTheLineEndsAtMaxLevel) {
    const LineCase& line = GetParam();
    // Far more than the dearest line costs in total (4501), so no purchase here is refused for
    // want of coins.
    openGarage(100000);
    GarageManager& g = garage();
    int paid = 0;
    // A fresh line is at level 1, so step i buys level i + 2 at prices[i]: the first step pays for
    // level 2, the fourteenth for level 15.
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE("buying level " + std::to_string(i + 2));
        EXPECT_EQ((g.*line.priceText)->text, std::to_string(line.prices[std::size_t(i)]));
        int before = player().totalCoinsValue;
        press(line.operation);
        // The new price is rounded and its label redrawn in a frame, not by the press; without
        // this one the next step would meet the unrounded price.
        engine->frames(1);
        EXPECT_EQ(before - player().totalCoinsValue, line.prices[std::size_t(i)]);
        // Adds up what really left the balance, so that the total checks the purchases as a whole
        // and not just the table against itself.
        paid += before - player().totalCoinsValue;
        EXPECT_EQ(player().*line.level, i + 2);
        EXPECT_EQ((g.*line.levelText)->text, "LVL " + std::to_string(i + 2));
    }
    EXPECT_EQ(paid, line.total);
    EXPECT_EQ((g.*line.priceText)->text, "MAX LVL");
    EXPECT_FALSE((g.*line.bloodImage)->activeSelf());
    EXPECT_FALSE((g.*line.arrowImage)->activeSelf());

    // The top level is final: the button does nothing, the stored price is left unrounded.
    const float lastPrice = player().*line.price;
    press(line.operation);
    engine->frames(2);
    EXPECT_EQ(player().*line.level, 15);
    EXPECT_EQ(player().totalCoinsValue, 100000 - line.total);
    EXPECT_EQ(player().*line.price, lastPrice);
    ASSERT_TRUE(readSave());
    EXPECT_EQ(readSave()->totalCoinsValue, 100000 - line.total);
}

// The line's name becomes the end of the test's name, so a failure reads as roller or booster
// instead of a number. GoogleTest needs these names to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Lines, GaragePriceTable, testing::ValuesIn(kLines),
                         [](const testing::TestParamInfo<LineCase>& i) { return std::string(i.param.name); });

TEST_F(GarageTest, AnEqualBalanceIsEnoughAndTheNewPriceIsRoundedByTheNextFrame) {
    // Exactly the roller's first price, so a check for strictly more coins than the price would
    // refuse this purchase.
    openGarage(35);
    EXPECT_TRUE(garage().MRupgradeArrow->getBool("Upgradable"));
    press("GarageManager.UpgradeMainRoller");
    EXPECT_EQ(player().totalCoinsValue, 0);
    EXPECT_EQ(player().mainoRollerLevel, 2);
    // 35 times 1.3, before rounding. No frame has run since the press, so both the player's data
    // and the file written by the purchase still hold the raw value.
    EXPECT_EQ(player().MRPrice, 45.5f);
    ASSERT_TRUE(readSave());
    EXPECT_EQ(readSave()->mainoRollerLevel, 2);
    EXPECT_EQ(readSave()->MRPrice, 45.5f);  // the rounding reaches the file with the next save
    engine->frames(1);
    EXPECT_EQ(player().MRPrice, 46.0f);
    EXPECT_EQ(garage().mainRollerPriceText->text, "46");
    // Nothing is left against a price of 46, so the arrow goes back.
    EXPECT_FALSE(garage().MRupgradeArrow->getBool("Upgradable"));
}

TEST_F(GarageTest, ABalanceBelowThePriceShowsTheNotEnoughPanelAndChangesNothing) {
    // One coin short of the roller's 35, yet enough for the booster, so the arrows have to be
    // worked out line by line.
    openGarage(34);
    GarageManager& g = garage();
    EXPECT_FALSE(g.MRupgradeArrow->getBool("Upgradable"));
    EXPECT_TRUE(g.BooUpgradeArrow->getBool("Upgradable"));  // 25 is affordable
    // The info panel is opened first so that the refused purchase has something to close.
    press("GarageManager.InfoPanel", "MRInfo");
    press("GarageManager.UpgradeMainRoller");
    EXPECT_TRUE(g.notEnoughCoinsPanel->activeSelf());
    EXPECT_FALSE(g.infoPanel->activeSelf());
    EXPECT_EQ(player().totalCoinsValue, 34);
    EXPECT_EQ(player().mainoRollerLevel, 1);
    // A refused purchase must not write the file either.
    EXPECT_EQ(logCount("Game Saved"), 0);
}

TEST_F(GarageTest, PanelsCloseClosesTheNotEnoughPanelFirstAndTheInfoPanelOnTheSecondCall) {
    openGarage(0);
    GarageManager& g = garage();
    // Shown directly, because the buttons do not leave both panels open: showing one hides the
    // other.
    g.infoPanel->setActive(true);
    g.notEnoughCoinsPanel->setActive(true);

    g.PanelsClose();
    EXPECT_TRUE(g.notEnoughCoinsClose->getBool("DeActive"));
    EXPECT_FALSE(g.infoPanelANimator->getBool("Close"));
    // The two waits stand on either side of the delay: 0.2 s is still before it, 0.3 s in all is
    // past it.
    engine->seconds(0.2);
    EXPECT_TRUE(g.notEnoughCoinsPanel->activeSelf());  // hidden 0.25 s after the call
    engine->seconds(0.1);
    EXPECT_FALSE(g.notEnoughCoinsPanel->activeSelf());
    EXPECT_TRUE(g.infoPanel->activeSelf());

    // With the not-enough panel gone, the same operation now reaches the info panel. It only sets
    // the animator's flags, so the panel stays active for now.
    press("GarageManager.PanelsClose");
    EXPECT_FALSE(g.infoPanelANimator->getBool("Active"));
    EXPECT_TRUE(g.infoPanelANimator->getBool("Close"));
    EXPECT_TRUE(g.infoPanel->activeSelf());  // its closing animation takes it away
}

TEST_F(GarageTest, InfoPanelShowsTheTextOfItsKeyAndKeepsThePreviousTextForAnUnknownKey) {
    openGarage(0);
    GarageManager& g = garage();
    const std::pair<const char*, const char*> keys[] = {
        {"MRInfo", "Upgrading your main Roller increases your normal speed & starting Health"},
        {"REInfo",
         "Upgrading your Rotating Edges increases your strength and amount of health recovery from killing zombies"},
        {"BooserInfo", "Upgrading your Booster increases your boosting speed & starting boosting storage"},
        {"MWeInfo", "Upgrading You weapon gives you more starting ammo"},
    };
    for (auto [key, text] : keys) {
        SCOPED_TRACE(key);
        // Sets both panels the opposite way before every key, so the checks below pass only if the
        // press itself switches them.
        g.InfoPanelClose();
        g.notEnoughCoinsPanel->setActive(true);
        press("GarageManager.InfoPanel", key);
        EXPECT_TRUE(g.infoPanel->activeSelf());
        EXPECT_FALSE(g.notEnoughCoinsPanel->activeSelf());
        EXPECT_TRUE(g.infoPanelANimator->getBool("Active"));
        EXPECT_FALSE(g.infoPanelANimator->getBool("Close"));
        EXPECT_EQ(g.infoPanelText->text, text);
    }
    // The keys above include BooserInfo but not BoosterInfo, so this call finds no text and leaves
    // that of the loop's last key, the weapon's.
    g.InfoPanel("BoosterInfo");
    EXPECT_EQ(g.infoPanelText->text, "Upgrading You weapon gives you more starting ammo");
}

TEST_F(GarageTest, TheGarageShowsTheTopBarAndGoesBackToTheMainMenu) {
    load("MainMenu");
    press("MainMenuManager.GoToGarage");
    EXPECT_FALSE(component<dr::Canvas>("TopBarCanvac").enabled);  // the menu hands it over off
    engine->frames(2);
    ASSERT_EQ(engine->activeSceneName(), "Garage");
    EXPECT_TRUE(component<dr::Canvas>("TopBarCanvac").enabled);
    // Compares addresses: the garage must work on the very object that player() gives, or its
    // purchases would not reach the rest of the game.
    EXPECT_EQ(component<GarageManager>("GarageManager").playerData.get(), &player());

    press("GarageManager.BackMainMenu");
    engine->frames(1);
    EXPECT_EQ(engine->activeSceneName(), "MainMenu");
}

TEST_F(GarageTest, TheModelWearsTheRollersLevel) {
    writeSave([](PlayerData& p) { p.mainoRollerLevel = 15; });
    load("Garage");
    auto& model = component<MainRollerGarage>("MainRollerGarage");
    // The level is not the number of the mesh: level 15 wears outerTyreMesh10 and anchorsMesh08.
    EXPECT_EQ(model.mainRollerLevel, 15);
    EXPECT_EQ(model.forwardForce, 4000);
    EXPECT_EQ(model.outerTyreMesh->mesh, model.outerTyreMesh10);
    EXPECT_EQ(model.anchorsMesh->mesh, model.anchorsMesh08);
}

// Every purchase changes the model at once: the drum's shape, the blades' shape, the
// booster's flame and the gun's finish follow the levels owned.
TEST_F(GarageTest, EveryPurchaseShowsOnTheModel) {
    writeSave([](PlayerData& p) { p.totalCoinsValue = 100000; });
    load("Garage");
    auto& drum = component<MainRollerGarage>("MainRollerGarage");
    auto& parts = component<GarageParts>("MainRollerGarage");
    auto& edges = component<RotatingEdges>("RotatingEdge1");
    // A snapshot of the four parts. The meshes are held by pointer, so a change of shape shows as
    // another mesh object.
    struct Look {
        std::shared_ptr<dr::Mesh> tyre, blades;
        float flame;
        dr::Color gun;
    };
    auto look = [&] {
        return Look{drum.outerTyreMesh->mesh, edges.rotatingEdgesMesh->mesh, parts.boosterFlame->size,
                    parts.gun->material->color};
    };
    EXPECT_EQ(look().tyre, drum.outerTyreMesh01);
    EXPECT_EQ(look().blades, edges.rotatingEdgesMesh01);
    struct Buy {
        const char* operation;
        int times;
    } buys[] = {{"GarageManager.UpgradeMainRoller", 1}, {"GarageManager.UpgradeRotatingEdges", 1},
                {"GarageManager.UpgradeBooster", 1}, {"GarageManager.UpgradeMainWeapon", 1}};
    for (const Buy& b : buys) {
        SCOPED_TRACE(b.operation);
        // Taken anew for each purchase, since the earlier ones stay on the model.
        Look before = look();
        press(b.operation);
        engine->frames(1);
        Look after = look();
        // Each bracket counts as 0 or 1, with the gun's red and blue taken together, so a sum of 1
        // means that a single part changed.
        int changed = (after.tyre != before.tyre) + (after.blades != before.blades) + (after.flame != before.flame) +
                      (after.gun.r != before.gun.r || after.gun.b != before.gun.b);
        EXPECT_EQ(changed, 1) << "exactly the bought line's part changes";
    }
    // The top levels as the run's drum wears them.
    for (int i = 0; i < 13; ++i) press("GarageManager.UpgradeRotatingEdges"), engine->frames(1);
    // Level 1 at the start, one purchase in the loop over the lines and thirteen here make 15.
    EXPECT_EQ(player().rotatingEdgesLevel, 15);
    EXPECT_EQ(edges.rotatingEdgesMesh->mesh, edges.rotatingEdgesMesh10);
    EXPECT_GT(GarageParts::flameSize(15), GarageParts::flameSize(1));
}

}  // namespace
