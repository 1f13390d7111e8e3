#pragma once
// The UI text catalogue: the numbered texts of the engine's windows, menus
// and messages. Every engine document fills its own qvTextTable with them
// when it is initialised; code asks for a text by id.
//
// Ids run from 0 to 510; 228, 266, 339 and 414 have no text, 373 is entered
// twice with the same text. "\r" and "\r\n" in the texts are stored line
// breaks; leading and trailing blanks belong to the texts.

#include <cstdint>

class qvTextTable;

// Adds every catalogue entry to the table (throws "bad allocation" when a
// text cannot be copied).
void fillUiTextCatalogue(qvTextTable& table);

// The text of the id in the current document's catalogue; null without a
// document, without a catalogue or for an id that has no text. The text
// lives as long as the document.
const char* uiText(int32_t id);
