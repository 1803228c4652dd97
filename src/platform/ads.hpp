#pragma once
// The rewarded-video advertisement service.
//
// No ad network is reachable, so the service is local: it becomes ready a short while
// after it is initialised, "show" plays an on-screen advertisement clip of a few seconds
// with a close button, and reports the result to every registered listener.
#include <string>
#include <vector>

namespace dr {

class Engine;

enum class ShowResult { Failed, Skipped, Finished };

class AdListener {
public:
    virtual ~AdListener() = default;
    virtual void OnUnityAdsReady(const std::string& placementId) { (void)placementId; }
    virtual void OnUnityAdsDidStart(const std::string& placementId) { (void)placementId; }
    virtual void OnUnityAdsDidFinish(const std::string& placementId, ShowResult result) {
        (void)placementId;
        (void)result;
    }
    virtual void OnUnityAdsDidError(const std::string& message) { (void)message; }
};

class AdService {
public:
    explicit AdService(Engine& engine) : engine(engine) {}
    static constexpr double kReadyDelay = 1.0;   // seconds of real time after initialise
    static constexpr double kClipLength = 5.0;   // seconds an advertisement plays

    void initialize(const std::string& gameId, bool testMode);
    void addListener(AdListener* l);
    void removeListener(AdListener* l);
    bool isReady(const std::string& placementId) const;
    void show(const std::string& placementId);

    // The advertisement on screen, if any: the close button ends it early (skipped).
    bool isShowing() const { return showing; }
    double showProgress() const;  // 0..1 of the clip
    const std::string& showingPlacement() const { return placement; }
    void close();

    // Advanced by the engine every frame, in real time.
    void update();

    bool initialized() const { return initDone; }
    const std::string& gameId() const { return id; }
    bool testMode() const { return test; }
    int listenerCount() const { return int(listeners.size()); }

private:
    void finish(ShowResult r);
    Engine& engine;
    std::vector<AdListener*> listeners;
    bool initDone = false, readyAnnounced = false, test = false, showing = false;
    double initAt = 0, showAt = 0;
    std::string id, placement;
};

}  // namespace dr
