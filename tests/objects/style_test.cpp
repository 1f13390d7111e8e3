// Extrusion styles and the material intervals along their profiles: the
// defaults and the writer, the change counters each setter bumps, the reader
// with its track lines, words and bad blocks, the comparisons, the outlines
// handed to the extrusion, copies that bring profiles and materials along by
// naming mode, and marking.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "objects/object_x_style.h"
#include "objects/profile.h"
#include "objects/profile_m.h"
#include "scene/material.h"
#include "tests/objects/profile_fixtures.h"

using namespace profile_fixtures;

namespace {

// The list is copied in its given order with no sorting or checking, so a caller that wants a full
// partition has to list intervals that run from 0 to 1 and meet end to end.
GrowArray<MtlInterval> intervalsOf(std::initializer_list<MtlInterval> list)
{
    GrowArray<MtlInterval> out(0, 8);
    for (const MtlInterval& i : list)
        out.append(i);
    return out;
}

// "start end material" of every interval of a piece, one a line.
std::string describe(const PieceIntervals* piece)
{
    // A missing piece reads as "none", which keeps it apart from a piece that exists but holds no
    // intervals: that one gives an empty string.
    if (!piece)
        return "none";
    std::string out;
    char line[96];
    for (const MtlInterval& i : piece->intervals) {
        // %g drops trailing zeros, so 0.5 prints as "0.5" and 1.0 as "1", which keeps the expected
        // strings short. It shows six significant digits, so a smaller difference between two
        // boundaries does not appear here.
        std::snprintf(line, sizeof line, "%g %g %d\n", i.start, i.end, i.material);
        out += line;
    }
    return out;
}

// Makes a profile whose curve set has one square outline. Styles refer to profiles by name, so the
// name given here must be the one later passed to setPerimProfile or setHoleProfile.
ProfileI* profileIn(SceneX& scene, const char* name, double side)
{
    auto* p = new ProfileI(&scene, name);
    p->curveSet()->outlines.append(square(0, 0, side));
    return p;
}

}  // namespace

TEST(ExtrusionStyle, NewStyleDefaultsAndItsLines)
{
    SceneX scene;
    ObjectXStyle style(&scene, "style", ObjectXStyle::kAllParts);
    // The part bits are front 1, back 2, perimeter 4 and hole 8, which add up to 15. The setter
    // table below uses the same sums: 11 is everything but the perimeter, and 5 is front and
    // perimeter.
    EXPECT_EQ(style.partBits(), 15);
    EXPECT_EQ(style.depth(), 20.0);
    EXPECT_EQ(style.pullBackDistance(), 0.1);
    EXPECT_EQ(style.mitreMethod(), ObjectXStyle::kFastMitre);
    EXPECT_TRUE(style.trackProfile() && style.trackProperties() && style.trackXScale());
    // Both counters start at 1, not 0. The setter table therefore states its expectations as bumps
    // on top of 1.
    EXPECT_EQ(style.styleCounter(), 1);
    EXPECT_EQ(style.bevelCounter(), 1);
    EXPECT_EQ(describe(style.perimProperty(0)), "0 1 0\n");
    EXPECT_EQ(describe(style.holeProperties().findPiece(0)), "0 1 0\n");
    // Front and back have their own six slots. Index 6 is the first one outside, and it gives null
    // where an unassigned slot gives a handle named "defaultMtl".
    for (bool front : {true, false}) {
        ASSERT_EQ(style.materialCount(front), 6);
        for (int32_t slot = 0; slot < 6; ++slot)
            EXPECT_STREQ(style.materialHandle(slot, front)->name(), "defaultMtl");
        EXPECT_EQ(style.materialHandle(6, front), nullptr);
    }
    EXPECT_EQ(style.perimProfile(), nullptr);

    std::string materials;
    for (int slot = 0; slot < 6; ++slot)
        materials += "material " + std::to_string(slot) + " \"defaultMtl\"\n";
    // The text is compared whole, so the order of the lines counts too. With all three kinds of
    // tracking on, it has no hole, holeXScale or holeProperties lines, since the hole takes these
    // from the perimeter, and nothing in it tells of the back materials.
    EXPECT_EQ(plainLines(blockText(style, &scene)),
              "begin ObjectXStyle\nname \"style\"\ntrackProfile 1\ntrackProperties 1\ntrackXScale 1\n"
              "perim \"unnamed\"\nperimXScale 1.000000\nfrontFaceOffset 0.000000\nspikeAngle 0.000000\n"
              "pullBackDistance 0.100000\ndepth 20.000000\nfrontPart 1\nbackPart 1\nperimPart 1\nholePart 1\n"
              "frontMtlidx 0\nbackMtlidx 0\nbegin perimProperties\nmtlInterval 0 0.000000 1.000000 0\n"
              "end perimProperties\n" +
                  materials + "mitreMethod fast\nend ObjectXStyle\n");
}

