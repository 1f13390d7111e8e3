#pragma once
// The animation kinds join the scene's child factory, after the object kinds
// their tracks act on. Until this call a scene's AnimTrack block reads as an
// unknown command.

// Joins the object kinds and the animation track once per process; later
// calls do nothing.
void registerAnimationKinds();
