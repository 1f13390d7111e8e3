#pragma once
// A whole scene with an object track and a camera track, read from
// track_scene.txt, and the helpers that find and write its tracks.

#include <string>

#include "animation/anim_track.h"
#include "tests/animation/anim_fixtures.h"

namespace anim_fixtures {

// The block without its name line.
inline std::string withoutName(const std::string& text)
{
    size_t at = text.find("\n name \"");
    return at == std::string::npos ? text : text.substr(0, at) + text.substr(text.find('\n', at + 1));
}

inline AnimTrack* trackAt(SceneX& scene, int32_t i)
{
    return static_cast<AnimTrack*>(scene.child(kKindAnimTrack, i));
}

// The whole-scene fixture read into a fresh scene that writes every child.
struct TrackScene {
    SceneX scene;
    std::string text = readData("track_scene.txt");
    TrackScene()
    {
        scene.writeAll = 1;
        EXPECT_EQ(0, readBlock(scene, text)) << sceneMessage();
    }
};

// Every track's block without its name line, in the scene's order.
inline std::string tracksText(SceneX& scene)
{
    std::string out;
    for (int32_t i = 0; i < scene.animTrackCount(); ++i)
        out += withoutName(block(*trackAt(scene, i)));
    return out;
}

}  // namespace anim_fixtures