TEST(ExtrusionStyle, EachSetterBumpsTheCountersItsChangeConcerns)
{
    using S = ObjectXStyle;
    // The parts decide which counters a change reaches. Doubling the perimeter x scale while
    // tracking adds 2 to the bevel counter with parts 15, where perimeter and hole are both on,
    // but 1 with parts 5, where the hole is off. A depth change counts once the back is on (parts
    // 3) and not for the front alone (parts 1). Rows with parts 0 show setters that count even
    // when no part is on.
    struct Case {
        const char* what;
        uint16_t parts;
        std::function<void(S&)> change;
        int styleBumps, bevelBumps;
    } cases[] = {
        {"part bit already on", 15, [](S& s) { s.setPartBit(true, S::kFrontPart); }, 1, 1},
        {"part bit off", 15, [](S& s) { s.setPartBit(false, S::kHolePart); }, 1, 1},
        {"same mitre", 15, [](S& s) { s.setMitreMethod(S::kFastMitre); }, 0, 0},
        {"mitre, perimeter on", 15, [](S& s) { s.setMitreMethod(S::kComplexMitre); }, 1, 1},
        {"mitre, perimeter off", 11, [](S& s) { s.setMitreMethod(S::kComplexMitre); }, 0, 0},
        {"front offset", 0, [](S& s) { s.setFrontFaceOffset(2); }, 1, 1},
        {"spike angle", 0, [](S& s) { s.setSpikeAngle(2); }, 1, 1},
        {"pull-back", 0, [](S& s) { s.setPullBackDistance(2); }, 1, 1},
        {"x scale, tracking, both bevels", 15, [](S& s) { s.setPerimXScale(2); }, 0, 2},
        {"x scale, tracking, perimeter only", 5, [](S& s) { s.setPerimXScale(2); }, 0, 1},
        {"hole x scale while tracking", 15, [](S& s) { s.setHoleXScale(2); }, 0, 0},
        {"depth, front only", 1, [](S& s) { s.setDepth(5); }, 0, 0},
        {"depth, back on", 3, [](S& s) { s.setDepth(5); }, 1, 0},
        {"front index, front on", 1, [](S& s) { s.setFrontMaterialIndex(3); }, 1, 0},
        {"front index, front off", 14, [](S& s) { s.setFrontMaterialIndex(3); }, 0, 0},
        {"back index, back on", 2, [](S& s) { s.setBackMaterialIndex(3); }, 1, 0},
        {"material slot", 0, [](S& s) { s.setMaterial(2, "nothing", false); }, 1, 1},
        {"material slot outside", 15, [](S& s) { s.setMaterial(6, "nothing", true); }, 0, 0},
        {"perimeter profile, tracking", 15, [](S& s) { s.setPerimProfile("p"); }, 0, 2},
        {"hole profile while tracking", 15, [](S& s) { s.setHoleProfile("p"); }, 0, 0},
        {"track profile", 0, [](S& s) { s.setTrackProfile(true); }, 0, 1},
        {"track profile off, properties tracking", 0, [](S& s) { s.setTrackProfile(false); }, 0, 2},
        {"track properties", 0, [](S& s) { s.setTrackProperties(true); }, 0, 1},
        {"track x scale", 0, [](S& s) { s.setTrackXScale(false); }, 0, 1},
    };
    SceneX scene;
    for (const Case& c : cases) {
        // A new style for each row keeps bumps from adding up across rows, so the counters read
        // afterwards are 1 plus what this one change did.
        ObjectXStyle style(&scene, "style", c.parts);
        c.change(style);
        EXPECT_EQ(style.styleCounter(), 1 + c.styleBumps) << c.what;
        EXPECT_EQ(style.bevelCounter(), 1 + c.bevelBumps) << c.what;
    }

    // What the tracking setters leave behind.
    ObjectXStyle style(&scene, "style", ObjectXStyle::kAllParts);
    // While x scale tracking is on, the perimeter's 3 goes to the hole as well and the hole's own
    // 5 is dropped, so the hole reads 3.
    style.setPerimXScale(3);
    style.setHoleXScale(5);
    EXPECT_EQ(style.holeXScale(), 3.0);
    // Profile names follow the same rule: the hole takes "bevel" from the perimeter and the later
    // "other" has no effect.
    style.setPerimProfile("bevel");
    style.setHoleProfile("other");
    EXPECT_STREQ(style.holeName().name(), "bevel");
    // Switching profile tracking off takes property tracking down with it. That second change is
    // why the table expects two bevel bumps for this call when properties were tracking.
    style.setTrackProfile(false);
    EXPECT_FALSE(style.trackProperties());
    // The same call that was ignored above now takes effect, because the hole has a name of its
    // own once tracking is off.
    style.setHoleProfile("other");
    EXPECT_STREQ(style.holeName().name(), "other");
    // The scene has no material called "nothing", so the slot's handle reads "defaultMtl". The
    // table shows that such a call still bumps both counters, so a bump does not prove that the
    // name was found.
    style.setMaterial(1, "nothing", true);
    EXPECT_STREQ(style.materialHandle(1, true)->name(), "defaultMtl");
}

