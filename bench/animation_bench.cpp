// Path actions: one evaluation for one element at one moment, per action,
// without per-element state (as a pose asks) and with it (as a transition
// asks, over the landing quarter too). The counter allocs_per_call counts
// the heap blocks an evaluation takes (it must be 0). The random actions
// are also timed against their peer, the seededRandom calls they make
// (the seeding call and the draws), in this binary: vs_draws is our time
// over the draws' time and should stay at most 1.5. A transition's rebuild
// is timed at 250 and 1,000 cubes (growth, against the answers recorded
// before its look-ups changed), and so is a track's write with reference
// indices at 1,000 and 4,000 objects (against the bytes written before); a
// pose rebuild's walk of the segments before it, the references' move
// after a scene copy and a track's teardown at 250 and 1,000 objects or
// group nodes (against the answers before).

#include "animation/anim_element_cache.h"
#include "animation/anim_group.h"
#include "animation/anim_path.h"
#include "animation/anim_path_action.h"
#include "animation/anim_pose.h"
#include "animation/anim_smoothing.h"
#include "animation/anim_track.h"
#include "animation/anim_transition.h"
#include "foundation/binary_file.h"
#include "foundation/scene_stream.h"
#include "objects/object_p.h"
#include "foundation/system_utils.h"
#include "scene/camera.h"
#include "scene/scene_x.h"

#include "bench/growth.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {
bool gCounting = false;
int64_t gAllocations = -1;  // stays -1 where blocks cannot be counted
}  // namespace

// Every block the process takes while counting is on goes through here
// (not under a sanitizer, which has its own malloc).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMO_NO_MALLOC_COUNT 1
#endif
#endif
#if !defined(LUMO_NO_MALLOC_COUNT) && !defined(__SANITIZE_ADDRESS__)
extern "C" void* __libc_malloc(size_t size);
extern "C" void* malloc(size_t size)
{
    if (gCounting)
        ++gAllocations;
    return __libc_malloc(size);
}
#define LUMO_COUNTS_MALLOC 1
#endif

namespace {

const int32_t kActions[] = {
    AnimPathAction::Pitch,          AnimPathAction::FreeTumble,           AnimPathAction::Follow3D,
    AnimPathAction::Follow3DTwirl,  AnimPathAction::FaceCamera,           AnimPathAction::PathWander,
    AnimPathAction::PathFreeWander, AnimPathAction::PathFreeWanderTumble, AnimPathAction::PathFreeWanderTumble2,
    AnimPathAction::PoseTitleRollUp, AnimPathAction::PoseWander,          AnimPathAction::PoseFreeWanderTumble2,
};

// The seededRandom calls an action makes: the seeding call and its draws.
int randomCalls(int32_t type)
{
    switch (type) {
    case AnimPathAction::FreeTumble:
    case AnimPathAction::PathFreeWander:
        return 4;
    case AnimPathAction::PathFreeWanderTumble:
        return 7;
    case AnimPathAction::PathFreeWanderTumble2:
    case AnimPathAction::PoseFreeWanderTumble2:
        return 10;
    default:
        return 0;
    }
}

// Seconds of this thread's CPU time: the ratio stays fair on a busy machine.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The benchmark's loop over call(i), i counting up from 0, with the heap
// blocks it takes counted into allocs_per_call.
template <class Call>
void countedLoop(benchmark::State& state, Call call)
{
    int64_t i = 0, calls = 0;
#ifdef LUMO_COUNTS_MALLOC
    gAllocations = 0;
#endif
    gCounting = true;
    for (auto _ : state) {
        call(i++);
        ++calls;
    }
    gCounting = false;
    state.counters["allocs_per_call"] = gAllocations < 0 ? -1.0 : double(gAllocations) / double(calls);
}

// Thread CPU seconds per call of call(r), r from 0 to reps - 1.
template <class Call>
double secondsPerCall(int reps, Call call)
{
    const double t0 = threadSeconds();
    for (int r = 0; r < reps; ++r)
        call(r);
    return (threadSeconds() - t0) / reps;
}

struct Setup {
    SceneX scene;
    AnimPathAction action;
    TransformValue T{"trs", "xyz"}, S{"trs", "xyz"}, E{"trs", "xyz"};
    Vec3 held{0, 0, 0}, follow{0, 0, 0}, landing{0, 0, 0};
    uint8_t landed = 0;

