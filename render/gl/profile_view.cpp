/*
 * Draws the profile editor's flat picture with immediate-mode OpenGL: labels and box lines first,
 * then each profile's outline and markers, and last what the pointer drags. Labels and icons are
 * pixel pictures built once in memory and copied to a raster position, so they keep their pixel
 * size whatever the camera width, while outlines and boundary markers are vertices in view units.
 * Profile coordinates pass through viewPoint to be mirrored; positions already in view units
 * travel with kProfileNotMirrored so they are not mirrored twice. The drawing functions rely on
 * the projection, depth test and pixel-store state that drawProfileViewGL sets first.
 */
#include "render/gl/profile_view.h"

#include "objects/composite_curve2.h"
#include "objects/object_base.h"
#include "objects/object_x_style.h"
#include "objects/profile.h"
#include "objects/profile_property.h"
#include "platform/gl/gl_api.h"
#include "render/gl/gl_render_options.h"
#include "render/gl/profile_view_state.h"
#include "render/gl/scene_renderer.h"
#include "render/gl/texture_cache.h"
#include "scene/camera.h"

#include <cmath>
#include <cstring>

namespace {

// ---------------------------------------------------------------------------
// The view's own pictures, drawn once from a small pixel font: the labels,
// the material icons (green balls numbered 1 to 6, a red crossed ball for
// any other index) and the point dot.

struct Glyph {
    char letter;
    // Seven rows from the top, five characters each; '#' marks a pixel to paint and the rest stay
    // untouched.
    const char* rows[7];
};

// Holds just the characters the labels and icons use, so a label with a new letter needs its
// pattern added here.
const Glyph kGlyphs[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."}},
};

const Glyph* glyphOf(char c)
{
    for (const Glyph& g : kGlyphs)
        if (g.letter == c)
            return &g;
    // Picture::glyph takes null as nothing to paint, so an unlisted character leaves a gap instead
    // of failing.
    return nullptr;
}

// An RGB picture held top row first; drawn bottom row first.
template <int W, int H>
struct Picture {
    static constexpr int width = W, height = H;
    // Rows are packed without padding. A 35 pixel wide picture has 105 bytes per row, not a
    // multiple of 4, so drawing it needs GL_UNPACK_ALIGNMENT at 1.
    uint8_t rgb[W * H * 3];

