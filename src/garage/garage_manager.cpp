/*
 * Redraws the prices, levels and arrows of the four upgrade lines from PlayerData each frame, and
 * sells one level of a line when its button is pressed. line() gathers pointers to everything that
 * belongs to one line, so showLine() and buy() state the rules once for all four. The rounded
 * price is written back while it is shown, so the label and the stored price agree. A sale changes
 * level, balance and price in PlayerData, saves them, and then closes whichever panel is open.
 */
#include "garage/garage_manager.hpp"

#include "core/player_data.hpp"
#include "platform/math.hpp"

#include <cstdio>
#include <limits>

namespace {

constexpr int kTopLevel = 15;

// A whole-number price written without a fractional part; "%.0f" stays sane for any float
// a save file may hold.
std::string wholeNumber(double v) {
    // The largest float has 39 digits before the point, so the sign and the terminator fit too.
    char buf[64];
    // Adding 0.0 turns a negative zero into a plain one, which would otherwise print as "-0".
    std::snprintf(buf, sizeof buf, "%.0f", v + 0.0);
    return buf;
}

// Ignores an empty reference and calls setActive() only on a real change, so it can run every
// frame.
void show(const dr::Ref<dr::GameObject>& o, bool on) {
    if (o && o->activeSelf() != on) o->setActive(on);
}

}  // namespace

std::string GarageManager::infoText(const std::string& upgradeType) {
    if (upgradeType == "MRInfo") return "Upgrading your main Roller increases your normal speed & starting Health";
    if (upgradeType == "REInfo")
        return "Upgrading your Rotating Edges increases your strength and amount of health recovery from killing "
               "zombies";
    if (upgradeType == "BooserInfo")
        return "Upgrading your Booster increases your boosting speed & starting boosting storage";
    if (upgradeType == "MWeInfo") return "Upgrading You weapon gives you more starting ammo";
    return {};
}

// Dereferences playerData unchecked, so callers test it first. The result points into PlayerData
// and this component; it is used at once and not kept.
GarageManager::Line GarageManager::line(LineId id) {
    PlayerData& p = *playerData;
    switch (id) {
        case Roller:
            return {&p.mainoRollerLevel, &p.MRPrice, &PlayerData::upgradeMainRoller, &mainRollerPriceText,
                    &mainrollerLvlText, &MRBloodImage, &MRupgradeArrow, &MRUpgradeArrowImag};
        case Edges:
            return {&p.rotatingEdgesLevel, &p.REPrice, &PlayerData::upgradeRotitingEdges, &rotaitingEdgesPriceText,
                    &RELvlText, &REBloodImage, &REupgradeArrow, &REUpgradeArrowImag};
        case Booster:
            return {&p.boosterLevel, &p.boosterPrice, &PlayerData::upgradeBooster, &boosterPriceText,
                    &BoosterLvlText, &BoosterBloodImage, &BooUpgradeArrow, &BoUpgradeArrowImag};
        case Weapon:
        default:
            return {&p.mainWeaponLevel, &p.mainWeaponPrice, &PlayerData::upgradeMainWeapon, &mainWeaponPriceText,
                    &MWeaponLvlText, &MWeBloodImage, &MWgradeArrow, &MWUpgradeArrowImag};
    }
}

void GarageManager::onStart() {
    if (auto* o = engine().find("PlayerData")) playerData = o->getComponent<PlayerData>();
    // Without player data the scene still runs, but onFrame() and the four upgrade handlers do
    // nothing.
    if (!playerData) engine().log.warning("GarageManager: no PlayerData found");
    if (auto* o = engine().find("TopBarCanvac")) topBarCanvac = o->getComponent<dr::Canvas>();
    if (topBarCanvac) topBarCanvac->enabled = true;
}

void GarageManager::onFrame() {
    if (!playerData) return;
    for (LineId id : {Roller, Edges, Booster, Weapon}) showLine(line(id));
    for (LineId id : {Roller, Edges, Booster, Weapon}) {
        Line l = line(id);
        if (*l.levelText) (*l.levelText)->text = "LVL " + std::to_string(*l.level);
    }
}

