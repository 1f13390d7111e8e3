// The plug-in file: what it exports, and two copies of it loaded side by side.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "host/effect_host.h"
#include "host/host_memory.h"

namespace {

// Runs a shell command and returns what it printed to standard output. The result is empty if the
// command cannot be started, and its exit status is not passed on, so callers judge by the text.
std::string commandOutput(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t n;
    // Reads in blocks until nothing more comes; n may be less than the buffer, so just that many
    // bytes are added.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

}  // namespace

// Splits the symbol list into names and compares the whole set, so an extra export fails the test
// as surely as a missing one.
TEST(TorvalenFile, ExportsOnlyItsEntryAndPropertyRecord)
{
    // The path is in single quotes so that spaces in it reach nm as part of one argument.
    std::string symbols = commandOutput(std::string("nm -D --defined-only '") + TORVALEN_PATH + "'");
    std::set<std::string> names;
    size_t start = 0;
    while (start < symbols.size()) {
        size_t end = symbols.find('\n', start);
        std::string line = symbols.substr(start, end - start);
        // The name is whatever follows the last space of a line; a line with no space adds
        // nothing.
        size_t space = line.rfind(' ');
        if (space != std::string::npos)
            names.insert(line.substr(space + 1));
        // Steps past the line break, or to the end of the text when the last line has none, which
        // ends the loop.
        start = end == std::string::npos ? symbols.size() : end + 1;
    }
    EXPECT_EQ(names, (std::set<std::string>{"main", "pluginProperties"}));
}

// Loads the same plug-in from two files and checks that serials and registration are counted
// separately, then that closing everything returns all host memory.
TEST(TorvalenFile, TwoCopiesKeepTheirOwnValues)
{
    // mkdtemp writes the final name over the X characters, so this must be an array that can be
    // changed.
    char pattern[] = "/tmp/torvalen-copies-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    ::setenv("HOME", folder.c_str(), 1);
    // Two real files are needed: opening one library file twice gives the same loaded library,
    // with one set of globals.
    const std::string first = folder + "/Torvalen.so", second = folder + "/Torvalen Copy.so";
    for (const std::string& copy : {first, second}) {
        std::ifstream in(TORVALEN_PATH, std::ios::binary);
        std::ofstream out(copy, std::ios::binary);
        out << in.rdbuf();
    }
    // Counted before anything is loaded. The block below ends the life of the instances and
    // plug-ins before the count is compared again.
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
            // The flags given at global set-up must match those in the property record, which a
            // host reads without running the plug-in.
            EXPECT_EQ(p->outFlags, p->properties().out_flags);
            EXPECT_EQ(p->outFlags2, p->properties().out_flags2);
        }
        // Declared after the plug-ins they refer to, so they are destroyed before them.
        EffectInstance a1(*a), a2(*a), b1(*b);
        for (EffectInstance* i : {&a1, &a2, &b1})
            ASSERT_EQ(i->sequenceSetup().result, PF_Err_NONE);
        // Each copy counts its own serials from 100.
        auto serial = [](EffectInstance& i) {
            // The serial is the third 32-bit number of the sequence data. The block is locked for
            // the read and unlocked straight after, so the value is copied out first.
            int32_t s = static_cast<const int32_t*>(hostMemoryLock(i.sequenceData))[2];
            hostMemoryUnlock(i.sequenceData);
            return s;
        };
        // Set-up ran in the order a1, a2, b1. With a count shared between the copies b1 would have
        // been given 102.
        EXPECT_EQ(serial(a1), 100);
        EXPECT_EQ(serial(a2), 101);
        EXPECT_EQ(serial(b1), 100);
        // ... and registers once.
        EXPECT_EQ(a->registrations, 1);
        // The first copy has two instances and the second has one, yet both registered a single
        // time.
        EXPECT_EQ(b->registrations, 1);
        CommandOutcome about = b->about();
        EXPECT_NE(std::string(about.out.return_msg).find("Torvalen for compositing hosts"), std::string::npos);
        for (EffectInstance* i : {&a1, &a2, &b1})
            EXPECT_TRUE(i->sequenceSetdown().faults.empty());
        // Global set-down comes after all the sequences have been set down.
        a->globalSetdown();
        b->globalSetdown();
    }
    EXPECT_EQ(hostMemoryLiveCount(), handles);
    std::remove(first.c_str());
    std::remove(second.c_str());
}