    void fill(uint8_t r, uint8_t g, uint8_t b)
    {
        for (int i = 0; i < W * H; ++i) {
            rgb[i * 3] = r;
            rgb[i * 3 + 1] = g;
            rgb[i * 3 + 2] = b;
        }
    }
    void set(int x, int yFromTop, uint8_t r, uint8_t g, uint8_t b)
    {
        // Clipping here lets a glyph hang over the edge without writing outside the array.
        if (x < 0 || x >= W || yFromTop < 0 || yFromTop >= H)
            return;
        // Flips the row because glDrawPixels reads the bottom row first: in a 13 x 13 icon the top
        // left pixel lands in row 12, at byte 12 * 13 * 3 = 468.
        uint8_t* p = &rgb[((H - 1 - yFromTop) * W + x) * 3];
        p[0] = r;
        p[1] = g;
        p[2] = b;
    }
    void glyph(char c, int x, int y, uint8_t r, uint8_t g, uint8_t b)
    {
        if (const Glyph* glyph = glyphOf(c))
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (glyph->rows[row][col] == '#')
                        set(x + col, y + row, r, g, b);
    }
    void draw(const Vec2& at, double depth) const
    {
        // The position is the picture's lower left corner. OpenGL drops the whole picture when
        // this point falls outside the view volume, even if part of it would show.
        glRasterPos3d(at.x, at.y, depth);
        glDrawPixels(W, H, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    }
};

constexpr uint8_t kLabelGrey = 0xB4;

// Letters side by side, or stacked upright for the vertical labels.
template <class P>
void letter(P& p, const char* text, int x, int y, int advanceX, int advanceY)
{
    // The advance is the step between letter origins: "HOLES" from y = 3 in steps of 11 puts its
    // last letter at 47 to 53, inside the 57 rows.
    for (int i = 0; text[i]; ++i)
        p.glyph(text[i], x + i * advanceX, y + i * advanceY, kLabelGrey, kLabelGrey, kLabelGrey);
}

// An odd size gives a true centre pixel at 6. The literals 6.0, 12 - i and the 6.5 pixel half-icon
// offsets elsewhere depend on this value and must change with it.
constexpr int kIconSize = 13;
using Icon = Picture<kIconSize, kIconSize>;

void paintIcon(Icon& icon, int32_t material)
{
    icon.fill(255, 255, 255);
    const bool known = material >= 0 && material <= 5;
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x) {
            const double dx = x - 6.0, dy = y - 6.0;
            // The radius of 6.3 rounds the ball: offset (6, 1) gives 37 and is painted, (6, 2)
            // gives 40 against 39.69 and stays white.
            if (dx * dx + dy * dy > 6.3 * 6.3)
                continue;
            // Lit from the upper left.
            const double light = 1.0 - 0.06 * std::hypot(dx + 2.0, dy + 2.0);
            // Brightness is 1 at two pixels left of and above the centre and drops 0.06 per pixel.
            // At the centre the distance is 2.83, so k is 0.83 and green 205 becomes 170.
            const double k = light < 0.45 ? 0.45 : light;
            if (known)
                icon.set(x, y, uint8_t(40 * k), uint8_t(205 * k), uint8_t(60 * k));
            else
                icon.set(x, y, uint8_t(230 * k), uint8_t(40 * k), uint8_t(35 * k));
        }
    if (known) {
        // Index 0 shows "1" and index 5 shows "6". Starting at (4, 3) centres the 5 x 7 digit in
        // the 13 x 13 icon.
        icon.glyph(char('1' + material), 4, 3, 255, 255, 255);
    } else {
        // The two diagonals meet at (6, 6). They are painted after the ball because set overwrites
        // what is there.
        for (int i = 3; i <= 9; ++i) {
            icon.set(i, i, 0, 0, 0);
            icon.set(12 - i, i, 0, 0, 0);
        }
    }
}

// Each label is sized to hold its text at the letter steps used in the constructor, so a longer
// text needs a larger picture or its end is clipped.
struct Art {
    Picture<10, 57> holes;
    Picture<10, 81> outside;
    Picture<35, 9> back;
    Picture<46, 9> front;
    Icon icons[7];
    // The set bits are the low three, so glBitmap needs GL_UNPACK_LSB_FIRST on; read from the high
    // bit, the three columns would be blank. One byte per row also needs alignment 1.
    uint8_t dot[3] = {0x07, 0x07, 0x07};  // 3 x 3, least significant bit first

