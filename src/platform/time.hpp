#pragma once
// The game clock. Inside a physics step the clock and the delta read the step's values.
namespace dr {

class Time {
public:
    static constexpr double kFixedDelta = 0.02;       // one physics step, seconds
    static constexpr double kMaximumDelta = 1.0 / 3;  // longest frame the game lets pass

    // Game clock in seconds (scaled): the frame's clock, or the step's inside a physics step.
    float time() const { return float(inPhysicsStep ? fixedTime : gameTime); }
    // Time step of this frame (scaled, clamped), or of the physics step inside one.
    float deltaTime() const { return float(inPhysicsStep ? kFixedDelta : frameDelta); }
    float fixedDeltaTime() const { return float(kFixedDelta); }
    float unscaledDeltaTime() const { return float(unscaledDelta); }
    // Seconds of real (wall or virtual) time since the engine started.
    double realtimeSinceStartup() const { return realTime; }
    float timeScale() const { return scale; }
    void setTimeScale(float s) { scale = s < 0 ? 0 : s; }
    long frameCount() const { return frames; }
    bool insidePhysicsStep() const { return inPhysicsStep; }
    // This frame's physics steps were held back by a time scale of 0 (frozen start,
    // tutorial, countdown, pause): input edges of the frame are dropped, not kept.
    bool physicsFrozen() const { return frozen; }

    double gameClock() const { return gameTime; }

private:
    friend class Engine;
    double gameTime = 0;
    double fixedTime = 0;
    double frameDelta = 0;
    double unscaledDelta = 0;
    double realTime = 0;
    double accumulator = 0;
    float scale = 1;
    long frames = 0;
    bool inPhysicsStep = false;
    bool frozen = false;
};

}  // namespace dr
