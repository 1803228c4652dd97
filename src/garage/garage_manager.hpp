#pragma once
// GarageManager: the garage scene's controller. Sells the next level of the four upgrade
// lines (roller, rotating edges, booster, main weapon) for blood, shows each line's price,
// level and an "Upgradable" arrow, and runs the not-enough and info panels.
//
// Levels, prices and the balance live in PlayerData and are read every frame; a level
// bought is saved at once.
#include "platform/engine.hpp"
#include "platform/media.hpp"
#include "platform/ui.hpp"

#include <cstdint>
#include <string>

class PlayerData;

class GarageManager : public dr::Component {
public:
    // Price labels.
    dr::Ref<dr::Text> mainRollerPriceText, rotaitingEdgesPriceText, boosterPriceText, mainWeaponPriceText;
    // Level labels ("LVL " and the level).
    dr::Ref<dr::Text> mainrollerLvlText, RELvlText, BoosterLvlText, MWeaponLvlText;
    // The blood drop beside each price.
    dr::Ref<dr::GameObject> MRBloodImage, REBloodImage, BoosterBloodImage, MWeBloodImage;
    // The arrows' controllers (boolean "Upgradable") and the arrows' images.
    dr::Ref<dr::Animator> MRupgradeArrow, REupgradeArrow, BooUpgradeArrow, MWgradeArrow;
    dr::Ref<dr::GameObject> MRUpgradeArrowImag, REUpgradeArrowImag, BoUpgradeArrowImag, MWUpgradeArrowImag;

    static constexpr float kPriceMultiplier = 1.3f;
    float priceMultiplier = kPriceMultiplier;  // applied to a line's price after each level bought
    dr::Ref<PlayerData> playerData;
    dr::Ref<dr::GameObject> notEnoughCoinsPanel;
    dr::Ref<dr::Animator> notEnoughCoinsClose;  // boolean "DeActive" plays the closing
    dr::Ref<dr::GameObject> infoPanel;
    dr::Ref<dr::Text> infoPanelText;
    dr::Ref<dr::Animator> infoPanelANimator;  // booleans "Active" and "Close"
    dr::Ref<dr::Canvas> topBarCanvac;

    void onStart() override;
    void onFrame() override;

    // Button handlers.
    void UpgradeMainRoller();
    void UpgradeRotatingEdges();
    void UpgradeBooster();
    void UpgradeMainWeapon();
    void InfoPanel(const std::string& upgradeType);
    void InfoPanelClose();
    void PanelsClose();
    void BackMainMenu();

    // The info panel's text of a key ("MRInfo", "REInfo", "BooserInfo", "MWeInfo"); empty
    // for any other key.
    static std::string infoText(const std::string& upgradeType);

private:
    // One upgrade line's pieces, in PlayerData and in the scene.
    struct Line {
        int32_t* level;
        float* price;
        void (PlayerData::*levelUp)();
        dr::Ref<dr::Text>* priceText;
        dr::Ref<dr::Text>* levelText;
        dr::Ref<dr::GameObject>* bloodImage;
        dr::Ref<dr::Animator>* arrow;
        dr::Ref<dr::GameObject>* arrowImage;
    };
    enum LineId { Roller, Edges, Booster, Weapon };
    Line line(LineId id);
    void showLine(const Line& l);
    void buy(const Line& l);
    dr::Sequence HidingNotEnoughPanel();
};
