#include "foundation/name_registry.h"
#include "tests/support/diagnostics_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// The bucket rule written out in 64-bit arithmetic, independent of the code under test.
int32_t referenceBucket(const std::string& name, int32_t buckets)
{
    int64_t h = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        int64_t c = static_cast<signed char>(name[i]);
        int64_t shifted = static_cast<int64_t>(static_cast<uint32_t>(c) << (i % 32));
        h ^= shifted;
    }
    int32_t h32 = static_cast<int32_t>(static_cast<uint32_t>(h));
    return static_cast<int32_t>(std::llabs(static_cast<int64_t>(h32) % buckets));
}

}  // namespace

TEST(Registry, BucketFollowsSignedByteHash)
{
    Registry r(4093);
    EXPECT_EQ(r.buckets.count, 4093);
    EXPECT_EQ(r.buckets.capacity, 4100);
    EXPECT_EQ(r.bucketIndex(""), 0);
    EXPECT_EQ(r.bucketIndex("a"), 97);
    // h = -1 lands in bucket 1.
    EXPECT_EQ(r.bucketIndex("\xff"), 1);
    Registry r4096(4096);
    EXPECT_EQ(r4096.buckets.capacity, 4100);
    const std::vector<std::string> names = {
        "unnamed", "caf\xe9", "\xe9\xe8\xff\x80", "defaultObjXStyle",
        std::string(40, '\x9c') + "x", std::string(70, 'z'),
    };
    for (const std::string& n : names) {
        EXPECT_EQ(r.bucketIndex(n.c_str()), referenceBucket(n, 4093)) << n;
        EXPECT_EQ(r4096.bucketIndex(n.c_str()), referenceBucket(n, 4096)) << n;
    }
}

TEST(Registry, InternCountsAndKeepsValues)
{
    Registry r(4093);
    int a = 0, b = 0;
    RegEntry* e = r.intern("Cube", &a);
    EXPECT_EQ(r.intern("Cube"), e);
    EXPECT_EQ(e->count, 2);
    EXPECT_EQ(e->value, &a);  // a null value keeps the old one
    r.intern("Cube", &b);
    EXPECT_EQ(e->value, &b);
    EXPECT_EQ(r.find("cube"), nullptr);
    EXPECT_EQ(r.contains("cube"), 0);
    EXPECT_EQ(r.contains("Cube"), 1);
    EXPECT_EQ(r.find("Cube"), e);
    EXPECT_EQ(e->count, 3);

    r.release(e);
    r.release(e);
    r.release(e);
    EXPECT_EQ(r.find("Cube"), nullptr);
    RegEntry* fresh = r.intern("Cube");
    EXPECT_EQ(fresh->count, 1);
    EXPECT_EQ(fresh->value, nullptr);
}

TEST(Registry, LongNamesAreCut)
{
    Registry r(4093);
    std::string longName(400, 'q');
    RegEntry* e = r.intern(longName.c_str());
    EXPECT_EQ(std::string(e->name), std::string(255, 'q'));
    EXPECT_EQ(r.intern(std::string(255, 'q').c_str()), e);
    EXPECT_EQ(r.find((longName + "more").c_str()), e);
}

TEST(Registry, IteratesBucketsThenNewestFirst)
{
    Registry r(4093);
    EXPECT_EQ(r.nextName(), nullptr);
    EXPECT_EQ(r.firstName(), nullptr);
    r.intern("b");
    r.intern("a");
    Registry same(97);  // with 97 buckets, "a" and "" both land in bucket 0
    same.intern("a");
    same.intern("");
    EXPECT_STREQ(same.firstName(), "");
    EXPECT_STREQ(same.nextName(), "a");
    EXPECT_EQ(same.nextName(), nullptr);
    EXPECT_EQ(same.nextName(), nullptr);

    std::vector<std::string> seen;
    for (const char* n = r.firstName(); n; n = r.nextName())
        seen.push_back(n);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
}

