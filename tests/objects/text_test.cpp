// Character profiles, text blocks and fonts: the glyph lines and what bad
// ones may not touch, the block's records and copies, a scene of every
// profile, style and text class written, read and written again, and the
// picture of a text's glyph outlines (text_outlines.png).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/system_utils.h"
#include "objects/object_x.h"
#include "objects/object_x_style.h"
#include "objects/profile_m.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "scene/material.h"
#include "tests/objects/profile_fixtures.h"

using namespace profile_fixtures;

namespace {

// Groups, closed flags, segments with their types, flags, points and lengths.
std::string curvesOf(const InputProfile2& curves)
{
    // Turns a curve set into text so that two sets can be compared with one string check and a
    // difference shows up readably. A set with no outlines gives an empty string.
    std::string out;
    char line[160];
    for (const CompositeCurve2& o : curves.outlines) {
        std::snprintf(line, sizeof line, "group closed=%d\n", o.closed() ? 1 : 0);
        out += line;
        for (const Curve2& s : o.segments) {
            // Lengths measured again from points read back to six decimals.
            std::snprintf(line, sizeof line, " segment %d %d length %.4f:", s.type, s.flags, s.length);
            out += line;
            // Six decimals match what the writer puts into the file, so a point that was written
            // and read back prints the same as the one it came from.
            for (const Vec2& p : s.points) {
                std::snprintf(line, sizeof line, " (%.6f %.6f)", p.x, p.y);
                out += line;
            }
            out += "\n";
        }
    }
    return out;
}

// The block's lines without its name line.
std::string linesBesidesName(TextBlock& block)
{
    std::string lines = plainLines(blockText(block, block.scene()));
    // The leading newline ties the match to the start of a line, and the lower case keeps it off
    // the "Name" lines of the attributes. The text must have such a line, since erase throws when
    // nothing was found.
    size_t name = lines.find("\nname ");
    // Erasing runs from the newline before the name up to, but not including, the one after it.
    // The remaining newline keeps the neighbouring lines apart.
    return lines.erase(name, lines.find('\n', name + 1) - name);
}

// Shared with the lookup function below, which reads it at the time of the call. It has to point
// at a live profile for as long as that function is installed as the library.
ProfileL* libraryProfile = nullptr;

NamedObject* oneProfileLibrary(int32_t index) { return index == 2 ? libraryProfile : nullptr; }

}  // namespace