    Art()
    {
        // The pixel arrays start uninitialised and letter paints just the glyph pixels, so the
        // white fill has to come first.
        holes.fill(255, 255, 255);
        outside.fill(255, 255, 255);
        back.fill(255, 255, 255);
        front.fill(255, 255, 255);
        letter(holes, "HOLES", 2, 3, 0, 11);
        letter(outside, "OUTSIDE", 2, 4, 0, 11);
        letter(back, "BACK", 4, 1, 7, 0);
        letter(front, "FRONT", 6, 1, 7, 0);
        // Round 6 is outside paintIcon's known range and so yields the crossed ball that icon()
        // falls back to.
        for (int32_t m = 0; m < 7; ++m)
            paintIcon(icons[m], m);
    }
    const Icon& icon(int32_t material) const { return icons[material >= 0 && material <= 5 ? material : 6]; }
};

const Art& art()
{
    // Built on the first call and kept until the program ends. Construction makes no OpenGL calls,
    // so it does not depend on a current context.
    static const Art pictures;
    return pictures;
}

// ---------------------------------------------------------------------------

constexpr double kMirror = ProfileViewState::kMirrorOffset;
constexpr double kFaceX = ProfileViewState::kMarkerX;

// Mirroring is the default: a flag set without kProfileNotMirrored is drawn on the perimeter side.
bool mirrored(uint32_t styleFlags) { return (styleFlags & kProfileNotMirrored) == 0; }

// Example: (-10, 40) becomes (-23, 40). Applying it again gives (-10, 40) back, so a doubly
// mirrored point lands on the wrong side of the box.
Vec2 viewPoint(const Vec2& p, uint32_t styleFlags) { return mirrored(styleFlags) ? Vec2{-p.x - kMirror, p.y} : p; }

// A direction has no position, so x changes sign without the offset.
Vec2 viewDirection(const Vec2& d, uint32_t styleFlags) { return mirrored(styleFlags) ? Vec2{-d.x, d.y} : d; }

void vertex(const Vec2& p, double depth) { glVertex3d(p.x, p.y, depth); }

// Side and mirroring are separate bits: an icon placed in view units adds kProfileNotMirrored yet
// still belongs to its side.
bool outsideSide(uint32_t styleFlags) { return (styleFlags & kProfileOutsideList) != 0; }

// Whether the tool's press has picked this side.
bool pickedHere(ProfileViewState* tool, uint32_t styleFlags)
{
    return tool->pickedSide() ==
           (outsideSide(styleFlags) ? ProfileViewState::kPerimeter : ProfileViewState::kHole);
}

OutlineMesh2* outlineOf(ProfileBase* profile)
{
    // The drawn outline and the highlighted span both come through here, so they are built with
    // the same tolerance and angle. Callers must handle null.
    return profile ? profile->buildOutline(ProfileViewState::kOutlineTolerance, ObjectBase::defaultHardShadingAngle())
                   : nullptr;
}

// A boundary of a piece: fixed on a curve point, movable elsewhere.
void drawBoundary(const CompositeCurve2& curve, double a, const GrowArray<double>* fixedParameters, double s,
                  uint32_t styleFlags)
{
    Vec2 t{0.0, 0.0};
    const Vec2 p = curve.evaluate(a, &t);
    bool fixed = false;
    // The comparison is exact, so a boundary counts as fixed only when it holds the very same
    // double as the curve point's parameter.
    for (int32_t k = 0; fixedParameters && k < fixedParameters->count; ++k)
        fixed = fixed || (*fixedParameters)[k] == a;
    if (fixed) {
        // The curve may turn at a curve point, so the direction just past it is added and the sum
        // reversed and normalised. Directions (1, 0) and (0, 1) give a marker along (-0.71,
        // -0.71).
        Vec2 t2{0.0, 0.0};
        curve.evaluate(a + 0.001, &t2);
        drawBoundaryMarkerGL(p, vec2Normalized(Vec2{-(t.x + t2.x), -(t.y + t2.y)}), s, 0, styleFlags);
    } else {
        drawBoundaryMarkerGL(p, Vec2{-t.x, -t.y}, s, 1, styleFlags);
    }
}

// The view position of an interval's icon: its marker point (9.5 pixels off
// the curve's middle point, against the direction there), less half an icon.
Vec2 intervalIconPosition(const CompositeCurve2& curve, const MtlInterval& interval, double s, uint32_t styleFlags)
{
    Vec2 t{0.0, 0.0};
    // Halfway in parameter, which need not be halfway along the curve's length.
    const Vec2 p = viewPoint(curve.evaluate((interval.start + interval.end) * 0.5, &t), styleFlags);
    const Vec2 d = viewDirection(t, styleFlags);
    const double m = 6.5 * s;
    // The result is in view units, so it must be drawn with kProfileNotMirrored. With s = 0.25, d
    // = (1, 0) and p.x = -10, x is -10 - 2.375 - 1.625 = -14.
    return Vec2{p.x - d.x * 9.5 * s - m, p.y - d.y * 9.5 * s - m};
}

}  // namespace

// ---------------------------------------------------------------------------

