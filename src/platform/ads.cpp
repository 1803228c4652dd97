/*
 * Runs a local advertisement clip on the engine's real-time clock. After initialize a delay
 * passes, update announces readiness once and show may start a clip; the clip ends through close
 * or, when its time is up, through update, and both report through finish. Listeners are raw
 * pointers the service does not own, so each must be removed before it is destroyed.
 */
#include "platform/ads.hpp"

#include "platform/engine.hpp"

#include <algorithm>

namespace dr {

void AdService::initialize(const std::string& gameId, bool testMode) {
    id = gameId;
    test = testMode;
    // A repeated call replaces the id and the test flag but keeps the first start time, so the
    // delay does not begin again.
    if (!initDone) {
        initDone = true;
        initAt = engine.time.realtimeSinceStartup();
    }
}

void AdService::addListener(AdListener* l) {
    if (l && std::find(listeners.begin(), listeners.end(), l) == listeners.end()) listeners.push_back(l);
    // A listener that arrives after the service is ready hears it too.
    if (l && readyAnnounced) l->OnUnityAdsReady("rewardedVideo");
}

void AdService::removeListener(AdListener* l) { listeners.erase(std::remove(listeners.begin(), listeners.end(), l), listeners.end()); }

bool AdService::isReady(const std::string& placementId) const {
    return initDone && !showing && !placementId.empty() &&
           engine.time.realtimeSinceStartup() - initAt >= kReadyDelay;
}

void AdService::show(const std::string& placementId) {
    if (!isReady(placementId)) {
        auto copy = listeners;
        // The failure is reported inside the call, before show returns.
        for (auto* l : copy) l->OnUnityAdsDidFinish(placementId, ShowResult::Failed);
        return;
    }
    showing = true;
    placement = placementId;
    showAt = engine.time.realtimeSinceStartup();
    auto copy = listeners;
    for (auto* l : copy) l->OnUnityAdsDidStart(placementId);
}

double AdService::showProgress() const {
    if (!showing) return 0;
    double p = (engine.time.realtimeSinceStartup() - showAt) / kClipLength;
    return p > 1 ? 1 : p;
}

void AdService::close() {
    // Closing after 2 of the 5 seconds gives a progress of 0.4, hence Skipped.
    if (showing) finish(showProgress() >= 1 ? ShowResult::Finished : ShowResult::Skipped);
}

void AdService::finish(ShowResult r) {
    // The state is cleared before the callbacks, so a listener may start another clip from its own
    // callback.
    showing = false;
    std::string p = placement;
    placement.clear();
    // Callbacks may change the list, so the loop runs over a copy and the check against the live
    // list passes over listeners removed meanwhile.
    auto copy = listeners;
    for (auto* l : copy)
        if (std::find(listeners.begin(), listeners.end(), l) != listeners.end()) l->OnUnityAdsDidFinish(p, r);
}

void AdService::update() {
    const double now = engine.time.realtimeSinceStartup();
    if (initDone && !readyAnnounced && now - initAt >= kReadyDelay) {
        readyAnnounced = true;
        auto copy = listeners;
        for (auto* l : copy) l->OnUnityAdsReady("rewardedVideo");
    }
    if (showing && now - showAt >= kClipLength) finish(ShowResult::Finished);
}

}  // namespace dr