TEST(ExtrusionStyle, ReadsItsBlockAndBadLinesFailWhileTheBlockReadsOn)
{
    SceneX scene;
    // "gold" has to be in the scene before the text is read, because a material name the scene
    // does not hold ends up as "defaultMtl", as "lead" does below.
    new MaterialX(&scene, "gold");
    auto* style = new ObjectXStyle(&scene, "style", ObjectXStyle::kAllParts);
    // The reader is kept going past failures, which come back as text with one line each. The
    // tracking lines stand ahead of the hole lines for a reason: the setters ignore a hole name or
    // hole scale given while the matching tracking is on.
    std::string failures = fixtures::readTextGoingOn(
        style,
        "trackProfile 0\ntrackProperties 1\ntrackXScale 0\nhole \"h\"\nholeXScale 2.5\n"
        "mitreMethod complex\nmaterial 1 \"gold\"\nmaterial 2 \"lead\"\nbackMaterial 3 \"gold\"\n"
        "begin wrongProperties\nbegin perimProperties\nmtlInterval 0 0 0.5 1\nmtlInterval 0 0.5 1 2\nend anyword\n"
        "end ObjectX\nend ObjectXStyle\n",
        "style_in.txt");
    EXPECT_EQ(std::count(failures.begin(), failures.end(), '\n'), 2) << failures;
    EXPECT_FALSE(style->trackProfile());
    EXPECT_TRUE(style->trackProperties());  // switched off by the first line, on again by the second
    EXPECT_STREQ(style->holeName().name(), "h");
    EXPECT_EQ(style->holeXScale(), 2.5);
    EXPECT_EQ(style->mitreMethod(), ObjectXStyle::kComplexMitre);
    EXPECT_STREQ(style->materialHandle(1, true)->name(), "gold");
    EXPECT_STREQ(style->materialHandle(2, true)->name(), "defaultMtl");
    EXPECT_EQ(style->materialObject(1, true), scene.findMaterial("gold"));
    EXPECT_STREQ(style->materialHandle(3, false)->name(), "gold");
    // The intervals follow "begin wrongProperties" in the text, so finding them here shows that
    // the unknown block did not swallow the lines after it.
    EXPECT_EQ(describe(style->perimProperty(0)), "0 0.5 1\n0.5 1 2\n");

    for (const char* word : {"fast", "Complex", "mitre"}) {
        // Going back to complex before each word makes the fall to fast visible. Without it the
        // second and third words would pass by doing nothing at all.
        style->setMitreMethod(ObjectXStyle::kComplexMitre);
        // An unknown word is not a failure: the line returns 0 and the mitre becomes fast.
        // "Complex" with a capital is among them, so the match depends on case.
        ASSERT_EQ(fixtures::readKeywordLines(*style, std::string("mitreMethod ") + word), 0);
        EXPECT_EQ(style->mitreMethod(), ObjectXStyle::kFastMitre) << word;
    }

    // The back names are not written: read back, every back slot is "defaultMtl".
    style->setTrackProperties(false);
    std::string text = blockText(*style, &scene);
    EXPECT_EQ(text.find("backMaterial"), std::string::npos);
    EXPECT_NE(plainLines(text).find("hole \"h\"\nperimXScale 1.000000\nholeXScale 2.500000\n"), std::string::npos);
    EXPECT_NE(plainLines(text).find("end perimProperties\nbegin holeProperties\n"), std::string::npos);
    SceneX other;
    // Names are looked up in the scene being read into, so the second scene needs a "gold" of its
    // own for front slot 1 to keep that name.
    new MaterialX(&other, "gold");
    ASSERT_EQ(readChildren(other, text), 0);
    auto* back = dynamic_cast<ObjectXStyle*>(other.findObjectStyle("style"));
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->materialHandle(3, false)->name(), "defaultMtl");
    EXPECT_STREQ(back->materialHandle(1, true)->name(), "gold");
    // The texts match although back slot 3 was "gold" in one style and is "defaultMtl" in the
    // other. Equal text therefore does not prove that two styles have the same back materials.
    EXPECT_EQ(blockText(*back, &other), text);
}