TEST(CharacterProfile, GlyphLinesRoundTrip)
{
    SceneX scene;
    auto* block = new TextBlock(&scene, "text");
    // The block has no characters yet, and index 2 is still taken and written as it stands. The
    // index is not checked against the block when the profile is made.
    auto* square4 = new ProfileT(&scene, "char", block, 2);
    square4->curveSet()->outlines.append(square(0, 0, 2));
    // The square becomes one group (ip 1) that is closed and has one segment (cc 1 1), whose four
    // points (the last number of the c line) follow numbered from 0.
    EXPECT_EQ(plainLines(blockText(*square4, &scene)),
              "begin ProfileT\nname \"char\"\ntextBlock \"text\"\ncharIndex 2\nip 1\ncc 1 1\nc 0 4 4\n"
              "p 0 0.000000 0.000000\np 1 2.000000 0.000000\np 2 2.000000 2.000000\np 3 0.000000 2.000000\n"
              "end ProfileT\n");

    // A DejaVu glyph with a hole, in Linear and Bezier segments.
    glyphs::GlyphSource font;
    ASSERT_TRUE(font.ok());
    auto* glyph = new ProfileT(&scene, "glyph", block, 0);
    glyphs::appendGlyphCurves(font, 'B', 50, Vec2(3, 0), *glyph->curveSet());
    // The letter has an outer edge and two holes, each an outline of its own, hence 3.
    ASSERT_EQ(glyph->curveSet()->outlineCount(), 3);
    std::string text = blockText(*glyph, &scene);
    SceneX other;
    // The profile's text names its block, and that name is looked up in the scene being read.
    // Without a "text" here the profile would come back with no block.
    new TextBlock(&other, "text");
    ASSERT_EQ(readChildren(other, text), 0);
    auto* back = dynamic_cast<ProfileT*>(other.findProfile("glyph"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->textBlock(), other.findTextBlock("text"));
    EXPECT_EQ(curvesOf(*back->curveSet()), curvesOf(*glyph->curveSet()));
    // Makes sure the glyph really had segments of type 2, so that the comparison above was not
    // passed by one kind of segment alone.
    EXPECT_NE(curvesOf(*back->curveSet()).find(" segment 2 "), std::string::npos);
    EXPECT_EQ(blockText(*back, &other), text);
    EXPECT_NE(back->buildOutline(0.1, 30), nullptr);
}

TEST(CharacterProfile, BadLinesFailAndWriteNothing)
{
    SceneX scene;
    // The last member is what the profile holds after the lines, failed or not, so it shows what a
    // bad line left untouched. In "cc 0 1, c 0 0 2, p 2 5 5" the segment has points 0 and 1; index
    // 2 is refused, and both points stay at (0, 0). A segment line with a count of -1 or 1000001
    // fails and adds no segment to its group.
    struct Case {
        const char* lines;
        int result;
        const char* curves;
    } cases[] = {
        {"c 0 0 3", -1, ""},                                  // no group yet
        {"cc 1 1\np 0 1 1", -1, "group closed=1\n"},           // no segment yet
        {"ip -1", -1, ""},
        {"cc 0 -2", -1, ""},
        {"cc 0 1\nc 0 0 -1", -1, "group closed=0\n"},
        {"cc 0 1\nc 0 0 1000001", -1, "group closed=0\n"},
        {"cc 0 1\nc 0 0 2\np 2 5 5", -1, "group closed=0\n segment 0 0 length 0.0000: (0.000000 0.000000) (0.000000 0.000000)\n"},
        {"cc 0 1\nc 0 0 2\np -1 5 5", -1, "group closed=0\n segment 0 0 length 0.0000: (0.000000 0.000000) (0.000000 0.000000)\n"},
        {"cc 0 1\nc 0 0 2\np 0 x 5", -1, "group closed=0\n segment 0 0 length 0.0000: (0.000000 0.000000) (0.000000 0.000000)\n"},
        // Points not all set: the rest stay at (0, 0) and no length is computed.
        {"cc 0 1\nc 0 0 3\np 0 1 0\np 1 1 1", 0,
         "group closed=0\n segment 0 0 length 0.0000: (1.000000 0.000000) (1.000000 1.000000) (0.000000 0.000000)\n"},
        {"cc 0 1\nc 0 0 2\np 0 0 0\np 1 3 4", 0,
         "group closed=0\n segment 0 0 length 5.0000: (0.000000 0.000000) (3.000000 4.000000)\n"},
        {"ip 2", 0, ""},  // room only: no group
    };
    for (const Case& c : cases) {
        // A profile without a text block is allowed, and reading its curves does not need one.
        // Making it anew for each row keeps groups from an earlier row out of the comparison.
        ProfileT profile(&scene, "char", nullptr, 0);
        EXPECT_EQ(fixtures::readKeywordLines(profile, c.lines), c.result) << c.lines;
        EXPECT_EQ(curvesOf(*profile.curveSet()), c.curves) << c.lines;
    }

    // Room asked for by ip and cc lines is a hint, capped.
    ProfileT profile(&scene, "char", nullptr, 0);
    // Both lines ask for room for two billion entries and succeed. The capacity stays within the
    // limit, so a huge number in a text does not turn into a huge allocation.
    ASSERT_EQ(fixtures::readKeywordLines(profile, "ip 2000000000\ncc 1 2000000000"), 0);
    EXPECT_LE(profile.curveSet()->outlines.capacity, ProfileT::kMaxRoomHint);
    EXPECT_LE(profile.curveSet()->outlines[0].segments.capacity, ProfileT::kMaxRoomHint);

    ProfileT empty(&scene, "none", nullptr, 0);
    ASSERT_EQ(fixtures::readKeywordLines(empty, "ip 2"), 0);
    // A profile with no curves gives an outline with no polygons, not a null pointer, so a caller
    // has to look at the count to know whether there is anything to draw.
    OutlineMesh2* outline = empty.buildOutline(0.1, 30);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->polygons.count, 0);
}

