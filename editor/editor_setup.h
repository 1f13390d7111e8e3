#pragma once
// The start-up of the set-up editor: the document layer's first, then what
// the document learns of the editor by registration (the factory of the main
// set-up window and the start-up dialog). The front ends call it before
// their first command, as programs that show the editor do before main.

// Runs once per process; later calls do nothing.
void setUpEditor();