TEST(ExtrusionStyle, ComparisonsByAspectAndForTheSwatchLibrary)
{
    SceneX scene;
    // The first two names differ only in the number after the dot, and styleEquals takes them for
    // the same material. "silver" differs in the name proper and makes the comparison fail.
    new MaterialX(&scene, "gold.2");
    new MaterialX(&scene, "gold.7");
    new MaterialX(&scene, "silver");
    ObjectXStyle a(&scene, "a", 15), b(&scene, "b", 15);
    a.setPerimProfile("bevel");
    b.setPerimProfile("bevel");
    // From here to the intervals, the first style moves away from the second in pull-back
    // distance, mitre, x scale tracking and perimeter intervals. styleEquals still holds below, so
    // none of these counts for it, while sameAs does tell the two apart for aspects 2, 4 and 5.
    a.setPullBackDistance(3);
    a.setMitreMethod(ObjectXStyle::kComplexMitre);
    a.setTrackXScale(false);
    a.setPerimIntervals(0, intervalsOf({{0, 0.5, 1}, {0.5, 1, 2}}));
    a.setMaterial(0, "gold.2", true);
    b.setMaterial(0, "gold.7", true);
    EXPECT_TRUE(a.styleEquals(b));
    EXPECT_TRUE(a.sameAs(0, b));
    EXPECT_TRUE(a.sameAs(1, b));
    EXPECT_FALSE(a.sameAs(2, b));
    EXPECT_FALSE(a.sameAs(4, b));
    EXPECT_FALSE(a.sameAs(5, b));

    // The boundaries 0.5 and 0.5005 are 0.0005 apart, inside the tolerance of 0.001, while the
    // materials 1, 2 and 3, 0 have nothing in common.
    b.setPerimIntervals(0, intervalsOf({{0, 0.5005, 3}, {0.5005, 1, 0}}));
    EXPECT_TRUE(a.sameAs(2, b));  // boundaries within 0.001, materials aside
    EXPECT_TRUE(a.sameAs(3, b));  // both track: their perimeter intervals
    b.setMaterial(0, "silver", true);
    EXPECT_FALSE(a.styleEquals(b));
    // Putting "gold.7" back removes the material difference, so the last comparison fails on the
    // depth alone: 20 against 21.
    b.setMaterial(0, "gold.7", true);
    b.setDepth(21);
    EXPECT_FALSE(a.styleEquals(b));
}

TEST(ExtrusionStyle, OutlinesFollowTheirProfilesCounters)
{
    SceneX scene;
    ProfileI* perim = profileIn(scene, "perim", 4);
    ProfileI* hole = profileIn(scene, "hole", 2);
    ObjectXStyle style(&scene, "style", 15);
    style.setPerimProfile("perim");
    // Read after the profile's name is set, since setting the name bumps this counter too. What is
    // added from here on comes from fetching outlines.
    int32_t bevel = style.bevelCounter();
    OutlineMesh2* outline = style.perimOutline(0.1, 30);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(style.bevelCounter(), bevel + 1);  // the profile's counter was not the remembered one
    EXPECT_EQ(style.perimOutlineCounter(), perim->changeCounter());
    EXPECT_EQ(style.holeOutline(0.1, 30), outline);  // tracking: the same outline
    // A second fetch adds nothing, because the style now remembers the profile's current change
    // counter and finds its outline up to date.
    EXPECT_EQ(style.bevelCounter(), bevel + 1);

    // Tracking has to go off before the hole's name is set, or the name would be ignored and the
    // hole would go on using the perimeter's profile.
    style.setTrackProfile(false);
    style.setHoleProfile("hole");
    EXPECT_EQ(style.holeProfile(), hole);
    int32_t styleCount = style.styleCounter();
    style.refreshOutlines(0.1, 30);  // only the hole is out of date
    EXPECT_EQ(style.holeOutlineCounter(), hole->changeCounter());
    EXPECT_EQ(style.styleCounter(), styleCount + 1);
    // With nothing changed since the last refresh, a repeat leaves the style counter alone. A
    // refresh that bumped it each time would make an unchanged style look changed.
    style.refreshOutlines(0.1, 30);
    EXPECT_EQ(style.styleCounter(), styleCount + 1);

    // A name that no profile in the scene carries is accepted by the setter and shows up later as
    // a null outline, so users of the outline must check for null.
    style.setPerimProfile("missing");
    EXPECT_EQ(style.perimOutline(0.1, 30), nullptr);

    // A negative piece sets every piece of the perimeter profile.
    style.setPerimProfile("perim");
    // A second outline gives the profile two outlines, so the call with piece -1 has to reach
    // pieces 0 and 1 alike.
    perim->curveSet()->outlines.append(square(10, 0, 1));
    ASSERT_EQ(style.setPerimIntervals(-1, intervalsOf({{0, 0.25, 1}, {0.25, 1, 4}})), 0);
    EXPECT_EQ(describe(style.perimProperty(1)), "0 0.25 1\n0.25 1 4\n");
    EXPECT_EQ(describe(style.perimProperty(0)), describe(style.perimProperty(1)));
    style.setTrackProperties(true);
    // The call returns 0 although it changes nothing while tracking is on, so a return of 0 does
    // not mean that the hole has the new intervals.
    ASSERT_EQ(style.setHoleIntervals(0, intervalsOf({{0, 1, 5}})), 0);
    EXPECT_EQ(describe(style.holeProperties().findPiece(0)), "0 0.25 1\n0.25 1 4\n");  // tracking: untouched
}