int drawProfileViewGL(SceneX*, CameraBase* camera, ProfileViewState* tool, GLRenderOptions& options)
{
    // Saved so that the caller's options come back unchanged in this field after the drawing has
    // run with mode 0.
    const uint8_t shading = options.shadingMode;
    options.shadingMode = 0;
    clearGLFrame(2, options, nullptr);
    ObjectXStyle* style = tool ? tool->objectStyle() : nullptr;
    // View units per pixel: a camera width of 150 over 600 pixels gives 0.25. It stays 0 without a
    // camera or a viewport width, which skips the drawing below.
    const double s = camera && options.viewportWidth > 0.0 ? camera->orthoWidth() / options.viewportWidth : 0.0;
    // Without a bound style or a usable scale the frame is still cleared and the clean-up at the
    // end still runs.
    if (camera && style && s > 0.0 && std::isfinite(s)) {
        setGLProjection(camera, options, 0.0f, 0.0, 0.0, 0.0f);
        glDisable(GL_LIGHTING);
        for (int i = 0; i < 8; ++i)
            glDisable(GLenum(GL_LIGHT0 + i));
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_DEPTH_TEST);
        // With less-or-equal, a later drawing at the same depth replaces an earlier one, which
        // lets the icons at depth 0 cover the outline at depth 0. Drawing order therefore matters.
        glDepthFunc(GL_LEQUAL);
        // Row length and skips left over from another upload would make the pictures read from the
        // wrong bytes.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_LSB_FIRST, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

        const Art& pictures = art();
        glColor3d(1.0, 1.0, 1.0);
        // Each offset is about half the picture's size, which centres it: 29 of 57 rows here, with
        // a gap of 4 pixels between the label and the line at x = 0.
        pictures.holes.draw(Vec2{-14.0 * s, 50.0 - 29.0 * s}, -1.0);
        pictures.outside.draw(Vec2{4.0 * s - kMirror, 50.0 - 40.0 * s}, -1.0);
        pictures.back.draw(Vec2{kFaceX - 17.5 * s, 100.0 - 13.0 * s}, -1.0);
        pictures.front.draw(Vec2{kFaceX - 23.0 * s, 4.0 * s}, -1.0);

        glEnable(GL_LINE_STIPPLE);
        // Four pixels on, four off.
        glLineStipple(1, 0x0F0F);
        glColor3d(0.72, 0.72, 0.72);
        glBegin(GL_LINES);
        // The dashed lines mark x = 0 of the holes profile and the place where the mirrored
        // outside profile has its own x = 0.
        for (double x : {0.0, -kMirror}) {
            glVertex3d(x, -10.0, 0.0);
            glVertex3d(x, 110.0, 0.0);
        }
        glEnd();
        glDisable(GL_LINE_STIPPLE);
        glColor3d(0.0, 0.0, 0.0);
        glBegin(GL_LINES);
        for (double y : {0.0, 100.0}) {
            glVertex3d(-2.0, y, 0.0);
            glVertex3d(-31.0, y, 0.0);
        }
        glEnd();

        ProfileBase* outside = style->perimProfile();
        // Without kProfileNotMirrored the outside profile is mirrored, and kProfileOutsideList
        // makes the markers read the tool's perimeter data.
        const uint32_t outsideFlags = kProfileOutsideList | kProfileFullColor;
        drawProfileOutlineGL(outside, tool, outsideFlags, options);
        drawProfileMarkersGL(outside, tool, s, outsideFlags);
        ProfileBase* holes = style->holeProfile();
        if (style->trackProperties()) {
            // The holes follow the outside: half colour, dashed, no markers.
            drawProfileOutlineGL(holes, tool, kProfileNotMirrored | kProfileDashed, options);
        } else {
            drawProfileOutlineGL(holes, tool, kProfileNotMirrored | kProfileFullColor, options);
            drawProfileMarkersGL(holes, tool, s, kProfileNotMirrored | kProfileFullColor);
        }
        drawSelectedIconGL(outside, tool, s);
        // Put back to the OpenGL default so that later bitmap uploads are not read in reversed bit
        // order.
        glPixelStorei(GL_UNPACK_LSB_FIRST, 0);
    }
    dropFrameTextures(options);
    options.shadingMode = shading;
    return 0;
}

void drawProfileOutlineGL(ProfileBase* profile, ProfileViewState*, uint32_t styleFlags, const GLRenderOptions& options)
{
    OutlineMesh2* outline = outlineOf(profile);
    if (!outline)
        return;
    const double k = (styleFlags & kProfileFullColor) ? 1.0 : 0.5;
    glColor3d(options.objectColor.r * k, options.objectColor.g * k, options.objectColor.b * k);
    if (styleFlags & kProfileDashed) {
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(1, 0x0F0F);
    }
    glBegin(GL_LINES);
    for (const OutlinePolygon& polygon : outline->polygons) {
        // Kinds up to 2 are drawn; kind 2 is left open, the others are closed further down.
        if (polygon.kind > 2)
            continue;
        const GrowArray<int32_t>& index = polygon.pointIndices;
        auto pointAt = [&](int32_t i) {
            const int32_t k = index[i];
            // An index outside the point list falls back to the profile origin instead of reading
            // past the array; on the mirrored side that shows at x = -33.
            return viewPoint(k >= 0 && k < outline->pointCount() ? outline->points[k] : Vec2{0.0, 0.0}, styleFlags);
        };
        // Testing i + 1 against the count makes empty and single-point polygons draw nothing.
        for (int32_t i = 0; i + 1 < index.count; ++i) {
            vertex(pointAt(i), 0.0);
            vertex(pointAt(i + 1), 0.0);
        }
        if (polygon.kind != 2 && index.count > 1) {
            vertex(pointAt(index.count - 1), 0.0);
            vertex(pointAt(0), 0.0);
        }
    }
    glEnd();
    glDisable(GL_LINE_STIPPLE);
}