TEST(Registry, ManyNamesOfOnePatternFindAndIterateAsTheBucketsSay)
{
    // Names of one pattern crowd a few buckets into long chains; lookups,
    // releases, renames and iteration must still follow the chains: buckets
    // upward, newest first within one, and a change under the cursor shifts
    // what comes next as counting along the chain says.
    Registry r(4093);
    std::vector<std::vector<std::string>> model(4093);  // each bucket, newest first
    std::vector<RegEntry*> entries;
    auto add = [&](const std::string& name) {
        entries.push_back(r.intern(name.c_str()));
        auto& chain = model[size_t(referenceBucket(name, 4093))];
        chain.insert(chain.begin(), name);
    };
    for (int i = 0; i < 20000; ++i)
        add("part" + std::to_string(i));
    for (int i = 0; i < 20000; i += 3) {
        ASSERT_EQ(r.find(("part" + std::to_string(i)).c_str()), entries[size_t(i)]);
        r.release(entries[size_t(i)]);
        auto& chain = model[size_t(referenceBucket("part" + std::to_string(i), 4093))];
        chain.erase(std::find(chain.begin(), chain.end(), "part" + std::to_string(i)));
        EXPECT_EQ(r.contains(("part" + std::to_string(i)).c_str()), 0);
    }
    RegEntry* renamed = r.rename(entries[1], "moved");
    ASSERT_EQ(r.find("moved"), renamed);
    EXPECT_EQ(r.find("part1"), nullptr);
    auto& chain1 = model[size_t(referenceBucket("part1", 4093))];
    chain1.erase(std::find(chain1.begin(), chain1.end(), "part1"));
    auto& chainMoved = model[size_t(referenceBucket("moved", 4093))];
    chainMoved.insert(chainMoved.begin(), "moved");

    std::vector<std::string> want, seen;
    for (const auto& chain : model)
        want.insert(want.end(), chain.begin(), chain.end());
    for (const char* n = r.firstName(); n; n = r.nextName())
        seen.push_back(n);
    EXPECT_EQ(seen, want);

    // Adding to the cursor's bucket mid-walk: the new head moves every name
    // of that bucket one place on, so the cursor's own name comes again.
    const char* first = r.firstName();
    const char* second = r.nextName();
    ASSERT_TRUE(first && second);
    const std::string again = second;
    const int32_t bucket = referenceBucket(again, 4093);
    std::string newcomer;
    for (int i = 0; newcomer.empty(); ++i)
        if (referenceBucket("x" + std::to_string(i), 4093) == bucket)
            newcomer = "x" + std::to_string(i);
    r.intern(newcomer.c_str());
    EXPECT_STREQ(r.nextName(), again.c_str());
    delete entries[1];  // renamed away, out of the hash: the caller's to free
}

TEST(Registry, NamesReleasedAndAddedAgainAreFoundOnceWhileTheIndexGrows)
{
    // Rounds of adding, releasing every other name and adding some back:
    // each name still linked is found as its own entry, each released one
    // is not, and a name added back is one entry, not two.
    Registry r(101);
    std::map<std::string, RegEntry*> linked;
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 3000; ++i) {
            const std::string name = "n" + std::to_string(round * 2000 + i);
            RegEntry* e = r.intern(name.c_str());
            if (linked.count(name)) {
                ASSERT_EQ(e, linked[name]) << name;
                r.release(e);  // back to one reference
            }
            linked[name] = e;
        }
        int k = 0;
        for (auto it = linked.begin(); it != linked.end();) {
            if (k++ % 2 == 0) {
                r.release(it->second);
                EXPECT_EQ(r.find(it->first.c_str()), nullptr) << it->first;
                it = linked.erase(it);
            } else {
                ++it;
            }
        }
        for (const auto& [name, entry] : linked)
            ASSERT_EQ(r.find(name.c_str()), entry) << name;
    }
    int64_t iterated = 0;
    for (const char* n = r.firstName(); n; n = r.nextName())
        ++iterated;
    EXPECT_EQ(iterated, int64_t(linked.size()));
}

