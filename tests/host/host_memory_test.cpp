/*
 * Checks the handle and plug-in path wrappers, which work through currentInData, the pointer that
 * a HostSession sets while it lives. Outside a session they return null, 0 or an error. Inside
 * one, a handle is followed from allocation through nested locks and resizes to disposal, and
 * nested sessions must hand control back to the outer one.
 */
#include "host/host_memory.h"
#include "host/host_session.h"
#include "platform/host/host_api.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(HostMemory, WrappersFailCleanlyOutsideACommand)
{
    // Precondition: a session still open here would make the failures below meaningless.
    ASSERT_EQ(currentInData, nullptr);
    EXPECT_EQ(hostNewHandle(16), nullptr);
    PF_Handle bogus = nullptr;
    EXPECT_EQ(hostLockHandle(bogus), nullptr);
    EXPECT_EQ(hostHandleSize(bogus), 0u);
    EXPECT_NE(hostResizeHandle(8, &bogus), PF_Err_NONE);
    hostUnlockHandle(bogus);
    hostDisposeHandle(bogus);
    // Starts non-empty, so the last check proves that the failing call clears the buffer.
    char path[8] = "x";
    EXPECT_NE(hostPluginFilePath(PF_PlatData_EXE_FILE_PATH, path, sizeof path), PF_Err_NONE);
    EXPECT_STREQ(path, "");
}

TEST(HostMemory, LocksNestAndResizeKeepsContents)
{
    HostSession session;
    size_t liveBefore = hostMemoryLiveCount();
    PF_Handle h = hostNewHandle(4);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(hostHandleSize(h), 4u);

    char* p = static_cast<char*>(hostLockHandle(h));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "FLAT", 4);
    EXPECT_EQ(hostLockHandle(h), p);
    EXPECT_EQ(hostMemoryLockCount(h), 2);
    // A locked block must not move under its users.
    EXPECT_NE(hostResizeHandle(100, &h), PF_Err_NONE);
    hostUnlockHandle(h);
    hostUnlockHandle(h);
    hostUnlockHandle(h);  // an extra unlock is harmless
    EXPECT_EQ(hostMemoryLockCount(h), 0);

    ASSERT_EQ(hostResizeHandle(100, &h), PF_Err_NONE);
    EXPECT_EQ(hostHandleSize(h), 100u);
    // The resize may have moved the block, so p is stale and the address must come from a new
    // lock.
    const char* q = static_cast<const char*>(hostLockHandle(h));
    EXPECT_EQ(std::string(q, 4), "FLAT");
    // Bytes gained by growing read as zero; 99 is the last of the 100.
    EXPECT_EQ(q[99], 0);
    hostUnlockHandle(h);

    ASSERT_EQ(hostResizeHandle(2, &h), PF_Err_NONE);
    q = static_cast<const char*>(hostLockHandle(h));
    EXPECT_EQ(std::string(q, 2), "FL");
    hostUnlockHandle(h);

    hostDisposeHandle(h);
    EXPECT_EQ(hostMemoryLiveCount(), liveBefore);
    // A disposed handle is refused, not used.
    EXPECT_EQ(hostLockHandle(h), nullptr);
    EXPECT_EQ(hostHandleSize(h), 0u);
    hostDisposeHandle(h);
}

TEST(HostMemory, SessionsNestAndGivePluginPath)
{
    {
        HostSession outer("/opt/fx/Torvalen.so");
        EXPECT_EQ(currentInData, &outer.inData());
        {
            // 300 characters overfill the buffer, so the path is cut to leave room for the
            // terminator.
            HostSession inner(std::string(300, 'a'));
            char path[PF_PLUGIN_PATH_SIZE];
            ASSERT_EQ(hostPluginFilePath(PF_PlatData_EXE_FILE_PATH, path, sizeof path), PF_Err_NONE);
            EXPECT_EQ(std::strlen(path), PF_PLUGIN_PATH_SIZE - 1u);
        }
        // The outer session answers again: ten bytes hold nine characters of its path and the
        // terminator.
        char small[10];
        ASSERT_EQ(hostPluginFilePath(PF_PlatData_EXE_FILE_PATH, small, sizeof small), PF_Err_NONE);
        EXPECT_STREQ(small, "/opt/fx/T");
        char full[PF_PLUGIN_PATH_SIZE];
        ASSERT_EQ(hostPluginFilePath(PF_PlatData_EXE_FILE_PATH, full, sizeof full), PF_Err_NONE);
        EXPECT_STREQ(full, "/opt/fx/Torvalen.so");
        EXPECT_NE(hostPluginFilePath(99, full, sizeof full), PF_Err_NONE);
    }
    EXPECT_EQ(currentInData, nullptr);
}
