// The plug-in file: what it exports, and two copies of it loaded side by side.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "host/effect_host.h"
#include "host/host_memory.h"

namespace {

std::string commandOutput(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

}  // namespace

TEST(TorvalenFile, ExportsOnlyItsEntryAndPropertyRecord)
{
    std::string symbols = commandOutput(std::string("nm -D --defined-only '") + TORVALEN_PATH + "'");
    std::set<std::string> names;
    size_t start = 0;
    while (start < symbols.size()) {
        size_t end = symbols.find('\n', start);
        std::string line = symbols.substr(start, end - start);
        size_t space = line.rfind(' ');
        if (space != std::string::npos)
            names.insert(line.substr(space + 1));
        start = end == std::string::npos ? symbols.size() : end + 1;
    }
    EXPECT_EQ(names, (std::set<std::string>{"main", "pluginProperties"}));
}

TEST(TorvalenFile, TwoCopiesKeepTheirOwnValues)
{
    char pattern[] = "/tmp/torvalen-copies-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    ::setenv("HOME", folder.c_str(), 1);
    const std::string first = folder + "/Torvalen.so", second = folder + "/Torvalen Copy.so";
    for (const std::string& copy : {first, second}) {
        std::ifstream in(TORVALEN_PATH, std::ios::binary);
        std::ofstream out(copy, std::ios::binary);
        out << in.rdbuf();
    }
    const size_t handles = hostMemoryLiveCount();
    {
        std::string problem;
        std::unique_ptr<EffectPlugin> a = EffectPlugin::load(first, &problem);
        std::unique_ptr<EffectPlugin> b = EffectPlugin::load(second, &problem);
        ASSERT_TRUE(a && b) << problem;
        EXPECT_STREQ(a->properties().name, "Torvalen");
        EXPECT_STREQ(a->properties().match_name, "KS_TN_Devel");
        EXPECT_EQ(a->properties().version, 0x00100000u);
        for (EffectPlugin* p : {a.get(), b.get()}) {
            ASSERT_EQ(p->globalSetup().result, PF_Err_NONE);
            ASSERT_EQ(p->paramsSetup().result, PF_Err_NONE);
            EXPECT_EQ(p->outFlags, p->properties().out_flags);
            EXPECT_EQ(p->outFlags2, p->properties().out_flags2);
        }
        EffectInstance a1(*a), a2(*a), b1(*b);
        for (EffectInstance* i : {&a1, &a2, &b1})
            ASSERT_EQ(i->sequenceSetup().result, PF_Err_NONE);
        // Each copy counts its own serials from 100.
        auto serial = [](EffectInstance& i) {
            int32_t s = static_cast<const int32_t*>(hostMemoryLock(i.sequenceData))[2];
            hostMemoryUnlock(i.sequenceData);
            return s;
        };
        EXPECT_EQ(serial(a1), 100);
        EXPECT_EQ(serial(a2), 101);
        EXPECT_EQ(serial(b1), 100);
        // ... and registers once.
        EXPECT_EQ(a->registrations, 1);
        EXPECT_EQ(b->registrations, 1);
        CommandOutcome about = b->about();
        EXPECT_NE(std::string(about.out.return_msg).find("Torvalen for compositing hosts"), std::string::npos);
        for (EffectInstance* i : {&a1, &a2, &b1})
            EXPECT_TRUE(i->sequenceSetdown().faults.empty());
        a->globalSetdown();
        b->globalSetdown();
    }
    EXPECT_EQ(hostMemoryLiveCount(), handles);
    std::remove(first.c_str());
    std::remove(second.c_str());
}