TEST(CharacterProfile, BlockReferenceInCopiesAndAssignment)
{
    // Both scenes have a block called "text", which lets the checks tell a block found by name in
    // the copy's own scene from a pointer carried over from the source.
    SceneX scene, other;
    auto* block = new TextBlock(&scene, "text");
    // One character makes index 0 valid and index 1 the first one outside, which the loop at the
    // end relies on.
    block->appendChar()->code = 'A';
    auto* otherBlock = new TextBlock(&other, "text");
    auto* source = new ProfileT(&scene, "char", block, 0);
    source->curveSet()->outlines.append(square(0, 0, 1));
    // Built before the copies are made, so that there is a finished outline for them to bring
    // along.
    source->buildOutline(0.2, 30);

    auto* named = new ProfileT(&scene, "named", *source);
    EXPECT_EQ(named->textBlock(), block);
    auto* moved = new ProfileT(&other, *source, kNamingKeep);
    // A copy into another scene must refer to that scene's block. Keeping the source's pointer
    // would tie the profile to an object that its scene does not hold.
    EXPECT_EQ(moved->textBlock(), otherBlock);
    // The copied outline has its one polygon, but the counter it was built at starts from 0, so
    // the copy does not take over the source's record of when the outline was built.
    EXPECT_EQ(moved->builtAtCounter(), 0);
    EXPECT_EQ(moved->builtOutline().polygons.count, 1);

    auto* target = new ProfileT(&other, "target", nullptr, 7);
    int32_t before = target->changeCounter();
    // Unlike a copy, assign takes the curves alone: the target keeps its missing block and its
    // index 7, and its change counter goes up by one so that users of its outline can notice.
    target->assign(*source);
    EXPECT_EQ(target->textBlock(), nullptr);
    EXPECT_EQ(target->charIndex(), 7);
    EXPECT_EQ(target->changeCounter(), before + 1);
    EXPECT_EQ(curvesOf(*target->curveSet()), curvesOf(*source->curveSet()));

    // Reading a block name no block carries leaves "unnamed".
    ASSERT_EQ(fixtures::readKeywordLines(*named, "textBlock \"nothing\""), 0);
    EXPECT_EQ(named->textBlock(), nullptr);
    EXPECT_NE(blockText(*named, &scene).find("textBlock \"unnamed\""), std::string::npos);

    // An index outside the block's characters reads as no character.
    for (int32_t index : {-1, 1, 70000})
        EXPECT_EQ((source->setCharIndex(index), source->textChar()), nullptr) << index;
    source->setCharIndex(0);
    EXPECT_EQ(source->textChar(), block->character(0));
}

TEST(TextBlock, NewBlockLinesAndTheRecordsKeywords)
{
    SceneX scene;
    auto* block = new TextBlock(&scene, "text");
    EXPECT_EQ(plainLines(blockText(*block, &scene)),
              "begin TextBlock\nname \"text\"\nUniCode 0\nMaxWidth 525\nTopBaseline 0.000000\nCenterTextBlock 0\n"
              "FirstCharOffset 0.000000 0.000000 0.000000\nLastCenterOffset 0.000000 0.000000 0.000000\n"
              "end TextBlock\n");

    // Five of these lines fail, and the rest are still read. Bad values are placed in the middle
    // of the block and of a character, with good lines after them, so the checks below can show
    // that reading went on inside the same record.
    std::string failures = fixtures::readTextGoingOn(
        block,
        "LockTopBaseline 0\nUniCode 2\nLineCharStart 0\nLineCharStart 5\nLineCharStart 9\nMaxWidth x\n"
        "begin TextChar\nChar 70000\nCharPosX 12.5\nOrigIndex 4\nCharWidth y\nend TextChar\n"
        "begin TextAttr\nName \"DejaVu Sans\"\nSize 36\nEmWidth 40\nend TextAttr\n"
        "begin Font\nfontName \"DejaVu Sans\"\nfontInfo \"Book\" 3 4\nend Font\n"
        "begin Glyph\nend TextAttr\nFirstCharOffset 1 2\nend TextBlock\n",
        "text_in.txt");
    EXPECT_EQ(std::count(failures.begin(), failures.end(), '\n'), 5) << failures;
    // The value ends as 1 although the line says 0, so the number on this line does not switch the
    // lock off. The UniCode line likewise turns 2 into 1.
    EXPECT_EQ(block->lockTopBaseline, 1);
    EXPECT_EQ(block->uniCode, 1);
    EXPECT_EQ(block->maxWidth, 525);
    // One bad line inside a character does not cost the whole record: CharWidth y is dropped and
    // the position and original index around it are kept.
    ASSERT_EQ(block->characterCount(), 1);
    EXPECT_EQ(block->character(0)->code, 4464);  // 70000 keeps its low 16 bits
    EXPECT_EQ(block->character(0)->charPosX, 12.5);
    EXPECT_EQ(block->character(0)->origIndex, 4);
    ASSERT_EQ(block->attrCount(), 1);
    EXPECT_STREQ(block->attr(0)->fontName, "DejaVu Sans");
    EXPECT_EQ(block->attr(0)->emWidth, 40);
    ASSERT_EQ(block->fontCount(), 1);

    std::string text = plainLines(blockText(*block, &scene));
    // The line starts come out in the order they were read and ahead of the attributes. The search
    // string runs on into "begin TextAttr" to pin that place down.
    EXPECT_NE(text.find("LineCharStart 0\nLineCharStart 5\nLineCharStart 9\nbegin TextAttr\n"), std::string::npos);
    EXPECT_NE(text.find("begin TextChar\nChar 4464\nAttrIndex 0\nCharPosX 12.500000\nCharPosY 0.000000\n"
                        "CharWidth 0.000000\nCharBaseY 0.000000\nCharBaseShift 0.000000\nOrigIndex 4\nend TextChar\n"),
              std::string::npos);
    // The text gave this attribute a name, a size and an em width. The other lines show the values
    // a new attribute starts with, among them -1000 for leading and 100 for both scales.
    EXPECT_NE(text.find("Name \"DejaVu Sans\"\nIndex 0\nAlignment 0\nSize 36.000000\nLeading -1000.000000\n"
                        "Spacing 0.000000\nWidthScale 100.000000\nHeightScale 100.000000\nBaseShift 0.000000\n"
                        "Kerning 0.000000\nEmWidth 40\nend TextAttr\n"),
              std::string::npos);
    // Only the font's name survives.
    EXPECT_NE(text.find("begin Font\nfontName \"DejaVu Sans\"\nfontInfo \"\" 0 0\nend Font\n"), std::string::npos);
    EXPECT_EQ(text.find("LockTopBaseline"), std::string::npos);

    // A new font already has its 256 glyph places, each with no outlines, so code may index them
    // directly. The copy test does so with glyph 65.
    Font fresh;
    EXPECT_EQ(fresh.glyphOutlines.count, 256);
    EXPECT_EQ(fresh.glyphValues[1].count, 256);
    EXPECT_EQ(fresh.characters.count, 0);
    EXPECT_EQ(fresh.glyphOutlines[255].outlineCount(), 0);
}

