#pragma once
// PreviewReel: plays a level's preview clip. While one of its video players plays, the drum
// rolls down a strip of the level's ground and the scenery streams past, and the reel's
// camera draws it into the players' picture, timed by the last of them that plays; a
// stopped player keeps its last picture.
#include "platform/media.hpp"
#include "platform/render.hpp"

#include <vector>

class PreviewReel : public dr::Component {
public:
    std::vector<dr::Ref<dr::VideoPlayer>> players;
    dr::Ref<dr::Camera> camera;
    dr::Ref<dr::GameObject> ground;
    dr::Ref<dr::GameObject> drum;             // rolls about its own axis (z)
    std::vector<dr::Ref<dr::GameObject>> scenery;  // placed along the strip, in order
    float stripLength = 240;
    float rollSpeed = 28;   // units per second
    float drumRadius = 1.6f;

    void onFrame() override;
    // Poses the reel `seconds` into the clip.
    void pose(double seconds);
};
