#pragma once
// The start-up of everything up to the document: what the lower layers learn
// of the upper ones by registration. The document's constructor calls it, and
// so do the plug-ins' command entry and fxhost before anything reads a scene.

// Runs once per process; later calls do nothing.
void setUpDocumentLayer();