TEST(TextBlock, RemovingCharactersAndCopiesCarryEverything)
{
    SceneX scene;
    auto* block = new TextBlock(&scene, "text");
    for (int i = 0; i < 5; ++i)
        block->appendChar()->code = static_cast<uint16_t>('a' + i);
    // Index 3 is 'd', and 'e' moves down into its place. The false says that characters remain,
    // not that the call failed.
    EXPECT_FALSE(block->removeChar(3));
    EXPECT_EQ(block->character(3)->code, 'e');
    // An index outside the block removes nothing and returns false as well, so the return value
    // cannot tell a removal from a bad index; the count can.
    EXPECT_FALSE(block->removeChar(9));
    EXPECT_EQ(block->characterCount(), 4);
    TextBlock single(&scene, "single");
    single.appendChar();
    EXPECT_FALSE(single.removeChar(-1));
    // True is returned when the last character goes, as a signal that the block is now empty. This
    // block lives on the stack, so removeChar must leave destroying it to the caller.
    EXPECT_TRUE(single.removeChar(0));

    // These fields get values other than those a new block has, so a copy that forgets one of them
    // differs in its text.
    block->maxWidth = 300;
    block->centerTextBlock = 1;
    block->topBaseline = 4.5;
    block->firstCharOffset = Vec3(1, 2, 3);
    block->appendAttr()->size = 20;
    block->appendLineStart(0);
    block->appendLineStart(2);
    Font* font = block->appendFont();
    font->setFontName("DejaVu Sans");
    // The writer puts out no more of a font than its name. Glyph outlines are missing from the
    // compared text, and so each copy's outline count is checked separately at the end.
    font->glyphOutlines[65].outlines.append(square(0, 0, 1));
    std::string lines = linesBesidesName(*block);

    SceneX other;
    std::vector<TextBlock*> copies;
    copies.push_back(new TextBlock(&scene, "named", *block));
    // Mode 0 copies into the other scene and the rest into the block's own scene. Names may change
    // on the way, which is why the comparison leaves the name line out.
    for (int32_t mode : {0, 1, 2, 3, 4, 5})
        copies.push_back(new TextBlock(mode == 0 ? &other : &scene, *block, mode));
    auto* held = new TextBlock(&other, "held");
    // Filled beforehand, so that an assign which added to the old records instead of replacing
    // them would show up as extra lines.
    held->appendChar();
    held->appendFont();
    held->appendLineStart(7);
    held->assign(*block);
    held->assign(*block);  // replaces: nothing piles up
    copies.push_back(held);
    for (TextBlock* copy : copies) {
        EXPECT_EQ(linesBesidesName(*copy), lines) << copy->name();
        EXPECT_EQ(copy->font(0)->glyphOutlines[65].outlineCount(), 1) << copy->name();
    }
}