TEST(ExtrusionStyle, CopiesBringProfilesAndMaterialsAlongByNamingMode)
{
    SceneX source;
    auto* bevel = new ProfileL(&source, "bevel");
    // The one outline serves as a marker. The target's own "bevel" starts with none, so a count of
    // 1 or 0 later tells the source's curves from the target's.
    bevel->curveSet()->outlines.append(square(0, 0, 3));
    new MaterialX(&source, "defaultMtl");
    new MaterialX(&source, "gold");
    auto* style = new ObjectXStyle(&source, "style", 15);
    style->setPerimProfile("bevel");
    style->setMaterial(0, "gold", true);
    style->setMaterial(1, "defaultMtl", true);
    style->setMaterial(2, "gold", false);
    style->setDepth(7);

    // What the target holds under the source's names before the copy.
    enum Held { kNone, kSameClass, kOtherClass };
    // With "bevel" held as the same class, mode 0 keeps the target's object and puts the source's
    // curves into it, modes 1, 3 and 4 use it as it is, and mode 2 makes a separate "bevel.1". A
    // "bevel" of another class cannot take the curves, so mode 0 makes "bevel.1" there. In mode 2
    // a held "gold" leads to "gold.1", yet "defaultMtl" keeps its plain name in each row.
    struct Case {
        const char* what;
        int32_t mode;
        Held held;
        const char* perim;       // the copy's perimeter name
        const char* gold;        // its name for front slot 0
        const char* defaultMtl;  // its name for front slot 1
        bool heldReceived;       // the target's own "bevel" got the source's curves
    } cases[] = {
        {"5, nothing held", 5, kNone, "bevel", "gold", "defaultMtl", false},
        {"0, nothing held", 0, kNone, "bevel", "gold", "defaultMtl", false},
        {"0, same class held", 0, kSameClass, "bevel", "gold", "defaultMtl", true},
        {"0, other class held", 0, kOtherClass, "bevel.1", "gold", "defaultMtl", false},
        {"1, held", 1, kSameClass, "bevel", "gold", "defaultMtl", false},
        {"1, nothing held", 1, kNone, "bevel", "gold", "defaultMtl", false},
        {"3, held", 3, kSameClass, "bevel", "gold", "defaultMtl", false},
        {"4, held", 4, kSameClass, "bevel", "gold", "defaultMtl", false},
        {"2, held", 2, kSameClass, "bevel.1", "gold.1", "defaultMtl", false},
        {"2, nothing held", 2, kNone, "bevel", "gold", "defaultMtl", false},
    };
    for (const Case& c : cases) {
        SceneX target;
        // Stays null when the target holds nothing, which also lets the outline check below tell a
        // profile that was brought along from one the target had.
        ProfileBase* mine = nullptr;
        if (c.held == kSameClass) {
            mine = new ProfileL(&target, "bevel");
            new MaterialX(&target, "gold");
        } else if (c.held == kOtherClass) {
            mine = new ProfileI(&target, "bevel");
        }
        if (c.held != kNone)
            new MaterialX(&target, "defaultMtl");
        auto* copy = new ObjectXStyle(&target, *style, c.mode);
        EXPECT_STREQ(copy->name(), "style") << c.what;
        EXPECT_STREQ(copy->perimName().name(), c.perim) << c.what;
        EXPECT_STREQ(copy->materialHandle(0, true)->name(), c.gold) << c.what;
        EXPECT_STREQ(copy->materialHandle(1, true)->name(), c.defaultMtl) << c.what;
        // Back slot 2 and front slot 0 both name "gold" in the source. They must end on one name
        // here too; numbering the material anew for each slot would leave "gold.1" on one and
        // something else on the other.
        EXPECT_STREQ(copy->materialHandle(2, false)->name(), copy->materialHandle(0, true)->name()) << c.what;
        EXPECT_EQ(copy->depth(), 7.0);
        // The copy takes over the values but not the counting: its style counter starts at 1 like
        // that of any new style, and its perimeter outline counter at 0.
        EXPECT_EQ(copy->styleCounter(), 1);
        EXPECT_EQ(copy->perimOutlineCounter(), 0);
        ProfileBase* bound = copy->perimProfile();
        // Mode 5 copies the names alone, so the copy says "bevel" while the target has no such
        // profile. The checks after this need a bound profile, hence the early continue.
        if (c.mode == 5) {
            EXPECT_EQ(bound, nullptr) << c.what;  // nothing brought along
            continue;
        }
        ASSERT_NE(bound, nullptr) << c.what;
        EXPECT_STREQ(bound->className(), "ProfileL") << c.what;
        // Zero outlines are expected in one situation: the copy uses the target's own profile and
        // the mode left its curves alone. A profile brought along, or one that received the
        // curves, has the source's single square.
        EXPECT_EQ(bound->curveSet()->outlineCount(), mine == bound && !c.heldReceived ? 0 : 1) << c.what;
        if (c.heldReceived) {
            EXPECT_EQ(bound, mine) << c.what;
        }
        if (c.held == kOtherClass) {
            EXPECT_NE(bound, mine) << c.what;
        }
        EXPECT_NE(copy->materialObject(0, true), nullptr) << c.what;
    }

    // Mode 0 within the source's own scene keeps every name and makes nothing.
    auto* inPlace = new ObjectXStyle(&source, *style, kNamingKeep);
    EXPECT_EQ(inPlace->perimProfile(), bevel);
    EXPECT_EQ(inPlace->materialObject(0, true), source.findMaterial("gold"));

    // The merge's two assignments onto a style of the same name.
    for (bool keeping : {false, true}) {
        SceneX target;
        auto* mine = new ProfileL(&target, "bevel");
        auto* held = new ObjectXStyle(&target, "style", 15);
        // The assignment replaces many values at once but counts as one change, so the counter has
        // to end exactly one above this.
        int32_t before = held->styleCounter();
        if (keeping)
            held->assignKeepingExisting(*style);
        else
            held->assignFrom(*style);
        EXPECT_EQ(held->perimProfile(), mine);
        // Both assignments leave the target's own "bevel" object in place. assignFrom overwrites
        // its curves with the source's square, and assignKeepingExisting leaves them empty.
        EXPECT_EQ(mine->curveSet()->outlineCount(), keeping ? 0 : 1);
        EXPECT_NE(held->materialObject(0, true), nullptr);  // "gold" made in the target
        EXPECT_EQ(held->depth(), 7.0);
        EXPECT_EQ(held->styleCounter(), before + 1);
    }
}

