#include "platform/win/system_classes.h"

// Each system class's file offers one registration function; call it here.
void registerSystemWindowClasses()
{
}