// Levels up to 14 have a price, level 15 shows "MAX LVL", and a level above 15 leaves these
// widgets as they are. After a purchase at 169 the price becomes about 219.7, which is shown and
// stored as 220 on the next pass.
void GarageManager::showLine(const Line& l) {
    if (*l.level <= kTopLevel - 1) {
        // The display pass settles the price on a whole number; the next save keeps it.
        double rounded = dr::roundHalfEven(*l.price);
        *l.price = float(rounded);
        if (*l.priceText) (*l.priceText)->text = wholeNumber(rounded);
        // Compared as doubles because a float cannot hold every balance above 16777216.
        bool affordable = double(*l.price) <= double(playerData->totalCoinsValue);
        if (*l.arrow && (*l.arrow)->getBool("Upgradable") != affordable) (*l.arrow)->setBool("Upgradable", affordable);
    } else if (*l.level == kTopLevel) {
        if (*l.priceText) (*l.priceText)->text = "MAX LVL";
        show(*l.bloodImage, false);
        show(*l.arrowImage, false);
    }
}

void GarageManager::buy(const Line& l) {
    if (*l.level > kTopLevel - 1) return;
    if (double(*l.price) <= double(playerData->totalCoinsValue)) {
        ((*playerData).*(l.levelUp))();
        // price <= balance, so the rounded price never exceeds the balance; a negative
        // price from a damaged save must not overflow the balance either.
        double balance = double(playerData->totalCoinsValue) - dr::roundHalfEven(*l.price);
        // With a balance of 2147483647 and a price of -50 the result is 2147483697, which is cut
        // back to 2147483647 before the cast.
        if (!(balance <= double(std::numeric_limits<int32_t>::max()))) balance = std::numeric_limits<int32_t>::max();
        playerData->totalCoinsValue = int32_t(balance);
        *l.price = *l.price * priceMultiplier;
        // Saved after all three changes, so this save holds the new level together with the
        // reduced balance and the next price.
        playerData->SavePlayerData();
        PanelsClose();
    } else {
        // The refusal takes the info panel's place, which is switched off at once instead of
        // playing its closing.
        show(notEnoughCoinsPanel, true);
        if (infoPanel && infoPanel->activeSelf()) infoPanel->setActive(false);
    }
}

void GarageManager::UpgradeMainRoller() {
    if (playerData) buy(line(Roller));
}
void GarageManager::UpgradeRotatingEdges() {
    if (playerData) buy(line(Edges));
}
void GarageManager::UpgradeBooster() {
    if (playerData) buy(line(Booster));
}
void GarageManager::UpgradeMainWeapon() {
    if (playerData) buy(line(Weapon));
}

void GarageManager::InfoPanel(const std::string& upgradeType) {
    show(infoPanel, true);
    if (infoPanelANimator) {
        infoPanelANimator->setBool("Active", true);
        infoPanelANimator->setBool("Close", false);
    }
    show(notEnoughCoinsPanel, false);
    std::string text = infoText(upgradeType);
    // An unknown key leaves the text of the previous call in place.
    if (!text.empty() && infoPanelText) infoPanelText->text = text;
}

// Only the animator's booleans change; the panel object is not deactivated here, so InfoPanel()
// has to set both booleans again on reopening.
void GarageManager::InfoPanelClose() {
    if (!infoPanelANimator) return;
    infoPanelANimator->setBool("Active", false);
    infoPanelANimator->setBool("Close", true);
}

// Handles one panel per call, the not-enough panel first.
void GarageManager::PanelsClose() {
    if (notEnoughCoinsPanel && notEnoughCoinsPanel->activeSelf()) {
        if (notEnoughCoinsClose) notEnoughCoinsClose->setBool("DeActive", true);
        startSequence(HidingNotEnoughPanel());
    } else if (infoPanel && infoPanel->activeSelf()) {
        InfoPanelClose();
    }
}

dr::Sequence GarageManager::HidingNotEnoughPanel() {
    // Leaves the closing animation 0.25 game seconds before the object goes. If InfoPanel() has
    // hidden the panel meanwhile, show() finds nothing to change.
    co_await dr::waitGameSeconds(0.25);
    show(notEnoughCoinsPanel, false);
}

void GarageManager::BackMainMenu() { engine().loadScene("MainMenu"); }