TEST(QuessaryFile, ExportsOnlyItsEntryAndPropertyRecord)
{
    // awk keeps the third column, the name. The text is compared as a whole, which relies on nm
    // listing symbols in alphabetical order.
    const std::string symbols = commandOutput(std::string("nm -D --defined-only '") + QUESSARY_PATH + "' | awk '{print $3}'");
    EXPECT_EQ(symbols, "main\npluginProperties\n");
}

// Both plug-ins in one host: each has its own serials and registration, and
// one's commands leave the other's records alone.
TEST(QuessaryFile, BesideTorvalenEachKeepsItsOwnValues)
{
    char pattern[] = "/tmp/quessary-beside-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    ::setenv("HOME", folder.c_str(), 1);
    const size_t handles = hostMemoryLiveCount();
    {
        std::string problem;
        std::unique_ptr<EffectPlugin> t = EffectPlugin::load(TORVALEN_PATH, &problem);
        std::unique_ptr<EffectPlugin> q = EffectPlugin::load(QUESSARY_PATH, &problem);
        ASSERT_TRUE(t && q) << problem;
        EXPECT_STREQ(q->properties().name, "Quessary");
        EXPECT_STREQ(q->properties().match_name, "KS_QS_Devel");
        EXPECT_EQ(q->properties().version, t->properties().version);
        EXPECT_EQ(q->properties().out_flags, t->properties().out_flags);
        EXPECT_EQ(q->properties().out_flags2, t->properties().out_flags2);
        // Both plug-ins are set up before any instance exists, so their global states are alive
        // side by side from here on.
        for (EffectPlugin* p : {t.get(), q.get()}) {
            ASSERT_EQ(p->globalSetup().result, PF_Err_NONE);
            ASSERT_EQ(p->paramsSetup().result, PF_Err_NONE);
        }
        EXPECT_EQ(q->params().size(), 127u);
        EffectInstance t1(*t), q1(*q), q2(*q);
        for (EffectInstance* i : {&t1, &q1, &q2})
            ASSERT_EQ(i->sequenceSetup().result, PF_Err_NONE);
        auto serial = [](EffectInstance& i) {
            int32_t s = static_cast<const int32_t*>(hostMemoryLock(i.sequenceData))[2];
            hostMemoryUnlock(i.sequenceData);
            return s;
        };
        // Quessary's first instance also gets 100, although Torvalen had already given that number
        // out.
        EXPECT_EQ(serial(t1), 100);
        EXPECT_EQ(serial(q1), 100);
        EXPECT_EQ(serial(q2), 101);
        EXPECT_EQ(t->registeredName, "KS_PD_Devel");
        EXPECT_EQ(q->registeredName, "KS_PD_Devel");
        // The two register under the same name, so the ids are what tells them apart.
        EXPECT_NE(t->pluginId, q->pluginId);
        // rfind with position 0 can match at the start alone, so this checks how the message
        // begins.
        EXPECT_EQ(std::string(q->about().out.return_msg).rfind("Quessary for compositing hosts, v1.0.0\r\r", 0), 0u);

        // Flatten Torvalen's, render Quessary's, re-set-up Torvalen's: its own
        // record comes back.
        t1.setValue(3, ParamValue{{12.5, 0, 0}});
        // From here until the re-set-up Torvalen's instance exists in flattened form, while the
        // other plug-in does a full render.
        ASSERT_EQ(t1.command(PF_Cmd_SEQUENCE_FLATTEN).result, PF_Err_NONE);
        // Set on Quessary alone; Torvalen keeps its own options.
        q->options.quality = PF_Quality_LO;
        std::vector<uint8_t> storage;
        PF_LayerDef output = makeOutputFrame(32, 24, storage);
        EXPECT_EQ(q1.render(&output).result, PF_Err_NONE);
        ASSERT_EQ(t1.command(PF_Cmd_SEQUENCE_RESETUP).result, PF_Err_NONE);
        // The serial it had before it was flattened, so the record has kept its identity.
        EXPECT_EQ(serial(t1), 100);
        for (EffectInstance* i : {&t1, &q1, &q2})
            EXPECT_TRUE(i->sequenceSetdown().faults.empty());
        t->globalSetdown();
        q->globalSetdown();
    }
    // Both plug-ins and their instances are gone by now, so a higher count would mean a handle was
    // left behind.
    EXPECT_EQ(hostMemoryLiveCount(), handles);
}
