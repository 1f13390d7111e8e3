#include "platform/host/host_block.h"

#include "host/host_memory.h"
#include "host/host_session.h"
#include "render/image/image_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

TEST(HostBlock, UsesHostHandlesDuringACommandAndTheHeapOutside)
{
    size_t live = hostMemoryLiveCount();
    {
        HostBlock block;
        auto* p = static_cast<uint8_t*>(block.allocateZeroed(10, 4));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(block.handle, nullptr);
        EXPECT_EQ(p[39], 0);
        EXPECT_EQ(block.allocateZeroed(SIZE_MAX / 2, 4), nullptr);  // the product overflows
    }
    EXPECT_EQ(hostMemoryLiveCount(), live);

    std::unique_ptr<ImageBuffer> outlives;
    // The session lives in storage that is wiped when it ends, so a block that
    // kept a pointer into the session's callback record would find nothing there.
    alignas(HostSession) unsigned char storage[sizeof(HostSession)];
    {
        HostSession& session = *new (storage) HostSession;
        HostBlock block;
        auto* p = static_cast<uint8_t*>(block.allocateZeroed(8, 8));
        ASSERT_NE(p, nullptr);
        ASSERT_NE(block.handle, nullptr);
        EXPECT_EQ(hostMemoryLockCount(block.handle), 1);
        EXPECT_EQ(p[63], 0);
        // A second allocation gives the first handle back.
        block.allocate(16);
        EXPECT_EQ(hostMemoryLiveCount(), live + 1);

        outlives = std::make_unique<ImageBuffer>(4, 4, RGBA8);
        EXPECT_NE(outlives->pixels->hostBlock.handle, nullptr);
        EXPECT_EQ(hostMemoryLiveCount(), live + 2);
        block.release();
        session.~HostSession();
        std::memset(storage, 0, sizeof storage);
    }
    // An image made during a command may die after it: its handle still goes back.
    EXPECT_EQ(hostMemoryLiveCount(), live + 1);
    outlives.reset();
    EXPECT_EQ(hostMemoryLiveCount(), live);
}
