/*
 * Pins down how GrowArray sizes its block and how it treats its elements when the block changes.
 * The tests read count, capacity, step and data directly, so the growth numbers are part of what
 * callers may see. The later cases turn to the moments when elements move: appending an element of
 * the array itself, inserting, copying, assigning and a constructor that throws halfway.
 */
#include "foundation/grow_array.h"
#include "foundation/vec.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

TEST(GrowArray, GrowthSequenceFromEmpty)
{
    // counts 1, 11, 21, 41 -> capacities 10, 20, 40, 60 and steps 10, 10, 10, 15
    struct Case { int32_t count, capacity, step; };
    // Each step fits a quarter of the capacity but at least 10: 60 / 4 = 15, while 40 / 4 = 10 and
    // 20 / 4 = 5 is raised to 10. One array runs through all rows, so each row starts from the
    // capacity of the row before and their order matters.
    const Case cases[] = {{0, 0, 10}, {1, 10, 10}, {11, 20, 10}, {21, 40, 10}, {41, 60, 15}};
    GrowArray<int> a;
    for (const Case& c : cases) {
        a.setCount(c.count);
        EXPECT_EQ(a.count, c.count);
        EXPECT_EQ(a.capacity, c.capacity) << "count " << c.count;
        EXPECT_EQ(a.step, c.step) << "count " << c.count;
    }
    EXPECT_EQ(GrowArray<int>().data, nullptr);
}

TEST(GrowArray, InitialStepIsNotDoubledWithoutABlock)
{
    // The second argument is the first step: the first block gets exactly 12 places, then the step
    // is worked out anew, and 12 / 4 = 3 is raised to 10.
    GrowArray<int> a(0, 12);
    a.setCount(5);
    EXPECT_EQ(a.capacity, 12);
    EXPECT_EQ(a.step, 10);
}

TEST(GrowArray, ZeroStepStillGrows)
{
    // Growth that only added the step would never get past a capacity of 0.
    GrowArray<int> a(0, 0);
    for (int i = 0; i < 25; ++i)
        a.append(i);
    EXPECT_EQ(a.count, 25);
    EXPECT_GE(a.capacity, 25);
    EXPECT_EQ(a[24], 24);
}

TEST(GrowArray, SetCapacityRules)
{
    struct Case { int32_t target, capacity, step; };
    // Each row starts at count 5 and capacity 10. A target of 5 equals the count and shrinks the
    // block, 3 would lose elements and is ignored, and 80 gives a step of 80 / 4 = 20.
    const Case cases[] = {{3, 10, 10} /* below count: nothing */, {10, 10, 10} /* equal: nothing */,
                          {40, 40, 10}, {41, 41, 10}, {80, 80, 20}, {5, 5, 10}};
    for (const Case& c : cases) {
        GrowArray<int> a;
        a.setCount(5);
        for (int i = 0; i < 5; ++i)
            a[i] = i * 7;
        a.setCapacity(c.target);
        EXPECT_EQ(a.capacity, c.capacity) << c.target;
        EXPECT_EQ(a.step, c.step) << c.target;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(a[i], i * 7);
    }
}

TEST(GrowArray, AssignReplacesBlockWhenSourceFillsCapacity)
{
    GrowArray<int> a;
    a.setCount(1);  // capacity 10, step 10
    GrowArray<int> src(0, 44);  // capacity 44, then step 11
    for (int i = 0; i < 10; ++i)
        src.append(i);
    ASSERT_EQ(src.count, 10);
    a.assign(src);
    // The new block has just the 10 places needed, not the source's 44. A capacity of 10 would
    // give a step of 10, so the 11 is taken from the source.
    EXPECT_EQ(a.capacity, 10);
    EXPECT_EQ(a.step, 11);
    EXPECT_EQ(a[9], 9);

    GrowArray<int> small;
    small.append(4);
    int* kept = a.data;
    a.assign(small);  // fits: the block stays
    EXPECT_EQ(a.data, kept);
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(a[0], 4);

    a.assign(a);  // same block: nothing
    EXPECT_EQ(a.count, 1);
}

TEST(GrowArray, AppendingOwnElementAcrossGrowthIsSafe)
{
    GrowArray<std::string> a;
    for (int i = 0; i < 10; ++i)
        a.append("element " + std::to_string(i));
    ASSERT_EQ(a.count, a.capacity);  // the next append reallocates
    // The argument refers into the block that this call replaces, so its value has to be secured
    // before the old block goes.
    a.append(a[3]);
    EXPECT_EQ(a[10], "element 3");
    // An index of -1 inserts at the front. That shifts the very element being copied, and moves
    // "element 3" from 10 to 11.
    a.insertAfter(a[0], -1);
    EXPECT_EQ(a[0], "element 0");
    EXPECT_EQ(a[1], "element 0");
    EXPECT_EQ(a[11], "element 3");
}

TEST(GrowArray, InsertAfterAndCopy)
{
    GrowArray<int> a;
    a.append(1);
    a.append(3);
    // The value comes first, then the index it follows: 1 3 becomes 1 2 3, then 0 1 2 3, then 0 1
    // 2 3 4.
    a.insertAfter(2, 0);
    a.insertAfter(0, -1);
    a.insertAfter(4, 3);
    ASSERT_EQ(a.count, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(a[i], i);
    GrowArray<int> b(a);
    EXPECT_EQ(b.capacity, 5);
    EXPECT_EQ(b.count, 5);
    EXPECT_NE(b.data, a.data);
    EXPECT_EQ(b[4], 4);
}

TEST(GrowArray, DeleteAllAndFreeDeletesPointees)
{
    // Static because a local class cannot use the automatic variables of the function around it.
    static int alive = 0;
    struct Counted {
        Counted() { ++alive; }
        ~Counted() { --alive; }
    };
    GrowArray<Counted*> a;
    for (int i = 0; i < 15; ++i)
        a.append(new Counted);
    EXPECT_EQ(alive, 15);
    a.deleteAllAndFree();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(a.capacity, 0);
}

TEST(GrowArray, ConstructedElementTypes)
{
    // New boxes are empty.
    GrowArray<Box3> boxes;
    boxes.setCount(3);
    EXPECT_TRUE(boxes[2].x.isEmpty());
    EXPECT_EQ(boxes[2].z.min, 1e20);

    // A constructor that throws during assign leaves the target as it was.
    static bool failNext = false;
    struct Fragile {
        int value = 0;
        Fragile()
        {
            if (failNext)
                throw std::runtime_error("no");
        }
    };
    GrowArray<Fragile> target;
    target.setCount(1);
    target[0].value = 42;
    GrowArray<Fragile> source;
    // 12 elements exceed the target's capacity of 10, so assign needs a new block and has to
    // construct elements in it, which is where the throw comes.
    source.setCount(12);
    failNext = true;
    EXPECT_THROW(target.assign(source), std::runtime_error);
    failNext = false;
    EXPECT_EQ(target.count, 1);
    EXPECT_EQ(target.capacity, 10);
    EXPECT_EQ(target[0].value, 42);
}

TEST(Allocation, FailureThrowsBadAllocation)
{
    try {
        // Half of the largest size_t is more than any allocator can give.
        allocateOrThrow(static_cast<size_t>(-1) / 2);
        FAIL() << "expected an allocation failure";
    } catch (const std::bad_alloc& e) {
        EXPECT_STREQ(e.what(), "bad allocation");
    }
}
