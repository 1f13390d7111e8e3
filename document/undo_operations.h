#pragma once
// The document's operations behind every scene's undo history: copies and
// merges as the document's scene commands make them, deletion as its delete
// command does it. setUpDocumentLayer registers them.

class UndoOperations;

UndoOperations* documentUndoOperations();
