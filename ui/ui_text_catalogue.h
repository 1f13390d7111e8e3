#pragma once
// The UI text catalogue: the numbered texts of the engine's windows, menus
// and messages. Every engine document fills its own qvTextTable with them
// when it is initialised; code asks for a text by id, and finds the table
// through the source the document layer registers at start-up.
//
// Ids run from 0 to 510; 228, 266, 339 and 414 have no text, 373 is entered
// twice with the same text. "\r" and "\r\n" in the texts are stored line
// breaks; leading and trailing blanks belong to the texts.

#include <cstdint>

class qvTextTable;

// Adds every catalogue entry to the table (throws "bad allocation" when a
// text cannot be copied).
void fillUiTextCatalogue(qvTextTable& table);

// Answers the current catalogue, or null. The document layer registers the
// current document's; setTextCatalogueSource answers the source it replaces.
using TextCatalogueSource = const qvTextTable* (*)();
TextCatalogueSource setTextCatalogueSource(TextCatalogueSource source);

// The text of the id in the current catalogue; null without a source, without
// a catalogue or for an id that has no text. The text lives as long as its
// catalogue (the document's).
const char* uiText(int32_t id);
