/*
 * Compares ownModuleHandle() with the load address that dladdr reports for a function in this
 * program.
 */
#include "platform/win/module_handle.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {
// Exists only for its address.
void codeOfThisProgram() {}
}

TEST(ModuleHandle, IsTheLoadAddressOfThisCode)
{
    // The engine is linked into this program.
    Dl_info info;
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&codeOfThisProgram), &info), 0);
    EXPECT_EQ(reinterpret_cast<void*>(ownModuleHandle()), info.dli_fbase);
    EXPECT_NE(ownModuleHandle(), nullptr);
}