    explicit Setup(int32_t type)
    {
        CameraX* camera = new CameraX(&scene, "cam");
        camera->localTransform().setTranslate(Vec3(0, 50, 300));
        action.actionType = type;
        action.amount1 = 90;
        action.amount2 = 20;
        action.amount3 = 5;
        action.amount4 = 5;
        action.randomSeed = 17;
        T.setTranslate(Vec3(10, 0, 0));
        S.setRotate(Vec3(10, 20, 30));
        E.setRotate(Vec3(350, 0, 40));
    }

    AnimActionArgs args(int64_t i, bool withState)
    {
        AnimActionArgs a;
        a.scene = &scene;
        a.travel = double(i % 100 + 1) / 100.0;
        a.time = a.travel;
        a.element = int32_t(i % 50);
        a.start = &S;
        a.end = &E;
        a.d1 = Vec3(1, 0, 0);
        a.d2 = Vec3(0, 1, 0);
        if (withState) {
            a.held = &held;
            a.follow = &follow;
            a.landing = &landing;
            a.landed = &landed;
        }
        return a;
    }
};

void evaluate(benchmark::State& state)
{
    const int32_t type = kActions[state.range(0)];
    const bool withState = state.range(1) != 0;
    Setup s(type);
    state.SetLabel(std::string(AnimPathAction::actionWord(type)) + (withState ? " with state" : ""));
    countedLoop(state, [&](int64_t i) { benchmark::DoNotOptimize(s.action.evaluate(s.T, s.args(i, withState))); });

    if (int n = randomCalls(type)) {
        const int reps = 200000;
        const double draws = secondsPerCall(reps, [n](int r) {
            benchmark::DoNotOptimize(seededRandom(17 + r % 50));
            for (int k = 1; k < n; ++k)
                benchmark::DoNotOptimize(seededRandom(0));
        });
        const double ours = secondsPerCall(
            reps, [&](int r) { benchmark::DoNotOptimize(s.action.evaluate(s.T, s.args(r, withState))); });
        state.counters["vs_draws"] = ours / draws;
    }
}

void argumentsOf(benchmark::internal::Benchmark* b)
{
    for (int k = 0; k < int(sizeof kActions / sizeof kActions[0]); ++k)
        for (int withState : {0, 1})
            b->Args({k, withState});
}

// ---- transition paths and the motion-path sampler ----
//
// path_evaluate: one AnimPath::evaluate with tangent and normal on a bowed,
// twisted path spread over 50 elements; its peer is the curve evaluation
// it starts from (vs_curve). bezier_point: one ElementMotionPath curve
// point with its frame. sample: one table lookup at an even spread of
// fractions on tables of 30 and 3,000 entries (a linear scan), against the
// direct curve point (vs_bezier_point). track_io: a track of 1,000 elements
// (pose, transition, pose) read from and written to a file, in ms.

void pathEvaluate(benchmark::State& state)
{
    AnimPath path;
    path.setValues(60.0f, -40.0f, kSpreadEven, 20.0f, 0.0f, 300.0f, kSpreadEven, 10.0f, 5.0f, 20.0f, 0.0f, 90.0f);
    path.prepare(7, 50);
    Vec3 tangent, normal;
    auto point = [&](int64_t i) {
        const float t = float(i % 101) / 100.0f;
        benchmark::DoNotOptimize(path.evaluate(t, 7, 50, &tangent, &normal, false, 1.0, false, 1.0));
    };
    countedLoop(state, point);
    const double curve = secondsPerCall(200000, [&](int r) {
        Vec2 left;
        benchmark::DoNotOptimize(path.curve().evaluate(float(r % 101) / 100.0f, &left));
    });
    state.counters["vs_curve"] = secondsPerCall(200000, point) / curve;
}

ElementMotionPath benchMotionPath()
{
    ElementMotionPath path;
    path.setControlPoint(0, Vec3(0, 0, 0));
    path.setControlPoint(1, Vec3(40, 120, 10));
    path.setControlPoint(2, Vec3(160, 90, -30));
    path.setControlPoint(3, Vec3(200, 0, 0));
    return path;
}

void bezierPoint(benchmark::State& state)
{
    ElementMotionPath path = benchMotionPath();
    Vec3 tangent, normal;
    path.bezierPoint(0.5, &tangent, &normal);  // the scratch array is made once
    countedLoop(state, [&](int64_t i) {
        benchmark::DoNotOptimize(path.bezierPoint(double(i % 101) / 100.0, &tangent, &normal));
    });
}

void sample(benchmark::State& state)
{
    ElementMotionPath path = benchMotionPath();
    path.buildTable(int32_t(state.range(0)) - 1);
    Vec3 tangent, normal;
    auto lookup = [&](int64_t i) { benchmark::DoNotOptimize(path.sample(double(i % 101) / 100.0, &tangent, &normal)); };
    countedLoop(state, lookup);
    const double direct = secondsPerCall(20000, [&](int r) {
        benchmark::DoNotOptimize(path.bezierPoint(double(r % 101) / 100.0, &tangent, &normal));
    });
    state.counters["vs_bezier_point"] = secondsPerCall(20000, lookup) / direct;
}

// Object i of the 1,000 a track moves.
ObjectP* item(SceneX& scene, int32_t i)
{
    char name[32];
    std::snprintf(name, sizeof name, "Item%d", i);
    return new ObjectP(&scene, name);
}

// A scene of 1,000 objects and a track that moves them all.
struct BigTrack {
    SceneX scene;
    AnimTrack* track = new AnimTrack(&scene, "Crowd", 0);
    BigTrack()
    {
        track->addPose();
        track->addTransition();
        track->addPose();
        for (int32_t i = 0; i < 1000; ++i) {
            ObjectP* object = item(scene, i);
            for (AnimTrackSegment* segment : track->segments())
                segment->addElementCache()->setObject(object);
            auto* transition = static_cast<AnimTransition*>(track->segments()[1]);
            transition->launchOrder.append(999 - i);
        }
    }
};

const char kTrackFile[] = "/tmp/lumo_track_bench.txt";

void writeTrackFile(AnimTrack& track)
{
    BinaryFile file(kTrackFile);
    file.openWrite();
    FileStream stream(nullptr, false);
    stream.popObject();
    stream.setOutput(&file);
    track.writeObject(stream);
    file.close();
}

void trackWrite(benchmark::State& state)
{
    BigTrack big;
    for (auto _ : state)
        writeTrackFile(*big.track);
}

void trackRead(benchmark::State& state)
{
    BigTrack big;
    writeTrackFile(*big.track);
    SceneX target;  // the same objects, no track
    for (int32_t i = 0; i < 1000; ++i)
        item(target, i);
    for (auto _ : state) {
        BinaryFile file(kTrackFile);
        file.openRead();
        FileStream stream(&target, false);
        stream.setInput(&file);
        stream.pushObject(&target);
        // The scene's begin line makes the track; its end pops it.
        while (stream.processNextCommand() == 0 && stream.depth() > 2) {
        }
        state.PauseTiming();
        if (target.animTrackCount() != 1 || static_cast<AnimTrack*>(target.animTrack(0))->segments().count != 3)
            state.SkipWithError("the track did not read");
        target.destroyChild(target.animTrack(0));
        state.ResumeTiming();
    }
    std::remove(kTrackFile);
}

// A track of n objects and n / 10 cameras, each with a cache in all three
// segments and a transition group of every tenth object, written with
// reference indices (each reference as its place in the scene's list).
// Timed at 1,000 and 4,000 objects: the bytes written must be those
// recorded before the references were looked up through maps.
void trackReferencesGrowth(benchmark::State& state)
{
    growth::compareSizes(state, state.range(0), [](int64_t n) {
        SceneX scene;
        auto* track = new AnimTrack(&scene, "Crowd", 0);
        track->addPose();
        track->addTransition();
        track->addPose();
        AnimGroup* group = track->segments()[1]->addGroup("Tenths");
        for (int32_t i = 0; i < int32_t(n); ++i) {
            ObjectP* object = item(scene, i);
            for (AnimTrackSegment* segment : track->segments())
                segment->addElementCache()->setObject(object);
            if (i % 10 == 0) {
                char name[32];
                std::snprintf(name, sizeof name, "View%d", i / 10);
                auto* camera = new CameraX(&scene, name);
                for (AnimTrackSegment* segment : track->segments())
                    segment->addElementCache()->setCamera(camera);
                group->addMember(object);
            }
        }
        growth::Run run;
        {
            BinaryFile file(kTrackFile);
            file.openWrite();
            FileStream stream(nullptr, true);
            stream.popObject();
            stream.setOutput(&file);
            run.seconds = growth::timed([&] { track->writeObject(stream); });
            file.close();
        }
        growth::Digest digest;
        if (FILE* f = std::fopen(kTrackFile, "rb")) {
            for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f))
                digest.add(static_cast<unsigned char>(c));
            std::fclose(f);
        }
        std::remove(kTrackFile);
        growth::checkRecorded(run, n, digest, {{1000, 0xd87300f72bec714eull}, {4000, 0xe8f305d83d0e4500ull}});
        return run;
    });
}

