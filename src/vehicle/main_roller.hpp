#pragma once
// MainRoller: the player's drum during a run. It pushes itself along +x every physics
// step, drains health with time, takes lane and boost requests, drives the ground chain
// and ends the run when its health is gone.
#include "platform/engine.hpp"
#include "platform/media.hpp"
#include "platform/physics.hpp"
#include "platform/render.hpp"
#include "platform/terrain.hpp"
#include "platform/ui.hpp"

#include <memory>
#include <vector>

class PlayerData;
class SwipeControl;
class UIManager;

class MainRoller : public dr::Component {
public:
    float forwardForce = 500;
    dr::Ref<dr::Rigidbody> mainRollerRb;
    float boosterForce = 1000;
    float boostingStorage = 0;  // seconds of boosting left
    // Editor value: the generation marker's template. The instance made at start-up is
    // the marker from then on (the chain uses only its position).
    dr::TemplateRef groundGeneratingReference;
    dr::Ref<dr::GameObject> groundGeneratingMarker;
    bool isSwapControl = false;
    dr::Ref<SwipeControl> swapControl;
    float moveRate = 0.1f;
    float CanMove = 0.1f;
    float desiredZPosition = 0;
    bool isMoving = false;
    std::vector<dr::TemplateRef> groundTemplates;
    dr::Ref<dr::GameObject> newGround;
    dr::Ref<dr::Terrain> newGroundTerrain;
    dr::Ref<dr::GameObject> groundDestroyer;
    dr::Ref<dr::Terrain> prevousGround;
    float generationDistance = -1500;
    dr::Vec3 generationPosition{0};
    int mainRollerLevel = 1;
    float health = 0;
    float fuelStorage = 0;
    dr::Ref<PlayerData> playerData;
    dr::Ref<dr::MeshRenderer> outerTyreMesh, anchorsMesh;
    std::shared_ptr<dr::Mesh> outerTyreMesh01, outerTyreMesh02, outerTyreMesh04, outerTyreMesh06, outerTyreMesh10;
    std::shared_ptr<dr::Mesh> anchorsMesh01, anchorsMesh07, anchorsMesh08;
    dr::Ref<dr::MeshRenderer> outerTyreMaterial;
    std::shared_ptr<dr::Texture> wood01, wood02, rock01, rock02, marbel01, marbel02, metal01, metal02;
    std::shared_ptr<dr::Texture> blood01, blood02, blood03, blood04;
    dr::Ref<UIManager> uiManager;
    dr::Ref<dr::ParticleSystem> boosterFlame, boosterFlameSmall, boosterFlameVerySmall;
    dr::Ref<dr::ParticleSystem> underRollerEffect;  // optional
    dr::Ref<dr::ParticleSystem> smokeDamage, smokeDamge2;
    std::vector<dr::AudioSource*> soundEffects;  // all audio sources on the roller; 1 is the boost sound
    float sceneTime = 0;
    dr::Ref<dr::GameObject> EmptyPanel;
    dr::Ref<dr::Animator> EmptyPanelAnm;
    bool showEmptyBoosterDialog = true;
    bool callDeathOnlyOnce = true;
    dr::Ref<dr::Text> emptyDialogText;
    bool changeBloodTexture = true;

    void onStart() override;
    void onPhysicsStep() override;
    void onCollisionStay(const dr::Collision& c) override;
    void onCollisionExit(const dr::Collision& c) override;

    void ControlType();
    void MainRollerUpgrades();
    dr::Sequence MainRollerLeftMoves();
    dr::Sequence MainRollerRightMoves();
    void GeneratingGrounds();

private:
    void push(float force);
    void applyBloodOverlay();
    void putBlood(const std::shared_ptr<dr::Texture>& blood);
    void keepWithinBounds();
    void showDamageSmoke();
    void takeLaneRequests();
    void takeBoost(float dt);
    void flameOff();
    void checkDeath();
    void stepRoller();
    static int groundIndexFor(float sceneTime, dr::Random& random);
};
