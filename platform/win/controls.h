#pragma once
// The system controls of dialogs (BUTTON push buttons, STATIC text, single-
// line EDIT fields) and the dialog class, entered as system window classes.

// BUTTON, STATIC and EDIT (controls.cpp).
void registerControlClasses();
// The dialog class and the controls (dialog.cpp).
void registerDialogClasses();
