#pragma once
// The object kinds join the scene's child factory: text blocks, the two
// object classes, the four profile classes and object styles. Until this
// call a scene block of one of their tags reads as an unknown command.

// Joins the kinds once per process; later calls do nothing, so a stand-in a
// test joined in their place stays.
void registerObjectKinds();
