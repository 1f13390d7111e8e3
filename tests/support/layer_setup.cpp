// The start-up registration of a test, bench or fuzz program, made before its
// main runs as the plug-ins, fxhost and the document make theirs: the kinds of
// the layers up to the one the program needs join the scene's child factory
// (and what else the lower layers learn by registration). LUMO_SETUP_LEVEL:
// 1 the object kinds, 2 the animation kinds too, 3 everything up to the
// document, 4 the editor's too. The registries it fills are made on first
// use, so the order of static initialisation does not matter.

#if LUMO_SETUP_LEVEL == 1
#include "objects/object_kinds.h"
#define LUMO_PROGRAM_SETUP registerObjectKinds
#elif LUMO_SETUP_LEVEL == 2
#include "animation/animation_kinds.h"
#define LUMO_PROGRAM_SETUP registerAnimationKinds
#elif LUMO_SETUP_LEVEL == 3
#include "document/document_setup.h"
#define LUMO_PROGRAM_SETUP setUpDocumentLayer
#elif LUMO_SETUP_LEVEL == 4
#include "editor/editor_setup.h"
#define LUMO_PROGRAM_SETUP setUpEditor
#else
#error "LUMO_SETUP_LEVEL must be 1, 2, 3 or 4"
#endif

namespace {

struct ProgramSetup {
    ProgramSetup() { LUMO_PROGRAM_SETUP(); }
} programSetup;

}  // namespace
