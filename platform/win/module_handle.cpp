/*
 * Asks the dynamic loader which loaded file contains this function's address.
 */
#include "platform/win/module_handle.h"

#include <dlfcn.h>

HMODULE ownModuleHandle()
{
    Dl_info info;
    if (!::dladdr(reinterpret_cast<void*>(&ownModuleHandle), &info))
        return nullptr;
    return reinterpret_cast<HMODULE>(info.dli_fbase);
}