namespace {

// Three blocks of six characters, their objects interleaved in the object
// list (a0 b0 c0 a1 ...); object b4's face also reads index 3.
struct ThreeLines {
    // Builds the same scene each time, so two instances can be changed by different routes and
    // then compared. A character's original index equals its starting position and stays with it,
    // which tells which characters are left after others have moved.
    ThreeLines()
    {
        new ObjectXStyle(&scene, "style", ObjectXStyle::kAllParts);
        for (const char* name : {"a", "b", "c"}) {
            blocks.push_back(new TextBlock(&scene, name));
            for (int32_t i = 0; i < 6; ++i) {
                TextChar* c = blocks.back()->appendChar();
                c->code = uint16_t('A' + i);
                c->origIndex = i;
            }
        }
        // Index outside and block inside gives the interleaved order. Removing from one block then
        // has to skip over objects of the other two and not rely on neighbours in the list.
        for (int32_t i = 0; i < 6; ++i)
            for (TextBlock* block : blocks) {
                const std::string face = std::string(block->name()) + "_" + std::to_string(i);
                new ProfileT(&scene, face.c_str(), block, i);
                auto* o = new ObjectX(&scene, (std::string(block->name()) + std::to_string(i)).c_str());
                o->setFace(face.c_str());
                o->setStyle("style");
            }
        // Object b4 now shares index 3 with b3, and no face reads index 4 of that block. Removing
        // either object therefore affects the other one too.
        faceOf("b4")->setCharIndex(3);
    }
    // The cast is unchecked, so the name must be that of an ObjectX in the scene. faceOf goes
    // further and needs an object whose face is a ProfileT.
    ObjectX* object(const char* name) { return static_cast<ObjectX*>(scene.findObject(name)); }
    ProfileT* faceOf(const char* name) { return static_cast<ProfileT*>(object(name)->faceProfile()); }
    // Every face's index, then every block's characters' original indices.
    std::vector<int32_t> state()
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < scene.objectCount(); ++i)
            if (isTextObject(scene.object(i)))
                out.push_back(static_cast<ProfileT*>(static_cast<ObjectX*>(scene.object(i))->faceProfile())->charIndex());
        // The blocks are taken from the scene and not from the blocks member, whose pointers go
        // stale once a block has been destroyed.
        for (int32_t k = 0; k < scene.textBlockCount(); ++k) {
            auto* block = static_cast<TextBlock*>(scene.textBlock(k));
            // The count goes in as a negative marker, -106 for six characters. It cannot be
            // mistaken for an index or for the -1 of a removed character, so the border between
            // two blocks stays visible in the flat list.
            out.push_back(-100 - block->characterCount());
            for (int32_t i = 0; i < block->characterCount(); ++i)
                out.push_back(block->character(i)->origIndex);
        }
        return out;
    }

    SceneX scene;
    std::vector<TextBlock*> blocks;
};

}  // namespace

// Removing many characters at once does what removing each in turn does:
// the block's later characters move down, one at the same index gets -1, a
// block whose last character goes is destroyed, other blocks stay.
TEST(TextCharacters, RemovedTogetherAsEachInTurn)
{
    // In the first row block a loses a1, a3 and a0. After a1 goes, a3 stands at 2, and once all
    // three are gone a2, a4 and a5 read indices 0, 1 and 2. The third row lists b3 twice, so the
    // second mention must not take away another character.
    const std::vector<std::vector<const char*>> cases = {
        {"a1", "a3", "b0", "c5", "a0"},
        {"b5", "b4", "b3", "b2", "b1", "b0"},
        {"b3", "c2", "b3", "a5"},
        {"c0", "a4", "b2", "c1", "a2", "b5", "c3"},
        // twin shares b2's face; plain is no text character.
        {"twin", "b1", "plain", "b2", "b4"},
        {"b2", "twin", "b0", "b1", "b3", "b4", "b5", "b3", "plain"},
        // c4 again once its block is gone.
        {"c0", "c1", "c2", "c3", "c4", "c5", "c4", "a1"},
    };
    for (const auto& names : cases) {
        SCOPED_TRACE(names.front());
        // Two equal scenes: one loses its characters singly and serves as the reference, the other
        // loses them in one call.
        ThreeLines inTurn, together;
        for (ThreeLines* lines : {&inTurn, &together}) {
            (new ObjectX(&lines->scene, "twin"))->setFace("b_2");
            new ObjectX(&lines->scene, "plain");
        }
        GrowArray<NamedObject*> chosen;
        for (const char* name : names) {
            // The test is made anew for each name, since an earlier removal may have changed what
            // the object stands for. The combined call below gets the full list, including plain
            // and repeated objects, and has to sort these out itself.
            if (isTextObject(inTurn.object(name)))
                removeTextCharacter(inTurn.object(name));
            chosen.append(together.object(name));
        }
        removeTextCharacters(chosen);
        EXPECT_EQ(inTurn.state(), together.state());
        EXPECT_EQ(inTurn.scene.textBlockCount(), together.scene.textBlockCount());
    }
}