// A track of n objects over nine segments (poses and transitions in turn),
// each object with a cache in every segment but one in eleven, whose flags
// vary with the object and the segment. Each pose's rebuild asks every
// element whether it is animated there, walking the segments before it with
// their caches looked up through maps made once for the pass; the passes of
// the five poses are timed at 250 and 1,000 objects, and their answers must
// be those of the walk that searches each segment's list (recorded before
// the maps).
void animatedAtGrowth(benchmark::State& state)
{
    growth::compareSizes(
        state, state.range(0),
        [](int64_t n) {
            SceneX scene;
            auto* track = new AnimTrack(&scene, "Crowd", 0);
            const int32_t segmentCount = 9;
            for (int32_t s = 0; s < segmentCount; ++s) {
                if (s % 2 == 0)
                    track->addPose();
                else
                    track->addTransition();
            }
            for (int32_t i = 0; i < int32_t(n); ++i) {
                ObjectP* object = item(scene, i);
                for (int32_t s = 0; s < segmentCount; ++s) {
                    if (i % 11 == s && s % 2 != 0)
                        continue;
                    AnimElementCache* cache = track->segments()[s]->addElementCache();
                    cache->setObject(object);
                    cache->isInherited = (i + s) % 3 != 0 ? 1 : 0;
                    cache->isAnimated = (i * 7 + s) % 5 != 0 ? 1 : 0;
                }
            }
            const GrowArray<AnimTrackSegment*>& segments = track->segments();
            std::vector<uint8_t> answers;
            answers.reserve(size_t(n) * 5);
            growth::Run run;
            run.seconds = growth::timed([&] {
                for (int32_t pose = 0; pose < segmentCount; pose += 2) {
                    AnimTrackSegment::TrackLookups lookups(segments);
                    for (AnimElementCache* cache : segments[pose]->elementCaches())
                        answers.push_back(cache->isAnimatedAt(segments, pose, &lookups) ? 1 : 0);
                }
            });
            growth::Digest digest;
            for (uint8_t answer : answers)
                digest.add(answer);
            growth::checkRecorded(run, n, digest, {{250, 0xa87c0222371a9f33ull}, {1000, 0xd8bce3846430eb6bull}});
            return run;
        },
        9);
}