void drawProfileMarkersGL(ProfileBase* profile, ProfileViewState* tool, double s, uint32_t styleFlags)
{
    InputProfile2* curves = profile ? profile->curveSet() : nullptr;
    if (!curves || !tool)
        return;
    const bool outside = outsideSide(styleFlags);
    const bool picked = pickedHere(tool, styleFlags);

    if (tool->flags & ProfileViewState::kSnapToPoints) {
        // The colour must be set before glRasterPos, which captures it for the bitmaps that
        // follow.
        glColor3d(0.0, 0.3, 1.0);
        for (const CompositeCurve2& curve : curves->outlines)
            for (const Curve2& segment : curve.segments) {
                const int32_t n = segment.points.count;
                for (int32_t i = 0; i < n; ++i) {
                    // A linear segment shows each of its points, any other type just its two ends:
                    // of four points, 0 and 3.
                    if (segment.type != Curve2::Linear && i != 0 && i != n - 1)
                        continue;
                    const Vec2 p = viewPoint(segment.points[i], styleFlags);
                    glRasterPos3d(p.x, p.y, 0.1);
                    // The origin of 1.5 centres the 3 x 3 dot on the point.
                    glBitmap(3, 3, 1.5f, 1.5f, 0.0f, 0.0f, art().dot);
                }
            }
    }

    // The boundary a press is dragging away is drawn at the pointer instead.
    const bool boundaryLeft = (tool->flags & ProfileViewState::kBoundaryLeft) != 0;
    // While an interval's material is being dragged, its icon is left out of its place in the loop
    // and drawn at the pointer at the end.
    const bool intervalPress = (tool->flags & ProfileViewState::kMaterialsPress) != 0 &&
                               tool->pickedMarker() == ProfileViewState::kIntervalMarker;
    if (tool->flags & ProfileViewState::kShowIntervals) {
        for (int32_t piece = 0; piece < curves->outlineCount(); ++piece) {
            const PieceIntervals* entry = tool->pieceIntervals(outside, piece);
            if (!entry)
                continue;
            const CompositeCurve2& curve = curves->outlines[piece];
            const GrowArray<double>* fixedParameters = tool->pointParameters(outside, piece);
            const bool thisPiece = picked && tool->pickedPiece() == piece;
            for (int32_t i = 0; i < entry->intervals.count; ++i) {
                const MtlInterval& interval = entry->intervals[i];
                // The start of interval 0 is the piece's own start, not a boundary between two
                // materials. Intervals 0 to 0.4 and 0.4 to 1 thus give one marker, at 0.4.
                if (i > 0 && !(boundaryLeft && thisPiece && interval.start == tool->boundaryParameter()))
                    drawBoundary(curve, interval.start, fixedParameters, s, styleFlags);
                // On a closed curve the end meets the start, so the marker's direction combines
                // those at both ends. An open piece gets no start marker.
                if (i == 0 && curve.closed()) {
                    Vec2 t{0.0, 0.0}, t1{0.0, 0.0};
                    const Vec2 p = curve.evaluate(interval.start, &t);
                    curve.evaluate(1.0, &t1);
                    drawPieceStartMarkerGL(p, vec2Normalized(Vec2{-(t.x + t1.x), -(t.y + t1.y)}), s, styleFlags);
                }
                // The position is already in view units, so the added flag prevents a second
                // mirroring while the side bit is kept.
                if (!(intervalPress && thisPiece && tool->pickedInterval() == i))
                    drawMaterialIconGL(profile, tool, intervalIconPosition(curve, interval, s, styleFlags),
                                       interval.material, 0, s, styleFlags | kProfileNotMirrored);
            }
        }
    }

    // The face icons belong to the style, not to a side; tying them to the outside call draws them
    // once per frame.
    if (outside && tool->objectStyle()) {
        const double m = 6.5 * s;
        const bool press = (tool->flags & ProfileViewState::kMaterialsPress) != 0;
        const int32_t front = press && tool->pickedMarker() == ProfileViewState::kFrontMarker ? 1 : 0;
        const int32_t back = press && tool->pickedMarker() == ProfileViewState::kBackMarker ? 1 : 0;
        // An icon is 13 pixels high, so -16 leaves 3 pixels below the front line, matching the 3
        // above the back line.
        drawMaterialIconGL(profile, tool, Vec2{kFaceX - m, -16.0 * s}, tool->objectStyle()->frontMaterialIndex(),
                           front, s, kProfileNotMirrored);
        drawMaterialIconGL(profile, tool, Vec2{kFaceX - m, 100.0 + 3.0 * s},
                           tool->objectStyle()->backMaterialIndex(), back, s, kProfileNotMirrored);
    }

    // The press in progress, drawn where the tool has it (view coordinates).
    const Vec2 at = tool->highlightPoint();
    if (boundaryLeft) {
        Vec2 d = tool->highlightDirection();
        // A negative parameter means the boundary is off its piece. The outside call draws it
        // whichever side was picked, so it appears once.
        if (tool->currentParameter() < 0.0) {
            if (outside) {
                // Left of the box's middle the direction's x is reversed, so the marker turns
                // around as the pointer crosses from one half to the other.
                if (at.x < kFaceX)
                    d.x = -d.x;
                drawBoundaryMarkerGL(at, d, s, 2, kProfileNotMirrored);
            }
        } else if (picked) {
            // Point and direction come from the tool in view coordinates, hence no mirroring; the
            // picked test keeps the other side's call from drawing it too.
            drawBoundaryMarkerGL(at, Vec2{-d.x, -d.y}, s, 1, kProfileNotMirrored);
        }
    } else if (intervalPress && picked) {
        const double m = 6.5 * s;
        drawMaterialIconGL(profile, tool, Vec2{at.x - m, at.y - m}, tool->currentMaterial(), 1, s,
                           styleFlags | kProfileNotMirrored);
    }
}