TEST(NameHandle, CopiesAssignsAndReleases)
{
    Registry r(4093);
    int obj = 0;
    {
        NameHandle h(r, "Light", &obj);
        NameHandle copy(h);
        EXPECT_EQ(copy.entry, h.entry);
        EXPECT_EQ(h.entry->count, 2);
        NameHandle other;
        EXPECT_STREQ(other.name(), "unnamed");
        EXPECT_EQ(other.registry, &defaultNameRegistry());
        other = h;
        EXPECT_EQ(h.entry->count, 3);
        other.assign(other);
        EXPECT_EQ(h.entry->count, 3);
        EXPECT_EQ(other.value(), &obj);
        other.bind(r, "Camera");
        EXPECT_EQ(h.entry->count, 2);
        EXPECT_STREQ(other.name(), "Camera");
    }
    EXPECT_EQ(r.firstName(), nullptr);
}

TEST(NameHandle, ArraysConstructUnnamedAndRelease)
{
    RegEntry* unnamed = defaultNameRegistry().intern("unnamed");
    int32_t before = unnamed->count;
    {
        GrowArray<NameHandle> names;
        names.setCount(3);
        EXPECT_STREQ(names[2].name(), "unnamed");
        EXPECT_GT(unnamed->count, before);
        names.append(names[0]);  // growing copies the handles without losing counts
    }
    EXPECT_EQ(unnamed->count, before);
    defaultNameRegistry().release(unnamed);
}

TEST(NameHandle, RenameLeavesAliasThatHandlesFollow)
{
    Registry r(4093);
    int obj = 0;
    NameHandle first(r, "Old", &obj);
    NameHandle second(first);
    RegEntry* old = first.entry;
    RegEntry* renamed = r.rename(old, "New");
    EXPECT_EQ(renamed->count, 1);
    EXPECT_EQ(renamed->value, &obj);
    EXPECT_EQ(r.find("Old"), nullptr);

    first.resolve();
    EXPECT_EQ(first.entry, renamed);
    EXPECT_EQ(old->count, 1);
    EXPECT_EQ(renamed->count, 2);

    EXPECT_STREQ(second.name(), "New");  // frees the old entry
    EXPECT_EQ(renamed->count, 2);
    EXPECT_EQ(r.intern("Old")->count, 1);
    EXPECT_EQ(r.rename(renamed, "New"), renamed);  // same name: nothing moves
}

TEST(NameHandle, LettingGoOfARenamedEntryFreesItAndItsAlias)
{
    Registry r(4093);
    captureDiagnostics();
    // Handles destroyed, bound or assigned elsewhere without resolving after
    // the rename: each old entry and the alias reference it holds go with
    // the last of them.
    {
        NameHandle destroyed(r, "A");
        r.rename(destroyed.entry, "A2");
        NameHandle rebound(r, "B");
        r.rename(rebound.entry, "B2");
        rebound.bind(r, "other");
        NameHandle reassigned(r, "C");
        r.rename(reassigned.entry, "C2");
        reassigned.assign(rebound);
    }
    for (const char* name : {"A2", "B2", "C2", "other"})
        EXPECT_EQ(r.find(name), nullptr) << name;

    // Two handles on an entry renamed twice, resolved at different times.
    {
        NameHandle first(r, "D");
        NameHandle second(first);
        r.rename(first.entry, "D2");
        first.resolve();
        r.rename(first.entry, "D3");
    }
    EXPECT_EQ(r.find("D3"), nullptr);

    // The registry's own release of a renamed entry still finds it lost.
    RegEntry* lost = r.intern("E");
    RegEntry* target = r.rename(lost, "E2");
    r.release(lost);
    EXPECT_EQ(capturedDiagnostics(),
              "ASSERTION in Registry.h:  trying to unregister a lost (not in hash) name.\n");
    EXPECT_EQ(target->count, 1);  // the alias reference stays
    EXPECT_EQ(lost->alias, target);  // the lost entry stays allocated; free it for leak checkers
    delete lost;
}