// A pose of n objects in 10 groups (a cache per object and per group node)
// copied with the scene: the copy's references move from the old objects
// and group nodes to their copies. The old list holds every object twice
// (the second time towards another copy, which the first position beats)
// and leaves out every seventh. Timed at 250 and 1,000 objects: the names
// the copy's groups and caches hold after the move must be those recorded
// before the old lists were looked up through maps.
void remapGrowth(benchmark::State& state)
{
    growth::compareSizes(
        state, state.range(0),
        [](int64_t n) {
            SceneX scene;
            AnimPose source(&scene, nullptr);
            GrowArray<NamedObject*> oldObjects, newObjects, objects, copies;
            GrowArray<AnimGroup*> oldGroups;
            GrowArray<const char*> newNodeNames;
            std::vector<std::string> nodeNames;
            for (int32_t g = 0; g < 10; ++g) {
                char name[32];
                std::snprintf(name, sizeof name, "Team%d", g);
                source.addGroup(name);
                std::snprintf(name, sizeof name, "Team%d.1", g);
                new Group(&scene, name);
                nodeNames.push_back(name);
            }
            for (int32_t i = 0; i < int32_t(n); ++i) {
                ObjectP* object = item(scene, i);
                char name[32];
                std::snprintf(name, sizeof name, "Item%d.1", i);
                objects.append(object);
                copies.append(new ObjectP(&scene, name));
                source.groups()[i % 10]->addMember(object);
                source.addElementCache()->setObject(object);
            }
            for (int32_t g = 0; g < 10; ++g) {
                source.addElementCache()->setGroupNode(source.groups()[g]->groupNode());
                oldGroups.append(source.groups()[g]);
                newNodeNames.append(nodeNames[size_t(g)].c_str());
            }
            for (int32_t pass = 0; pass < 2; ++pass)
                for (int32_t i = 0; i < int32_t(n); ++i)
                    if (i % 7 != 3) {
                        oldObjects.append(objects[i]);
                        newObjects.append(copies[pass == 0 ? i : (i + 1) % int32_t(n)]);
                    }
            AnimPose copy(&scene, nullptr);
            copy.copyFrom(source);
            growth::Run run;
            run.seconds = growth::timed([&] {
                copy.remapReferences(source, oldObjects, newObjects, oldGroups, newNodeNames);
            });
            growth::Digest digest;
            for (AnimGroup* group : copy.groups()) {
                digest.addName(group->groupNodeName().name());
                for (const NameHandle& member : group->members())
                    digest.addName(member.name());
            }
            for (AnimElementCache* cache : copy.elementCaches()) {
                digest.addName(cache->objectName().name());
                digest.addName(cache->groupName().name());
            }
            growth::checkRecorded(run, n, digest, {{250, 0xd15039e77ac6c9d9ull}, {1000, 0xbeb5c09f30c3a327ull}});
            return run;
        },
        9);
}