void drawBoundaryMarkerGL(const Vec2& point, const Vec2& direction, double s, int32_t type, uint32_t styleFlags)
{
    const Vec2 p = viewPoint(point, styleFlags);
    const Vec2 d = viewDirection(direction, styleFlags);
    // The direction turned a quarter turn, used for the sideways offsets. The sizes are in pixels
    // as long as the direction has length 1.
    const Vec2 q{-d.y, d.x};
    const Vec2 a{p.x + 10.0 * s * d.x, p.y + 10.0 * s * d.y};
    // For p = (0, 0), d = (0, 1) and s = 1, a is (0, 10), v is (-4.5, 14) and b is (4.5, 14): an
    // arrowhead with its tip on the curve and a notch at a.
    const Vec2 v{p.x + 14.0 * s * d.x + 4.5 * s * q.x, p.y + 14.0 * s * d.y + 4.5 * s * q.y};
    const Vec2 b{p.x + 14.0 * s * d.x - 4.5 * s * q.x, p.y + 14.0 * s * d.y - 4.5 * s * q.y};
    if (type == 2)
        glColor3d(0.953125, 0.6875, 0.6875);
    else
        glColor3d(1.0, 0.2, 0.0);
    if (type == 1 || type == 2) {
        glBegin(GL_TRIANGLES);
        // The shape is concave at a, so it is split along the line from p to a; one convex polygon
        // could not fill it. Type 0 skips this and stays hollow.
        for (const Vec2& c : {p, a, v, p, b, a})
            vertex(c, 0.2);
        glEnd();
    }
    glBegin(GL_LINES);
    const Vec2 loop[] = {p, v, a, b, p};
    for (int i = 0; i < 4; ++i) {
        vertex(loop[i], 0.3);
        vertex(loop[i + 1], 0.3);
    }
    glEnd();
}

