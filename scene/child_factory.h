#pragma once
// The child factory behind the scene's begin command: a table of the class
// tags a scene block may hold, in the order they are compared, each with the
// pattern of its default name and the function that creates it. The scene's
// own classes are in it from the start; the layers above join theirs by
// setting the creator of their tag at start-up (registerObjectKinds,
// registerAnimationKinds). The table is made on first use.

#include <cstdint>

class NamedObject;
class SceneX;

using SceneChildCreator = NamedObject* (*)(SceneX* scene, const char* name);

// Sets the creator of a tag in the table; returns the creator it replaces
// (null before any). A tag that is not in the table is ignored (null).
SceneChildCreator setSceneChildCreator(const char* tag, SceneChildCreator creator);

// Creates a child of the tag in the scene under its default name, taking the
// next number of the process-wide counter (made unique when the scene already
// uses that name). Null when the tag is not in the
// table or no class has joined it yet (the counter does not move then).
NamedObject* createSceneChild(SceneX* scene, const char* tag);

// The process-wide default-name counter (0 at load). Only tests set it.
int32_t defaultNameCounter();
void setDefaultNameCounter(int32_t value);