// A track of three segments, each with n groups of one member on n group
// nodes (the same nodes in every segment, the members parented to them),
// deleted: each node goes once, from the first group met on it, after its
// members went to the root. Timed at 250 and 1,000 nodes; the
// nodes left in the scene and the members' parents must be those recorded
// before the nodes met were kept in a set.
void trackTeardownGrowth(benchmark::State& state)
{
    growth::compareSizes(
        state, state.range(0),
        [](int64_t n) {
            SceneX scene;
            auto* track = new AnimTrack(&scene, "Crowd", 0);
            track->addPose();
            track->addTransition();
            track->addPose();
            GrowArray<ObjectP*> members;
            for (int32_t i = 0; i < int32_t(n); ++i)
                members.append(item(scene, i));
            for (AnimTrackSegment* segment : track->segments())
                for (int32_t i = 0; i < int32_t(n); ++i) {
                    char name[32];
                    std::snprintf(name, sizeof name, "Team%d", i);
                    segment->addGroup(name)->addMember(members[(i + segment->segmentKind()) % int32_t(n)]);
                }
            AnimTrackSegment* first = track->segments()[0];
            for (ObjectP* member : members)
                first->addElementCache()->setObject(member);
            first->attachElementsToGroups(first->elementCaches(), first->groups());
            growth::Run run;
            run.seconds = growth::timed([&] { scene.destroyChild(track); });
            growth::Digest digest;
            digest.add(scene.groupCount());
            for (ObjectP* member : members)
                digest.add(member->parent() == scene.rootNode());
            growth::checkRecorded(run, n, digest, {{250, 0x2c5400fdfa049d5full}, {1000, 0xa635e25b5b868b7dull}});
            return run;
        },
        9);
}

// The text of a track block over objects Item0 .. Item(n-1): n lines of
// the keyword, in a shuffled order, with every fifth line naming an object
// named before and every ninth one that the scene lacks. A group's lines
// stand in a group block of a pose.
std::string referenceLines(int64_t n, const char* keyword, bool inGroup)
{
    std::string text = "begin AnimTrack\nname \"Crowd\"\n";
    if (inGroup)
        text += "begin AnimPose\nbegin AnimGroup\ngroupName \"Gang\"\n";
    char line[96];
    for (int64_t i = 0; i < n; ++i) {
        const int64_t at = (i * 7919) % n;
        if (i % 9 == 4)
            std::snprintf(line, sizeof line, "%s \"Lost%lld\"\n", keyword, static_cast<long long>(i));
        else if (i % 5 == 3)
            std::snprintf(line, sizeof line, "%s \"Item%lld\"\n", keyword, static_cast<long long>((at * 3) % (i + 1)));
        else
            std::snprintf(line, sizeof line, "%s \"Item%lld\"\n", keyword, static_cast<long long>(at));
        text += line;
    }
    if (inGroup)
        text += "end AnimGroup\nend AnimPose\n";
    return text + "end AnimTrack\n";
}