void drawPieceStartMarkerGL(const Vec2& point, const Vec2& direction, double s, uint32_t styleFlags)
{
    const Vec2 p = viewPoint(point, styleFlags);
    const Vec2 d = viewDirection(direction, styleFlags);
    const Vec2 q{-d.y, d.x};
    // Both arguments are in pixels: k along the direction, side across it.
    auto along = [&](double k, double side) {
        return Vec2{p.x + k * s * d.x + side * s * q.x, p.y + k * s * d.y + side * s * q.y};
    };
    const Vec2 w = along(10.0, 0.0);
    // A stem of 10 pixels leads to a diamond from 10 to 18, widest at 14. Repeating the first
    // corner closes the loop.
    const Vec2 diamond[] = {w, along(14.0, 4.5), along(18.0, 0.0), along(14.0, -4.5), w};
    glColor3d(1.0, 0.2, 0.0);
    glBegin(GL_LINES);
    vertex(p, 0.3);
    vertex(w, 0.3);
    for (int i = 0; i < 4; ++i) {
        vertex(diamond[i], 0.3);
        vertex(diamond[i + 1], 0.3);
    }
    glEnd();
}

void drawMaterialIconGL(ProfileBase* profile, ProfileViewState* tool, const Vec2& position, int32_t material,
                        int32_t highlight, double, uint32_t styleFlags)
{
    if (highlight >= 1 && tool) {
        glLineWidth(3.0f);
        glColor3d(1.0, 0.2, 0.0);
        const int32_t marker = tool->pickedMarker();
        if (marker == ProfileViewState::kIntervalMarker) {
            // The span is looked up by the tool's picked side and piece, not by styleFlags, which
            // describe the icon's placement. The profile passed in must be the one of that side.
            const bool outside = tool->pickedSide() == ProfileViewState::kPerimeter;
            const PieceIntervals* entry = tool->pieceIntervals(outside, tool->pickedPiece());
            const int32_t i = tool->pickedInterval();
            OutlineMesh2* outline = outlineOf(profile);
            if (entry && outline && i >= 0 && i < entry->intervals.count) {
                // Mode 2 extends the line over the preceding interval: with intervals 0 to 0.3 and
                // 0.3 to 0.7 and i = 1, mode 1 marks 0.3 to 0.7 and mode 2 marks 0 to 0.7.
                const double a = entry->intervals[highlight == 2 && i > 0 ? i - 1 : i].start;
                GrowArray<Vec2> span;
                if (outline->extractSpan(tool->pickedPiece(), a, entry->intervals[i].end, span) == 0) {
                    // The span is in profile coordinates, unlike the icon's position, so it needs
                    // mirroring on the perimeter side.
                    const uint32_t side = outside ? 0u : uint32_t(kProfileNotMirrored);
                    glBegin(GL_LINE_STRIP);
                    for (const Vec2& p : span)
                        vertex(viewPoint(p, side), 5.0);
                    glEnd();
                }
            }
        } else if (marker == ProfileViewState::kFrontMarker || marker == ProfileViewState::kBackMarker) {
            // For a face material the box edge at y = 0 or 100 is marked across its full width.
            const double y = marker == ProfileViewState::kFrontMarker ? 0.0 : 100.0;
            glBegin(GL_LINES);
            glVertex3d(0.0, y, 5.0);
            glVertex3d(-kMirror, y, 5.0);
            glEnd();
        }
        // Line width is global state, so it goes back to 1 before other lines are drawn.
        glLineWidth(1.0f);
    }
    // A highlighted icon gets depth 1 instead of 0. This step does not use the tool, so an icon
    // can be drawn without one.
    art().icon(material).draw(viewPoint(position, styleFlags), highlight >= 1 ? 1.0 : 0.0);
}

void drawSelectedIconGL(ProfileBase*, ProfileViewState* tool, double)
{
    // A material dragged over the view away from any interval marker follows the pointer.
    if (!tool || !(tool->flags & ProfileViewState::kShowIntervals) || !(tool->flags & ProfileViewState::kMaterialsPress) ||
        tool->pickedMarker() == ProfileViewState::kIntervalMarker)
        return;
    // Here the pointer is the icon's lower left corner, unlike a dragged interval icon, which is
    // centred on it.
    const Vec2 at = tool->highlightPoint();
    art().icon(tool->currentMaterial()).draw(at, tool->pickedMarker() != ProfileViewState::kNoMarker ? 1.0 : 0.0);
}