// Deleting every object but some does what taking each of the others out of
// its block and destroying it, from the last object to the first, does.
TEST(TextCharacters, DeletingAllButSomeRenumbersAsEachInTurn)
{
    // The empty row deletes everything, and the second row keeps a whole block while the other two
    // vanish. The remaining rows leave gaps, so the kept characters have to be renumbered.
    const std::vector<std::vector<const char*>> keeps = {
        {"a0", "b3", "c5"},
        {"b0", "b1", "b2", "b3", "b4", "b5"},
        {},
        {"a5", "c0", "c1", "b4"},
    };
    for (const auto& keepNames : keeps) {
        SCOPED_TRACE(keepNames.size());
        ThreeLines inTurn, together;
        GrowArray<NamedObject*> keep;
        for (const char* name : keepNames)
            keep.append(together.object(name));
        // Compares names and not pointers, because the kept objects were picked from one scene and
        // are looked for in the other.
        auto kept = [&](NamedObject* o) {
            return std::any_of(keepNames.begin(), keepNames.end(),
                               [&](const char* name) { return std::strcmp(name, o->name()) == 0; });
        };
        // Going from the end to the front keeps the index right while the list shrinks: destroying
        // object i moves only objects that were already handled.
        for (int32_t i = inTurn.scene.objectCount() - 1; i >= 0; --i) {
            NamedObject* o = inTurn.scene.object(i);
            if (kept(o))
                continue;
            // The character has to be taken out while its object still exists, because the block
            // and the index are reached through the object's face.
            removeTextCharacter(static_cast<ObjectX*>(o));
            inTurn.scene.destroyChild(o);
        }
        inTurn.scene.purgeUnused(1);
        deleteObjectsExcept(together.scene, keep);
        EXPECT_EQ(inTurn.state(), together.state());
        EXPECT_EQ(int32_t(keepNames.size()), together.scene.objectCount());
    }
}

// Characters put back at their indices push the others of their own block
// that stand at or past them up again; other blocks keep theirs.
TEST(TextCharacters, PutBackMovesOnlyTheirOwnBlock)
{
    ThreeLines lines;
    // Undoes the shared index that the constructor sets up, so that each face is expected to read
    // its own number at the end.
    lines.faceOf("b4")->setCharIndex(4);
    // a2 and a4 taken out: a3 and a5 stood at 2 and 3 since.
    lines.faceOf("a3")->setCharIndex(2);
    lines.faceOf("a5")->setCharIndex(3);
    GrowArray<NamedObject*> restored;
    // The higher index is put in first on purpose. Handled in this order, a4 at 4 would move
    // nothing, and a2 at 2 would then push a3 to 3, a5 to 4 and a4 itself to 5. Working from the
    // lowest index gives the right result: a2 moves a3 to 3 and a5 to 4, then a4 moves a5 to 5.
    restored.append(lines.object("a4"));
    restored.append(lines.object("a2"));
    restoreTextCharacters(restored);
    for (const char* block : {"a", "b", "c"})
        for (int32_t i = 0; i < 6; ++i) {
            const std::string name = std::string(block) + std::to_string(i);
            EXPECT_EQ(i, lines.faceOf(name.c_str())->charIndex()) << name;
        }
}

