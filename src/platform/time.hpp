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

    // Physics steps this frame ran: complete once its steps are over (start-ups after them,
    // frame updates, sequences, drawing); inside a step, those run so far.
    int physicsSteps() const { return frameSteps; }
    // Frames in a row, this one included, that ran a physics step; 0 in a frame that ran
    // none. Read after the frame's steps.
    long steppingFrames() const { return steppingRun; }
    // Room for work that can wait a few frames (the next tiles' fields, a tile's roadside):
    // a frame that ran no physics step costs a tenth of one that did, and at 60 frames a
    // second one in six runs none. When no such frame comes (every frame steps: 30 frames a
    // second, a fast time scale), every frame has room once kDeferredWorkPatience frames in
    // a row have stepped, so the work keeps its pace. Frozen frames run no step and have
    // room. Read after the frame's steps.
    static constexpr long kDeferredWorkPatience = 8;
    bool roomForDeferredWork() const { return steppingRun == 0 || steppingRun >= kDeferredWorkPatience; }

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
    int frameSteps = 0;
    long steppingRun = 0;
    bool inPhysicsStep = false;
    bool frozen = false;
};

}  // namespace dr
