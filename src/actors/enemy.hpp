#pragma once
// Enemy: a zombie on the road. Every physics step it measures its distance to the roller:
// far away it stands still, nearer it idles, within walking range it groans and walks
// towards the roller along x, close up it attacks. The drum and bullets hit it; each hit
// heals the roller; a zombie whose hits are used up drops blood coins, leaves broken
// remains for 3 s, counts as a kill and adds 20 to the score.
//
// Enemy0 .. Enemy5 are the kinds the templates name; they behave exactly like Enemy.
#include "platform/engine.hpp"
#include "platform/media.hpp"
#include "platform/physics.hpp"

#include <cstdint>
#include <string>
#include <vector>

class MainRoller;
class UIManager;
class RotatingEdges;
class DistanceCalculator;

class Enemy : public dr::Component {
public:
    int32_t health = 100;  // hits it can still take
    float speed = 2;       // walking speed, units per second
    dr::Ref<dr::Rigidbody> rb;
    int32_t enemyID = 0;  // kind number: picks the coin table
    dr::TemplateRef coinTemplate;
    dr::TemplateRef brokenTemplate;  // optional
    dr::Ref<dr::GameObject> mainRoller;
    float distanceFromMainRoller = 0;
    dr::Ref<dr::GroundFitter> fgroundFitter;
    dr::Ref<dr::Animator> enemyAnimator;  // optional
    dr::Ref<MainRoller> mainrollerScript;
    bool canDamage = true;
    float damageCooldownTime = 0.1f;  // seconds of game time a hit shields it from more hits
    dr::Ref<UIManager> uiManager;
    std::vector<dr::Ref<dr::AudioSource>> soundsEffects;  // "SoundsEffects"; 0 is the hit sound
    dr::Ref<dr::AudioSource> zombieGroun;
    float mainRollerHealthRecovery = 0;  // roller health each hit gives back
    dr::Ref<RotatingEdges> rotatingEdge;
    dr::Ref<DistanceCalculator> scoreAddition;

    // Virtual in this order: set-up, physics step, solid contact, trigger contact.
    void onCreate() override;
    void onPhysicsStep() override;
    void onCollisionEnter(const dr::Collision& collision) override;
    void onTriggerEnter(dr::Collider& other) override;

    // The hit cooldown: damageCooldownTime of game time, then hits count again.
    dr::Sequence DamageCallDown();

    static constexpr float kLaneLimit = 4.5f;
    static constexpr float kAttackDistance = 8;
    static constexpr float kIdleDistance = 100;
    static constexpr float kStillDistance = 250;
    static constexpr float kLeftBehind = 150;

private:
    void stepBehaviour(float d);
    void stepPromo(float d);
    void groan();
    void showOnly(const std::string& parameter);
    void die();
    void dropCoins();
    void faceRoller();
    void healRoller();
};

// The zombie kinds: each forwards its set-up, physics step and solid contact to Enemy.
class Enemy0 : public Enemy {
public:
    void onCreate() override { Enemy::onCreate(); }
    void onPhysicsStep() override { Enemy::onPhysicsStep(); }
    void onCollisionEnter(const dr::Collision& c) override { Enemy::onCollisionEnter(c); }
};
class Enemy1 : public Enemy {
public:
    void onCreate() override { Enemy::onCreate(); }
    void onPhysicsStep() override { Enemy::onPhysicsStep(); }
    void onCollisionEnter(const dr::Collision& c) override { Enemy::onCollisionEnter(c); }
};
class Enemy2 : public Enemy {
public:
    void onCreate() override { Enemy::onCreate(); }
    void onPhysicsStep() override { Enemy::onPhysicsStep(); }
    void onCollisionEnter(const dr::Collision& c) override { Enemy::onCollisionEnter(c); }
};
class Enemy3 : public Enemy {
public:
    void onCreate() override { Enemy::onCreate(); }
    void onPhysicsStep() override { Enemy::onPhysicsStep(); }
    void onCollisionEnter(const dr::Collision& c) override { Enemy::onCollisionEnter(c); }
};
class Enemy4 : public Enemy {
public:
    void onCreate() override { Enemy::onCreate(); }
    void onPhysicsStep() override { Enemy::onPhysicsStep(); }
    void onCollisionEnter(const dr::Collision& c) override { Enemy::onCollisionEnter(c); }
};
class Enemy5 : public Enemy {
public:
    void onCreate() override { Enemy::onCreate(); }
    void onPhysicsStep() override { Enemy::onPhysicsStep(); }
    void onCollisionEnter(const dr::Collision& c) override { Enemy::onCollisionEnter(c); }
};
