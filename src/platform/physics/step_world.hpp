#pragma once
// A Bullet dynamics world whose step passes over what sleeping bodies and sleeping islands
// cannot change. Private to platform/physics.
//
// Bullet's discrete world walks every body and every collision object many times a step:
// to save kinematic poses, apply gravity, look for fast bodies, number and join islands,
// sort every body by island, put islands to sleep or wake them, integrate, count down to
// sleep, and clear forces. Most of a run's bodies (crates and props beside the road) sleep
// in islands that nothing touches, where each of those walks finds nothing to do. This world
// does the same work in the same order, with the same floats, but only where something is
// awake:
//   - the bodies awake when the step begins are found in one walk, and only they get
//     gravity, a kinematic pose save, a look for fast motion and a force clear;
//   - islands are joined over every pair, as Bullet does, with Bullet's numbering (a dynamic
//     object's place among the dynamic objects of the world's object list), so every island
//     keeps the number Bullet gives it; only the islands holding something awake are then
//     walked: put to sleep or woken, handed to the solver in Bullet's order with their
//     contact manifolds sorted as Bullet sorts them, batched as Bullet batches them;
//   - only bodies of such islands, and kinematic bodies awake, are integrated and counted
//     down to sleep.
// What it leaves as it was, where Bullet writes again what nothing reads before the next
// step writes it once more: the island number of a body whose island sleeps (Bullet writes
// the number every step; it is read only for islands with something awake), the order of the
// bodies within an island handed to the solver (each body's solver values are its own, so
// the order is no part of any result), and objects' update counters.
//
// It needs what Bullet's own island manager needs, plus: objects change between dynamic,
// kinematic and static only while out of the world (the bodies in Bullet's moving list and
// the kinematic bodies are checked every step, and a change sends the step to Bullet's own
// code; static colliders are not), and nothing wakes a body between the step's start and
// its collision pass (neither Bullet's motion prediction nor ours does). A world with joints,
// actions, a pre-tick callback, without split islands, with deactivation switched off, or
// holding a dynamic object that is no rigid body steps as Bullet's does.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace dr::physics {

class StepWorld : public btDiscreteDynamicsWorld {
public:
    StepWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
              btCollisionConfiguration* config);

    void addCollisionObject(btCollisionObject* o, int group, int mask) override;
    void removeCollisionObject(btCollisionObject* o) override;
    void addRigidBody(btRigidBody* body) override;
    void addRigidBody(btRigidBody* body, int group, int mask) override;
    void removeRigidBody(btRigidBody* body) override;

    void synchronizeMotionStates() override;
    void clearForces() override;
    void applyGravity() override;
    void solveConstraints(btContactSolverInfo& solverInfo) override;
    void updateAabbs() override;

    // During a step this world takes over: the bodies awake when it began, in the world's
    // body order (null when Bullet's own code steps it).
    const std::vector<btRigidBody*>* awakeBodies() const;

protected:
    void saveKinematicState(btScalar timeStep) override;
    void createPredictiveContacts(btScalar timeStep) override;
    void calculateSimulationIslands() override;
    void integrateTransforms(btScalar timeStep) override;
    void updateActivationState(btScalar timeStep) override;

private:
    // The world's lists, as this world last read them; read again after any object comes
    // or goes.
    void readOrder();
    int elementOf(const btCollisionObject* o) const {
        const int w = o->getWorldArrayIndex();
        return w >= 0 && w < int(elementAt.size()) ? elementAt[w] : -1;
    }
    int find(int x);
    void unite(int p, int q);
    void addLive(int root);
    void sortByRank(std::vector<btRigidBody*>& bodies) const;

    bool orderDirty = true;
    bool stepping = false;  // between the step's first hook and its last
    // Bullet's own code steps this one (see the header note); decided when the step begins.
    bool plainStep = true;
    bool plainIslands = true;

    // Dynamic objects in the world's object order: the union-find's elements.
    std::vector<btRigidBody*> elements;
    // By world array index: the element, or -1; and the place in the non-static body list.
    std::vector<int> elementAt;
    std::vector<int> rankAt;
    std::vector<unsigned char> dynamicAtRank;      // by place in the non-static body list
    std::vector<btCollisionObject*> others;        // objects outside that list, in world order
    std::vector<btRigidBody*> kinematics;

    // This step.
    std::vector<btRigidBody*> awakeAtStart;   // non-static bodies awake when it began
    std::vector<btRigidBody*> oddSleepers;    // asleep with a velocity or force left on them
    std::vector<int> parent;                  // the union-find, as Bullet's
    std::vector<int> rootOf;                  // each element's island after the joins
    std::vector<unsigned char> mark;          // by root: what the island holds
    std::vector<std::pair<int, int>> walked;  // (island, element) of the walked islands, sorted
    std::vector<btRigidBody*> touched;        // bodies of the walked islands
    std::vector<btRigidBody*> moving;         // those awake, to integrate
    std::vector<btCollisionObject*> boxed;    // active objects, to re-box
    btAlignedObjectArray<btPersistentManifold*> islandManifolds;
    btAlignedObjectArray<btCollisionObject*> islandBodies;
    btAlignedObjectArray<btCollisionObject*> batchBodies;
    btAlignedObjectArray<btPersistentManifold*> batchManifolds;
    btAlignedObjectArray<btTypedConstraint*> noConstraints;
};

}  // namespace dr::physics
