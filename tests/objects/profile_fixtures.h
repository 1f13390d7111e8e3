#pragma once
// Helpers of the profile, style and text tests: outlines built from point
// lists, blocks written and read through real file streams, and character
// profiles made from DejaVu glyphs.

#include <initializer_list>
#include <string>
#include <vector>

#include "objects/composite_curve2.h"
#include "objects/profile_t.h"
#include "objects/text_block.h"
#include "scene/scene_x.h"
#include "tests/scene/scene_fixtures.h"
#include "tests/support/glyph_curves.h"

namespace profile_fixtures {

using fixtures::plainLines;

inline Curve2 linear(std::initializer_list<Vec2> points, uint16_t flags = 0)
{
    Curve2 c;
    for (const Vec2& p : points)
        c.addPoint(p);
    c.flags = flags;
    c.computeLength();
    return c;
}

inline CompositeCurve2 outlineOf(std::initializer_list<Curve2> segments, bool closed = false)
{
    CompositeCurve2 o;
    for (const Curve2& s : segments)
        o.segments.append(s);
    if (closed)
        o.flags |= CompositeCurve2::kClosed;
    return o;
}

// The closed unit-side square at (x, y), one closed Linear segment.
inline CompositeCurve2 square(double x, double y, double side)
{
    return outlineOf({linear({Vec2(x, y), Vec2(x + side, y), Vec2(x + side, y + side), Vec2(x, y + side)},
                             Curve2::kClosed)},
                     true);
}

// The object's block as written inside its scene's block.
inline std::string blockText(KeywordObject& object, SceneX* scene)
{
    return fixtures::writeText(scene, "block_out.txt", [&](SceneStream& s) { object.writeObject(s); });
}

// Scene children text read into the scene; the last command's result.
inline int readChildren(SceneX& scene, const std::string& text)
{
    return fixtures::readText(&scene, text + "\nend SceneX\n", "children_in.txt");
}

// The whole scene block as written.
inline std::string sceneText(SceneX& scene)
{
    return fixtures::writeText(&scene, "scene_out.txt", [&](SceneStream& s) { scene.writeObject(s); });
}

// A text block laid out along x from the text (advances as CharWidth and
// CharPosX) and one character profile per character, named "<block>_<i>".
inline TextBlock* layOutText(SceneX& scene, const glyphs::GlyphSource& font, const char* blockName,
                             const std::string& text, double size, std::vector<ProfileT*>* profiles = nullptr)
{
    auto* block = new TextBlock(&scene, blockName);
    TextAttr* attr = block->appendAttr();
    std::snprintf(attr->fontName, sizeof attr->fontName, "DejaVu Sans");
    attr->size = size;
    Font* f = block->appendFont();
    f->setFontName("DejaVu Sans");
    block->appendLineStart(0);
    double x = 0.0;
    for (size_t i = 0; i < text.size(); ++i) {
        TextChar* c = block->appendChar();
        c->code = static_cast<uint16_t>(static_cast<unsigned char>(text[i]));
        c->origIndex = static_cast<int32_t>(i);
        c->charPosX = x;
        std::string name = std::string(blockName) + "_" + std::to_string(i);
        auto* profile = new ProfileT(&scene, name.c_str(), block, static_cast<int32_t>(i));
        double advance = 0.0;
        glyphs::appendGlyphCurves(font, c->code, size, Vec2(x, 0.0), *profile->curveSet(), &advance);
        c->charWidth = advance;
        x += advance;
        if (profiles)
            profiles->push_back(profile);
    }
    return block;
}

}  // namespace profile_fixtures