TEST(ExtrusionStyle, MarkingFollowsNamesButNeverACharactersBlock)
{
    SceneX scene;
    ProfileI* perim = profileIn(scene, "perim", 1);
    ProfileI* inSequence = profileIn(scene, "inner", 1);
    auto* gold = new MaterialX(&scene, "gold");
    auto* back = new MaterialX(&scene, "lead");
    auto* sequence = new ProfileM(&scene, "seq");
    sequence->appendProfileName("inner");
    // No profile is called "ghost", so marking has to get past a name in the sequence that leads
    // nowhere.
    sequence->appendProfileName("ghost");
    auto* block = new TextBlock(&scene, "text");
    auto* character = new ProfileT(&scene, "char", block, 0);
    ObjectXStyle style(&scene, "style", 15);
    style.setPerimProfile("perim");
    // The hole can name the sequence only once it no longer tracks the perimeter. This is what
    // makes marking go from the style through "seq" to "inner".
    style.setTrackProfile(false);
    style.setHoleProfile("seq");
    style.setMaterial(0, "gold", true);
    style.setMaterial(4, "lead", false);

    // Clearing the marks first means that a 1 found afterwards comes from the two markInUse calls
    // and not from setting up the scene.
    for (NamedObject* o : std::initializer_list<NamedObject*>{perim, inSequence, gold, back, sequence, block, character})
        o->mark = 0;
    style.markInUse();
    // The style does not name the character, so it is marked by a call of its own. That call must
    // not pass the mark on to the text block, which is expected to stay at 0.
    character->markInUse();
    for (NamedObject* o : std::initializer_list<NamedObject*>{perim, inSequence, gold, back, sequence, character})
        EXPECT_EQ(o->mark, 1) << o->name();
    EXPECT_EQ(block->mark, 0);
}

