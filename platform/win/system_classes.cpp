#include "platform/win/system_classes.h"

#include "platform/win/controls.h"

// Each system class's file offers one registration function; call it here.
void registerSystemWindowClasses()
{
    registerDialogClasses();
}