// Reads the block of referenceLines into a scene of the n objects, timed;
// the digest takes the names the list read holds, in order.
growth::Run readReferences(int64_t n, const char* keyword, bool inGroup,
                           std::initializer_list<std::pair<int64_t, uint64_t>> recorded)
{
    const std::string text = referenceLines(n, keyword, inGroup);
    if (FILE* f = std::fopen(kTrackFile, "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    SceneX scene;
    for (int32_t i = 0; i < int32_t(n); ++i)
        item(scene, i);
    growth::Run run;
    {
        BinaryFile file(kTrackFile);
        file.openRead();
        FileStream stream(&scene, false);
        stream.setInput(&file);
        stream.pushObject(&scene);
        run.seconds = growth::timed([&] {
            while (stream.processNextCommand() == 0 && stream.depth() > 2) {
            }
        });
    }
    std::remove(kTrackFile);
    growth::Digest digest;
    if (scene.animTrackCount() == 1) {
        auto* track = static_cast<AnimTrack*>(scene.animTrack(0));
        if (!inGroup) {
            for (const NameHandle& h : track->associatedObjects())
                digest.addName(h.name());
        } else if (track->segments().count == 1 && track->segments()[0]->groups().count == 1) {
            for (const NameHandle& h : track->segments()[0]->groups()[0]->members())
                digest.addName(h.name());
        }
    }
    growth::checkRecorded(run, n, digest, recorded);
    return run;
}

// Reading a track block of n associatedObject lines, at 2,000 and 8,000:
// the list read must be the one recorded while each line searched the list.
void associatedReadGrowth(benchmark::State& state)
{
    growth::compareSizes(state, state.range(0), [](int64_t n) {
        return readReferences(n, "associatedObject", false, {{2000, 0x6d4e2f8d70a6b72bull}, {8000, 0x50cc2d8f1d3d1607ull}});
    });
}

// Reading a group block of n groupObject lines, at 2,000 and 8,000: the
// members read must be those recorded while each line searched the members.
void groupReadGrowth(benchmark::State& state)
{
    growth::compareSizes(state, state.range(0), [](int64_t n) {
        return readReferences(n, "groupObject", true, {{2000, 0x6d4e2f8d70a6b72bull}, {8000, 0x50cc2d8f1d3d1607ull}});
    });
}

// A track of n cubes in 10 soft groups (a cache per cube and per group
// node): a pose, one 90-frame transition, a pose. Variant 0 runs the plain
// path with ease 30/30, 1 the smoothed motion paths, 2 Follow3D, 3
// FreeTumble about the common centre.
struct Crowd {
    SceneX scene;
    AnimTrack* track = new AnimTrack(&scene, "Crowd", 0);
    AnimTransition* transition = nullptr;
    int32_t count;

    Crowd(int32_t n, int variant) : count(n)
    {
        track->addPose();
        track->addTransition();
        track->addPose();
        GrowArray<NamedObject*> cubes;
        for (int32_t i = 0; i < n; ++i) {
            ObjectP* cube = item(scene, i);
            cube->setPrimitiveType(ObjectP::kCube);
            cube->markDirty(ObjectP::kRebuildPrimitive | ObjectP::kRefreshDerived);
            cubes.append(cube);
        }
        Group* teams[10];
        for (int32_t g = 0; g < 10; ++g) {
            char name[32];
            std::snprintf(name, sizeof name, "Team%d", g);
            teams[g] = new Group(&scene, name);
        }
        const int32_t starts[] = {0, 10, 100}, lengths[] = {10, 90, 10};
        for (int32_t s = 0; s < 3; ++s) {
            AnimTrackSegment* segment = track->segments()[s];
            segment->setFrameRange(starts[s], lengths[s]);
            segment->buildObjectCaches(cubes);
            for (int32_t g = 0; g < 10; ++g) {
                AnimGroup* group = segment->addGroup(teams[g]->name());
                for (int32_t i = g; i < n; i += 10)
                    group->addMember(cubes[i]);
                segment->addElementCache()->setGroupNode(teams[g]);
            }
            if (s != 1)
                for (int32_t i = 0; i < n; ++i)
                    segment->elementCaches()[i]->startTransform.setTranslate(
                        Vec3(3.0 * (i % 32), 40.0 * (s / 2), 3.0 * (i / 32)));
        }
        transition = static_cast<AnimTransition*>(track->segments()[1]);
        transition->sequence.startEase = transition->sequence.endEase = 30;
        transition->sequence.overlap = 50;
        transition->path.setValues(50, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        if (variant == 1)
            transition->doAutoSmooth = 1;
        if (variant == 2) {
            transition->action.actionType = AnimPathAction::Follow3D;
            transition->action.amount2 = 100;
        }
        if (variant == 3) {
            transition->action.actionType = AnimPathAction::FreeTumble;
            transition->action.amount1 = 180;
            transition->action.useCommonCenter = 1;
        }
        const GrowArray<AnimTrackSegment*>& segments = track->segments();
        for (int32_t s : {0, 2, 1}) {
            segments[s]->modified = 1;
            segments[s]->evaluate(segments, s);
        }
    }

    // Thread CPU seconds per element of one frame, over the transition's frames.
    double secondsPerElement()
    {
        return secondsPerCall(90, [&](int r) { transition->applyAtTime(10 + r, false); }) / count;
    }
};

// Rebuilding the transition of 100 or 1,000 cubes (plain path).
void transitionRebuild(benchmark::State& state)
{
    Crowd crowd(int32_t(state.range(0)), 0);
    const GrowArray<AnimTrackSegment*>& segments = crowd.track->segments();
    for (auto _ : state) {
        crowd.transition->modified = 1;
        crowd.transition->evaluate(segments, 1);
    }
}

// The rebuild at 250 and at 1,000 cubes, plain and with a follow action:
// the per-element answers (launch slot, window, start and end transforms,
// facings) must be those recorded before the rebuild's lookups changed.
// Best of three crowds per size.
void transitionRebuildGrowth(benchmark::State& state)
{
    const int variant = int(state.range(1));
    growth::compareSizes(state, state.range(0), [variant](int64_t n) {
        Crowd crowd(int32_t(n), variant);
        const GrowArray<AnimTrackSegment*>& segments = crowd.track->segments();
        AnimTransition& t = *crowd.transition;
        t.modified = 1;
        growth::Run run;
        run.seconds = growth::timed([&] { t.evaluate(segments, 1); });
        growth::Digest digest;
        for (int32_t i = 0; i < t.launchSlots.count; ++i) {
            digest.add(t.launchSlots[i]);
            digest.add(t.elementStart[i]);
            digest.add(t.elementEnd[i]);
            digest.add(t.startTransforms[i].matrix());
            digest.add(t.endTransforms[i].matrix());
            digest.add(t.startFacing[i]);
            digest.add(t.endFacing[i]);
        }
        if (variant == 0)
            growth::checkRecorded(run, n, digest, {{250, 0x2b237b2199a2afc5ull}, {1000, 0xf5a45b23aaa444b7ull}});
        else
            growth::checkRecorded(run, n, digest, {{250, 0x51e9d2b3dd0c1eb5ull}, {1000, 0x5cfb90295ba59727ull}});
        return run;
    });
}

// Applying it at a frame: ns_per_element is the time of one frame over the
// elements; vs_100 the per-element time over that of 100 cubes of the same
// variant (at most 1.5 at 1,000).
void transitionApply(benchmark::State& state)
{
    const int32_t n = int32_t(state.range(0));
    Crowd crowd(n, int(state.range(1)));
    int64_t frame = 0;
    for (auto _ : state)
        crowd.transition->applyAtTime(double(10 + frame++ % 90), false);
    const double ours = crowd.secondsPerElement();
    state.counters["ns_per_element"] = ours * 1e9;
    Crowd small(100, int(state.range(1)));
    state.counters["vs_100"] = ours / small.secondsPerElement();
}

void crowdArguments(benchmark::internal::Benchmark* b)
{
    for (int64_t variant = 0; variant < 4; ++variant)
        for (int64_t n : {100, 1000})
            b->Args({n, variant});
}

}  // namespace

BENCHMARK(evaluate)->Apply(argumentsOf);
BENCHMARK(pathEvaluate);
BENCHMARK(bezierPoint);
BENCHMARK(sample)->Arg(30)->Arg(3000);
BENCHMARK(trackWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(trackRead)->Unit(benchmark::kMillisecond);
BENCHMARK(trackReferencesGrowth)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(animatedAtGrowth)->Arg(250)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(remapGrowth)->Arg(250)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(associatedReadGrowth)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(groupReadGrowth)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(trackTeardownGrowth)->Arg(250)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(transitionRebuild)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(transitionRebuildGrowth)
    ->Args({250, 0})
    ->Args({250, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(transitionApply)->Apply(crowdArguments)->Unit(benchmark::kMicrosecond);