// ---- Material intervals ------------------------------------------------------------------

TEST(MaterialIntervals, ReadingRebuildsThePartitionAndBadLinesChangeNothing)
{
    // Any stretch a line leaves uncovered is filled up: "2 0 0.5 7" gives piece 2 the intervals 0
    // to 0.5 with material 7 and 0.5 to 1 with material 0. In the last row the second line starts
    // at 0.5, but the boundary already there is 0.5005; the two are close enough to be one, and
    // the earlier value stays.
    struct Case {
        const char* lines;
        const char* piece0;
        const char* piece2;
    } cases[] = {
        {"mtlInterval 0 0 0.25 1\nmtlInterval 0 0.25 0.75 2\nmtlInterval 0 0.75 1 3", "0 0.25 1\n0.25 0.75 2\n0.75 1 3\n",
         "none"},
        {"mtlInterval 0 0 1 4", "0 1 4\n", "none"},
        {"mtlInterval 2 0 0.5 7", "0 1 0\n", "0 0.5 7\n0.5 1 0\n"},
        {"mtlInterval 0 0 0.5005 1\nmtlInterval 0 0.5 1 2", "0 0.5005 1\n0.5005 1 2\n", "none"},
    };
    for (const Case& c : cases) {
        ProfileProperty property;
        property.reset();
        ASSERT_EQ(fixtures::readKeywordLines(property, c.lines), 0) << c.lines;
        EXPECT_EQ(describe(property.findPiece(0)), c.piece0) << c.lines;
        EXPECT_EQ(describe(property.findPiece(2)), c.piece2) << c.lines;
        // Pieces are stored without gaps. After a line for piece 2 there are two entries and the
        // second one carries the number 2, so an index into pieces is not a piece number;
        // findPiece does the lookup.
        if (property.pieceCount() == 2) {
            EXPECT_EQ(property.pieces[1].piece, 2);
        }
    }

    // The lines fail for an empty interval, an end above 1, a start below 0, an end before the
    // start, a word in place of a number, and a missing material. The last one names piece 3, and
    // the count of 1 shows that a failed line does not leave a new piece behind.
    for (const char* bad : {"mtlInterval 0 0.5 0.5 1", "mtlInterval 0 0 1.2 1", "mtlInterval 0 -0.1 0.5 1",
                            "mtlInterval 0 0.5 0.2 1", "mtlInterval 0 0 x 1", "mtlInterval 3 0 0.5"}) {
        ProfileProperty property;
        property.reset();
        EXPECT_EQ(fixtures::readKeywordLines(property, bad), -1) << bad;
        EXPECT_EQ(property.pieceCount(), 1) << bad;
        EXPECT_EQ(describe(property.findPiece(0)), "0 1 0\n") << bad;
    }

    // The writer's lines read back into a reset property give the same lines.
    ProfileProperty property;
    property.reset();
    // Neither line reaches 1, so the written text has two more lines than were read: 0.3 to 1 and
    // 0.6 to 1, both with material 0.
    ASSERT_EQ(fixtures::readKeywordLines(property, "mtlInterval 0 0 0.3 1\nmtlInterval 1 0 0.6 2"), 0);
    std::string lines = fixtures::keywordLines(property);
    EXPECT_EQ(plainLines(lines), "mtlInterval 0 0.000000 0.300000 1\nmtlInterval 0 0.300000 1.000000 0\n"
                                 "mtlInterval 1 0.000000 0.600000 2\nmtlInterval 1 0.600000 1.000000 0\n");
    ProfileProperty again;
    again.reset();
    ASSERT_EQ(fixtures::readKeywordLines(again, lines), 0);
    EXPECT_EQ(fixtures::keywordLines(again), lines);
    EXPECT_TRUE(again.equals(property));
    // Moving the end from 0.3 to 0.3011 is a shift of 0.0011, just beyond the 0.001 within which
    // boundaries count as equal.
    again.pieces[0].intervals[0].end = 0.3011;
    EXPECT_FALSE(again.equals(property));
    // Piece 1 came in with the second line above, and adding a number that is already there is
    // refused.
    EXPECT_EQ(property.addPiece(1), -1);
}

