#pragma once
// The built-in library: one process-wide scene, filled once from built-in
// tables in the keyword format, that holds the objects every document may
// copy: the unit "sphere" of the material swatches and the arrow meshes
// "lightIcon" and "directionIcon". The bevel-profile library and the default
// object style with its sample object join the same scene as their own
// tables. Also the three greyscale backdrops that swatch previews are laid
// over. Both are made on the first document's initialisation and live until
// the process ends.

#include <cstdint>

class ImageBuffer;
class NamedObject;

// 0 when the library was loaded now; -1 when it was already loaded or the
// loading failed (the library then counts as not loaded).
int loadBuiltInLibrary();

// The library's bevel profiles, in library order; 0 and null while none is
// loaded or for an index outside them.
int32_t builtInProfileCount();
const char* builtInProfileName(int32_t index);
NamedObject* builtInProfile(int32_t index);
// The first profile named exactly name, else the index of "Bevel, Medium";
// -1 when neither is there.
int32_t builtInProfileIndex(const char* name);

// The scene's profile of library profile i's name when it has one, else a
// new ProfileL of that name with index i and a copy of the library's
// curves; null for a profile the library lacks or a null scene.
class ProfileBase;
class SceneX;
ProfileBase* cloneBuiltInProfile(SceneX* scene, int32_t index);

// The library's 3D object of that name, or null (also while not loaded).
NamedObject* findBuiltInObject(const char* name);
NamedObject* lookUpBuiltInObject(const char* name);

enum BuiltInBackdrop : int32_t {
    kMaterialBackdrop = 0,  // 50 x 50: the material swatch's
    kLightBackdrop = 1,     // 50 x 50: the light swatch's
    kRoundBackdrop = 2,     // 45 x 45: the light direction's
};

// Loads the library, then makes each backdrop that does not exist yet and
// gives it to the previews; -1 at once when the library does not load now
// (0 otherwise). The document's
// initialisation calls it and ignores the answer.
int createBuiltInImages();
// The backdrop (three 8-bit grey channels, row 0 at the top), or null before
// createBuiltInImages made it.
ImageBuffer* builtInBackdrop(int32_t which);
// Frees the library and the backdrops (taking them from the previews); a
// plug-in file calls it as it is unloaded.
void releaseBuiltInLibrary();