TEST(TextScene, EveryClassWrittenReadAndWrittenAgainIsByteEqual)
{
    glyphs::GlyphSource font;
    ASSERT_TRUE(font.ok());
    SceneX scene;
    new MaterialX(&scene, "gold");
    std::vector<ProfileT*> characters;
    // Two letters give two profiles, "text_0" and "text_1". The sequence refers to the first by
    // name, and the second is compared after reading.
    TextBlock* block = layOutText(scene, font, "text", "Ag", 40, &characters);
    block->uniCode = 1;
    block->maxWidth = 400;
    block->topBaseline = 1.5;
    block->centerTextBlock = 1;
    block->firstCharOffset = Vec3(1, 2, 3);
    block->lastCenterOffset = Vec3(-1, -2, -3);
    // Values unlike those of a new attribute, since a line lost in writing or reading would
    // otherwise be covered up by the default.
    TextAttr* attr = block->attr(0);
    attr->index = 1;
    attr->alignment = 2;
    attr->leading = 50;
    attr->spacing = 1.5;
    attr->widthScale = 90;
    attr->heightScale = 110;
    attr->baseShift = 2;
    attr->kerning = -1;
    attr->emWidth = 30;
    // The second attribute has to exist for the next line to make sense: character 1 then points
    // at index 1.
    block->appendAttr()->fontName[0] = 'X';
    block->character(1)->attrIndex = 1;
    TextChar* first = block->character(0);
    first->charPosY = 3;
    first->charBaseY = 4;
    first->charBaseShift = 0.5;

    auto* imported = new ProfileI(&scene, "imported");
    imported->setFilename("art/logo.ai");
    imported->setLayer("Layer 2");
    imported->curveSet()->outlines.append(square(0, 0, 5));
    SceneX library;  // the stand-in library's own scene, not written
    libraryProfile = new ProfileL(&library, "bevelSource");
    libraryProfile->curveSet()->outlines.append(outlineOf({linear({Vec2(0, 0), Vec2(4, 50), Vec2(0, 100)})}));
    // Installed before the library index is set on the new profile and left in place through the
    // reading, because the text carries "libIdx 2". The previous library is kept to be put back at
    // the end.
    ProfileL::Library previous = ProfileL::setLibrary(oneProfileLibrary);
    auto* bevel = new ProfileL(&scene, "bevel");
    bevel->setLibIdx(2);
    auto* sequence = new ProfileM(&scene, "seq");
    sequence->appendProfileName("imported");
    sequence->appendProfileName("text_0");
    sequence->setCycleOption(ProfileM::kRandomize);
    sequence->setFramesPerProfile(2);
    sequence->setRandomSeed(5);
    sequence->setShowBeforeStart(0);
    ProfileM::setFrameLimit(100);
    sequence->setStartFrame(4);

    auto* style = new ObjectXStyle(&scene, "style", ObjectXStyle::kAllParts);
    // The hole gets its own name, scale and intervals further down, and each of these is ignored
    // while the matching tracking is on. Switching profile tracking off ends property tracking as
    // well.
    style->setTrackProfile(false);
    style->setTrackXScale(false);
    style->setPerimProfile("bevel");
    style->setHoleProfile("seq");
    style->setPartBit(false, ObjectXStyle::kBackPart);
    style->setMitreMethod(ObjectXStyle::kComplexMitre);
    style->setFrontFaceOffset(0.5);
    style->setSpikeAngle(10);
    style->setPullBackDistance(0.2);
    style->setPerimXScale(2);
    style->setHoleXScale(3);
    style->setDepth(12);
    style->setFrontMaterialIndex(1);
    style->setBackMaterialIndex(2);
    style->setMaterial(3, "gold", true);
    GrowArray<MtlInterval> intervals(0, 8);
    intervals.append(MtlInterval(0, 0.4, 1));
    intervals.append(MtlInterval(0.4, 1, 3));
    style->setPerimIntervals(0, intervals);
    style->setHoleIntervals(1, intervals);

    scene.writeAll = 1;
    std::string text = sceneText(scene);
    // Equal texts alone would also result if both writes left out a class. Looking for a line of
    // each kind first makes the byte comparison mean something.
    for (const char* expected :
         {"begin ObjectXStyle", "begin ProfileI", "begin ProfileL", "begin ProfileM", "begin ProfileT", "begin TextBlock",
          "hole \"seq\"", "holeXScale 3.000000", "begin holeProperties", "mitreMethod complex", "material 3 \"gold\"",
          "cycleOption \"RANDOMIZE\"", "libIdx 2", "textBlock \"text\"", "charIndex 1", "AttrIndex 0", "Leading 50.000000"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;

    SceneX back;
    // The scene's own begin line is the reader's to take.
    ASSERT_EQ(fixtures::readText(&back, text.substr(text.find('\n') + 1), "scene_in.txt"), 0) << sceneMessage();
    // The second scene needs the same flag before it is written, or the two texts would not be
    // produced under the same conditions.
    back.writeAll = 1;
    EXPECT_EQ(sceneText(back), text);
    auto* readStyle = dynamic_cast<ObjectXStyle*>(back.findObjectStyle("style"));
    ASSERT_NE(readStyle, nullptr);
    // Goes beyond the text, which leaves some things out, and compares the objects themselves
    // through the style's own comparisons.
    EXPECT_TRUE(readStyle->styleEquals(*style));
    EXPECT_TRUE(readStyle->sameAs(3, *style));
    auto* readBevel = dynamic_cast<ProfileL*>(back.findProfile("bevel"));
    ASSERT_NE(readBevel, nullptr);
    EXPECT_EQ(curvesOf(*readBevel->curveSet()), curvesOf(*libraryProfile->curveSet()));
    auto* readChar = dynamic_cast<ProfileT*>(back.findProfile("text_1"));
    ASSERT_NE(readChar, nullptr);
    EXPECT_EQ(curvesOf(*readChar->curveSet()), curvesOf(*characters[1]->curveSet()));
    EXPECT_EQ(readChar->textChar()->code, 'g');
    // The installed function reads a pointer into a scene that is local to this test, so it has to
    // be replaced before that scene goes away.
    ProfileL::setLibrary(previous);
}

// ---- The picture ---------------------------------------------------------------------------

namespace {

const int kWidth = 900, kHeight = 420;

void polyline(HDC dc, const std::vector<POINT>& points, bool closed, COLORREF colour)
{
    // The first point is read without a further check below, so an empty list has to leave here.
    if (points.empty())
        return;
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, points[0].x, points[0].y, nullptr);
    for (size_t i = 1; i < points.size(); ++i)
        LineTo(dc, points[i].x, points[i].y);
    if (closed)
        LineTo(dc, points[0].x, points[0].y);
    // The old pen goes back in before the new one is deleted, because GDI does not delete a pen
    // that is still selected into a device context.
    SelectObject(dc, old);
    DeleteObject(pen);
}

}  // namespace

// A text laid out with DejaVu glyphs, its characters' outlines built at a
// coarse tolerance (top) and a fine one (bottom); every outline point shows
// its normal as a short tick.
TEST(TextPictures, GlyphOutlinesAtTwoTolerances)
{
    glyphs::GlyphSource font;
    ASSERT_TRUE(font.ok());
    SceneX scene;
    std::vector<ProfileT*> characters;
    TextBlock* block = layOutText(scene, font, "text", "Lumo @8", 100, &characters);
    // The last character's position marks its left side, so 100, the size of the text, is added as
    // room for the glyph itself. The scale then leaves 20 pixels free on both sides: 900 - 40 =
    // 860 for the full width.
    const double width = block->character(block->characterCount() - 1)->charPosX + 100;
    const double scale = (kWidth - 40) / width;

    resetWindowLayer();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "TextPicture";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "TextPicture", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr,
                                  nullptr, nullptr);
    HDC dc = GetDC(window);
    RECT all{0, 0, kWidth, kHeight};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &all, white);
    DeleteObject(white);

    const double tolerances[] = {0.5, 0.05};
    size_t coarsePoints = 0, finePoints = 0;
    for (int row = 0; row < 2; ++row) {
        const double baseline = row == 0 ? 170 : 370;
        // Profile y grows upwards and window y downwards, hence the subtraction from the baseline.
        // Rounding to the nearest pixel avoids the shift that cutting off the fraction would
        // bring.
        auto at = [&](const Vec2& p) {
            return POINT{static_cast<int>(std::lround(20 + p.x * scale)),
                         static_cast<int>(std::lround(baseline - p.y * scale))};
        };
        for (int32_t i = 0; i < block->characterCount(); ++i) {
            ProfileT* profile = characters[static_cast<size_t>(i)];
            EXPECT_EQ(profile->textChar(), block->character(i));
            // The same profiles are built again for the second row with unchanged curves, so
            // buildOutline has to take a new tolerance as a reason to rebuild. If it returned the
            // coarse outline, the point counts at the end would be equal.
            OutlineMesh2* outline = profile->buildOutline(tolerances[row], 30);
            ASSERT_NE(outline, nullptr) << i;
            for (const OutlinePolygon& polygon : outline->polygons) {
                std::vector<POINT> points;
                for (int32_t k = 0; k < polygon.pointIndices.count; ++k) {
                    // Points and normals are stored apart and reached through two index lists that
                    // run in step, so the same k must be used for both.
                    const Vec2 p = outline->points[polygon.pointIndices[k]];
                    // Straight runs carry their edge's length in their normals.
                    Vec2 n = outline->normals[polygon.normalIndices[k]];
                    // Dividing by the length makes the ticks equally long. The lower limit avoids
                    // a division by zero, and a zero normal simply stays zero.
                    n = n * (1.0 / std::max(1e-12, std::hypot(n.x, n.y)));
                    points.push_back(at(p));
                    // Dividing 6 by the scale cancels the scaling done when the point is placed,
                    // so a tick is about 6 pixels long whatever the width of the text.
                    polyline(dc, {at(p), at(p + n * (6 / scale))}, false, RGB(220, 60, 40));
                }
                polyline(dc, points, polygon.kind == 0, RGB(20, 60, 140));
                (row == 0 ? coarsePoints : finePoints) += points.size();
            }
        }
    }
    EXPECT_GT(finePoints, coarsePoints);  // the finer tolerance follows the curves closer

    ReleaseDC(window, dc);
    const std::string path = std::string(TEST_OUTPUT_DIR) + "/text_outlines.png";
    EXPECT_TRUE(snapshotWindowPng(window, path.c_str()));
    resetWindowLayer();
}