TEST(MaterialIntervals, EditingBoundaries)
{
    PieceIntervals piece;
    piece.resetIntervals();
    // Boundary i lies between intervals i and i + 1, so cuts at 0.5 and 0.8 become boundaries 0
    // and 1. The ends 0 and 1 are not boundaries, which is why looking for 1.0 finds nothing.
    ASSERT_EQ(piece.insertBoundary(0.5), 0);
    ASSERT_EQ(piece.insertBoundary(0.8), 0);
    EXPECT_EQ(piece.insertBoundary(0.5), -1);  // not strictly inside any interval
    piece.intervals[1].material = 2;
    EXPECT_EQ(describe(&piece), "0 0.5 0\n0.5 0.8 2\n0.8 1 0\n");
    EXPECT_EQ(piece.findBoundary(0.8), 1);
    EXPECT_EQ(piece.findBoundary(1.0), -1);

    // With boundary -1 the value is tested as a place for a new boundary, and a bad value is left
    // as it was: 0.501 is refused for being 0.001 from 0.5, but not changed. For an existing
    // boundary a bad value is put back to its present position, so 0.798 becomes 0.5.
    struct Validity {
        int32_t boundary;
        double value;
        bool valid;
        double after;
    } checks[] = {
        {0, 0.6, true, 0.6},      {0, 0.798, false, 0.5},  // within 0.003 of the next boundary: put back
        {0, 0.002, false, 0.5},   {1, 0.9, true, 0.9},     {2, 0.9, false, 0.9},  // no boundary 2
        {-1, 0.3, true, 0.3},     {-1, 0.5, false, 0.5},   {-1, 0.501, false, 0.501},
    };
    for (const Validity& v : checks) {
        // The call may write through the pointer, so it gets a copy and the table's own value
        // stays usable in the failure messages.
        double value = v.value;
        EXPECT_EQ(piece.isValidBoundary(v.boundary, &value), v.valid) << v.boundary << " " << v.value;
        EXPECT_DOUBLE_EQ(value, v.after) << v.boundary << " " << v.value;
    }

    // Different materials: a negative material refuses; material 0 merges into 0.
    EXPECT_EQ(piece.removeBoundary(0, -1), -1);
    EXPECT_EQ(describe(&piece), "0 0.5 0\n0.5 0.8 2\n0.8 1 0\n");
    // The new place is still short of the boundary at 0.8, so both intervals keep their materials
    // and the negative material does not matter.
    ASSERT_EQ(piece.moveBoundary(0, 0.6, -1), 0);
    EXPECT_EQ(describe(&piece), "0 0.6 0\n0.6 0.8 2\n0.8 1 0\n");
    // Past the next boundary: merged (the second's material) and split again
    // where the value now falls.
    ASSERT_EQ(piece.moveBoundary(0, 0.9, -1), 0);
    EXPECT_EQ(describe(&piece), "0 0.8 2\n0.8 0.9 0\n0.9 1 0\n");
    ASSERT_EQ(piece.removeBoundary(1, -1), 0);  // same materials
    // The intervals on either side have materials 2 and 0, so the call has to name the material of
    // the merged interval. A negative one would be refused, as it was above.
    ASSERT_EQ(piece.removeBoundary(0, 0), 0);
    EXPECT_EQ(describe(&piece), "0 1 0\n");
}

TEST(ExtrusionStyle, MissingMapsOfEveryNamedMaterial)
{
    SceneX scene;
    // Present from the start, so that the slot whose material is deleted further down has
    // something to fall back on.
    new MaterialX(&scene, "defaultMtl");
    auto* mirror = new MaterialX(&scene, "mirror");
    ObjectXStyle style(&scene, "style", 15);
    style.setMaterial(2, "mirror", false);
    EXPECT_FALSE(style.hasMissingMaps());
    mirror->channelFlags |= kChannelReflectionMap;  // in use, naming no map
    EXPECT_TRUE(style.hasMissingMaps());
    // A name left bound to nothing is bound to "defaultMtl" on the way.
    delete mirror;
    // This call does more than answer: it binds the slot that lost its material to "defaultMtl".
    // The two checks after it rely on that, so their order matters.
    EXPECT_FALSE(style.hasMissingMaps());
    EXPECT_STREQ(style.materialHandle(2, false)->name(), "defaultMtl");
    EXPECT_EQ(style.materialObject(2, false), scene.findMaterial("defaultMtl"));
}
