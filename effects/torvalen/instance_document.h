#pragma once
// Where an effect instance meets the engine document: creating and
// destroying the instance's document, making it current, the media every
// instance shares, and the engine's progress and abort hooks. Every lifecycle
// command reaches the document through these calls only. Until the engine
// has its document, an instance lives without one: the document calls and
// the hooks do nothing.

class EffectApplication;

// Creates the instance's document for the product, makes it current and
// initialises it with messages shown, then makes sure of its scenes and opens
// the start-up scene. *initialized: what the initialisation answered. Null
// when there is no document to make.
EffectApplication* createInstanceDocument(const char* product, bool* initialized);
// Makes a document (or none) current.
void makeDocumentCurrent(EffectApplication* document);
void destroyInstanceDocument(EffectApplication* document);
// Releases the OpenGL textures of every context, purges the file media and
// deletes every host-supplied map.
void releaseSharedMedia();
// Removes the engine's progress hook and clears its abort state.
void clearEngineHooks();
// When the current scene holds an image map of that name, drops its cached
// OpenGL texture.
void dropSceneMapTexture(const char* name);
