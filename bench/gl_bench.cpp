// The effect's draft frame: GLViewContext::renderOffscreen at 1920 x 1080
// with the effect's options (sorted passes, alpha from depth, textures kept
// between frames) of a lit, sine-waved plane of n x n quads (n = 100 and 300)
// with a 1024 x 1024 colour map. The peer in this binary draws the same
// vertices, texture and light with plain OSMesa calls: one GL_POLYGON per
// cell in one pass, glFinish and the depth read-back. draftFrameRatio
// reports ours against it as ratio_to_plain.
//
// llvmpipe's thread count is its own default; run once more with
// LP_NUM_THREADS=1 for one thread. glibc's heap trimming makes llvmpipe's
// frame times swing up to four times from run to run: the trim and mmap
// thresholds are set once at start (and the binary says so).

#include <GL/osmesa.h>
#include <malloc.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "document/application.h"
#include "document/scene_manager.h"
#include "geometry/mesh_display_arrays.h"
#include "geometry/poly_mesh.h"
#include "objects/object_p.h"
#include "platform/gl/gl_api.h"
#include "render/gl/gl_render_options.h"
#include "render/gl/gl_view_context.h"
#include "render/image/image_buffer.h"
#include "render/media/media_library.h"
#include "render/media/summed_area_texture.h"
#include "scene/camera.h"
#include "scene/image_map.h"
#include "scene/light.h"
#include "scene/material.h"
#include "scene/scene_x.h"
#include "ui/bitmap.h"
#include "ui/rect.h"

namespace {

// Times one draft frame of the renderer against the same picture drawn directly through OSMesa.
// Two scene structs share a frame() method, so the timing code treats them alike. draftScene() and
// plainScene() build a scene on first use and keep it for later benchmarks. The plain scene copies
// its polygons, matrices and frustum out of the draft scene, so a draft scene has to have drawn
// once before its plain partner is made. The ratio benchmark then times both and counts covered
// pixels on each side, and main destroys the scenes after the benchmarks have run.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kMapSide = 1024;

// The initialiser of this constant runs before main, and so before a scene allocates its buffers.
const bool heapSettled = [] {
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 512 * 1024 * 1024);
    std::printf("gl_bench: glibc trim and mmap thresholds set to 512 MB for steady llvmpipe timings\n");
    return true;
}();

// The colour map: RGB bands and a checker, row 0 at the bottom.
void mapPixels(std::vector<uint8_t>& rgb)
{
    rgb.resize(size_t(kMapSide) * kMapSide * 3);
    for (int y = 0; y < kMapSide; ++y)
        for (int x = 0; x < kMapSide; ++x) {
            uint8_t* p = &rgb[(size_t(y) * kMapSide + x) * 3];
            // The squares are 64 pixels wide: (0, 0) sums to 0, which is even and gives blue 220,
            // while (64, 0) sums to 1 and gives 40.
            bool check = ((x / 64) + (y / 64)) % 2 == 0;
            // Dividing by 4 spreads 0 to 1023 over 0 to 255. A map side above 1024 would wrap in
            // the cast, since 1024 / 4 = 256 becomes 0.
            p[0] = uint8_t(x / 4);
            p[1] = uint8_t(y / 4);
            p[2] = check ? 220 : 40;
        }
}

// One document with the sheet, its camera, light and material, rendered by
// the document's view context.
struct DraftScene {
    explicit DraftScene(int n)
    {
        document.initialize(true);
        setTheApplication(&document);
        scene = new SceneX("bench");
        document.sceneManager->currentScene = scene;
        auto* camera = new CameraX(scene, "dflt_cam");
        camera->setDistance(360.0);
        camera->setTumbleUpDown(-25.0);
        camera->setFieldOfView(45.0);
        camera->setClip(10.0, 2000.0);
        auto* light = new LightX(scene, "key");
        light->setType(LightX::DIRECTIONAL);
        light->localTransform().setRotate(Vec3(-30.0, 20.0, 0.0));

        std::vector<uint8_t> rgb;
        mapPixels(rgb);
        ImageBuffer image(kMapSide, kMapSide, RGB8);
        for (int y = 0; y < kMapSide; ++y)
            image.pixels->writeRow(y, &rgb[size_t(y) * kMapSide * 3]);
        // This string ties the pieces together: the registered picture, the ImageMap and the
        // material's colour map all use it, so change it everywhere or nowhere.
        MediaLibrary::registerHostMap(new SummedAreaTexture(&image, "|ExtMapBench", false, false), 1);
        auto* map = new ImageMap(scene, "|ExtMapBench");
        map->setImageFile("|ExtMapBench");
        material = new MaterialX(scene, "sheetMaterial");
        material->setDiffuse(ColorRGBA(1, 1, 1, 1));
        material->setColorMap("|ExtMapBench");
        material->channelFlags |= kChannelColorMap;

        sheet = new ObjectP(scene, "sheet");
        sheet->setPrimitiveType(ObjectP::kPlane);
        sheet->setPrimVal1(320.0);
        sheet->setPrimVal2(180.0);
        // For n = 100 this is 2 / 90.5, about 0.0221. Dividing 2 by it again gives 90.5, half a
        // step clear of the whole numbers, so rounding cannot tip it to a neighbour. An n of 9 or
        // less would make the value negative.
        sheet->setFlatPreview(2.0 / (n - 10 + 0.5));
        sheet->setSlotMaterial(0, "sheetMaterial", 1);
        // The mesh is marked for rebuilding and fetched before the loop below bends it, because
        // the wave is written into the generated vertices.
        sheet->markDirty(ObjectP::kRebuildPrimitive);
        PolyMesh* mesh = sheet->mesh(0);
        for (int32_t i = 0; i < mesh->vertexCount(); ++i) {
            Vec3 v = mesh->vertex(i);
            // The height stays within 12 units either side of the plane, and x and y are
            // untouched, so the grid keeps its layout.
            mesh->setVertex(i, Vec3(v.x, v.y, 12.0 * std::sin(v.x * 0.05) * std::cos(v.y * 0.04)));
        }
        // The normals have to be redone after the vertices move; the lighting would otherwise
        // still follow the flat sheet.
        mesh->smoothNormals(180.0, 1);
        sheet->meshChanged();

        GLViewContext& view = *document.sceneManager->viewContext;
        GLRenderOptions& o = *view.options;
        // The zero alpha matters to draftFrameRatio, which takes pixels of alpha 255 as covered by
        // the sheet.
        o.backgroundColor = ColorRGBA(0, 0, 0, 0);
        o.useAlpha = 1;
        o.sortedTransparency = 1;
        // Keeping the textures means the constructor's own frame pays for the upload and the timed
        // frames do not.
        o.dropTexturesAfterFrame = 0;
        o.displayFlags = 0;
        o.textureFlags = GLRenderOptions::kColorMaps;
        view.setRenderSize(kWidth, kHeight);
        frame();  // uploads the map and builds the display arrays
        polygons = mesh->polygonCount();
    }
    // Both calls change state shared by the whole process, and they run before the document member
    // is destroyed. Draw no draft frame once either scene has gone.
    ~DraftScene()
    {
        setTheApplication(nullptr);
        MediaLibrary::clearHostMaps();
    }

    void frame()
    {
        GLViewContext& view = *document.sceneManager->viewContext;
        view.renderOffscreen(qvRect(0, 0, kWidth, kHeight), 32, view.options->displayFlags, false, false);
    }

    // Declared first, so it is destroyed last. The raw pointers below are never deleted by this
    // struct.
    EffectApplication document{"Torvalen"};
    SceneX* scene = nullptr;
    MaterialX* material = nullptr;
    ObjectP* sheet = nullptr;
    int32_t polygons = 0;
};

// The same frame with plain OSMesa calls into its own buffer.
struct PlainScene {
    explicit PlainScene(DraftScene& draft) : colour(size_t(kWidth) * kHeight * 4), depth(size_t(kWidth) * kHeight)
    {
        context = OSMesaCreateContextExt(OSMESA_BGRA, 24, 0, 0, nullptr);
        // OpenGL calls act on the current context, so this must come before the texture is
        // created.
        makeCurrent();
        MeshDisplayArrays* arrays = draft.sheet->displayCache(nullptr, nullptr);
        // The arrays are copied, so later draft frames cannot change what this scene draws.
        vertices.assign(arrays->vertices.begin(), arrays->vertices.end());
        corners.assign(arrays->cornerIndices.begin(), arrays->cornerIndices.end());
        for (const DisplayPolygon& p : arrays->polygons)
            counts.push_back(p.cornerCount);
        CameraX* camera = static_cast<CameraX*>(draft.scene->camera(0));
        // The camera belongs to the draft scene, which goes on using it, so this aspect holds for
        // the one projection call and is then set to 1.0. The call also writes the frustum edges
        // that frame() passes to glFrustum.
        camera->setAspect(1000.0);
        projection = camera->projectionMatrixScaled(1.0, double(kWidth) / kHeight, 0.5 / kWidth, 0.5 / kHeight,
                                                    &left, &right, &top, &bottom);
        camera->setAspect(1.0);
        nearClip = camera->nearClip();
        farClip = camera->farClip();
        view = camera->worldMatrix().inverse();
        world = draft.sheet->worldMatrix();
        lightWorld = static_cast<LightX*>(draft.scene->light(0))->worldMatrix();

        std::vector<uint8_t> rgb;
        mapPixels(rgb);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Rows are tightly packed. At 1024 x 3 = 3072 bytes they also fit the default alignment of
        // 4, but a different map side might not.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGB, kMapSide, kMapSide, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    }
    // The context goes while the colour buffer it draws into still exists, since members are
    // destroyed after this body.
    ~PlainScene() { OSMesaDestroyContext(context); }

    void makeCurrent() { OSMesaMakeCurrent(context, colour.data(), GL_UNSIGNED_BYTE, kWidth, kHeight); }

    void frame()
    {
        // Another scene may have made its own context current since the last frame.
        makeCurrent();
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(left, right, bottom, top, nearClip, farClip);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixd(view.m);
        glEnable(GL_NORMALIZE);
        glPushMatrix();
        // OpenGL transforms a light position by the modelview matrix in force when it is set. The
        // light's matrix is therefore applied just for these calls and popped before the sheet's.
        // The position's w of 0 makes the light directional.
        glMultMatrixd(lightWorld.m);
        const GLfloat position[4] = {0, 0, 1, 0}, white[4] = {1, 1, 1, 1}, none[4] = {0, 0, 0, 0};
        glLightfv(GL_LIGHT0, GL_POSITION, position);
        glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
        glLightfv(GL_LIGHT0, GL_SPECULAR, white);
        glLightfv(GL_LIGHT0, GL_AMBIENT, none);
        glEnable(GL_LIGHT0);
        glPopMatrix();
        // The highlight is added after texturing, so the colour map does not tint it.
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
        glEnable(GL_LIGHTING);
        glShadeModel(GL_SMOOTH);
        const GLfloat black[4] = {0, 0, 0, 1}, specular[4] = {0.2f, 0.2f, 0.2f, 0.2f};
        // Black here cancels OpenGL's default global ambient light of 0.2.
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, black);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, white);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 80.0f);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        // No pop is needed, because the next frame loads the view matrix afresh.
        glMultMatrixd(world.m);
        // Start of the current polygon in the corner list: with four corners each, polygons begin
        // at 0, 4, 8. The counts must add up to no more than the list's length.
        size_t at = 0;
        for (int32_t count : counts) {
            glBegin(GL_POLYGON);
            for (int32_t k = 0; k < count; ++k) {
                const DisplayVertex& v = vertices[size_t(corners[at + size_t(k)])];
                glTexCoord2f(v.u, v.v);
                glNormal3f(v.nx, v.ny, v.nz);
                glVertex3f(v.x, v.y, v.z);
            }
            glEnd();
            at += size_t(count);
        }
        // Waits for the drawing to end, so that the timing covers the work and not just its
        // submission.
        glFinish();
        glReadPixels(0, 0, kWidth, kHeight, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, depth.data());
    }

    OSMesaContext context;
    std::vector<uint8_t> colour;
    std::vector<uint32_t> depth;
    std::vector<DisplayVertex> vertices;
    std::vector<int32_t> corners;
    std::vector<int32_t> counts;
    Matrix4 projection, view, world, lightWorld;
    double left = 0, right = 0, top = 0, bottom = 0, nearClip = 1, farClip = 1000;
    GLuint texture = 0;
};

// The scenes live until main lets them go: the media library and the
// document must not be torn down by static destructors in whatever order.
std::unique_ptr<DraftScene> draftScenes[2];
std::unique_ptr<PlainScene> plainScenes[2];

// There are two slots, and the first n to reach a slot fixes its mesh: after 100, a call with 200
// would get the 100 scene. A new size needs its own slot.
DraftScene& draftScene(int n)
{
    std::unique_ptr<DraftScene>& s = draftScenes[n >= 300 ? 1 : 0];
    if (!s)
        s = std::make_unique<DraftScene>(n);
    // Both sizes can be alive at once, and building one leaves it as the application, so the
    // choice is renewed on every call.
    setTheApplication(&s->document);
    return *s;
}

// Builds the draft scene first if it is missing. When the plain scene exists the application is
// left alone, which plain frames do not use.
PlainScene& plainScene(int n)
{
    std::unique_ptr<PlainScene>& s = plainScenes[n >= 300 ? 1 : 0];
    if (!s)
        s = std::make_unique<PlainScene>(draftScene(n));
    return *s;
}

// Keeps the least time, as interruptions only lengthen a frame. With zero runs it returns the
// starting 1e30.
template <class Scene>
double bestSeconds(Scene& scene, int runs)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        scene.frame();
        best = std::fmin(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

void draftFrame(benchmark::State& state)
{
    // Fetched outside the loop, so building the scene is not timed.
    DraftScene& scene = draftScene(int(state.range(0)));
    for (auto _ : state)
        scene.frame();
    state.counters["quads"] = scene.polygons;
}

void plainFrame(benchmark::State& state)
{
    PlainScene& scene = plainScene(int(state.range(0)));
    for (auto _ : state)
        scene.frame();
}

// Best of several frames each, taken in turns.
void draftFrameRatio(benchmark::State& state)
{
    int n = int(state.range(0));
    DraftScene& draft = draftScene(n);
    PlainScene& plain = plainScene(n);
    double ours = 1e30, peer = 1e30;
    for (auto _ : state)
        for (int round = 0; round < 3; ++round) {
            // Three rounds of two give six frames a side, and alternating them lets a slow spell
            // on the machine fall on both.
            ours = std::fmin(ours, bestSeconds(draft, 2));
            peer = std::fmin(peer, bestSeconds(plain, 2));
        }
    // How much of each frame the sheet covers: the two draw the same.
    qvBitmap* bitmap = draft.document.sceneManager->viewContext->effectBitmap;
    // Alpha is the fourth byte of each pixel, and only a full 255 counts. Rows are stepped by
    // rowBytes(), which need not equal the width times 4.
    double drawn = 0, plainDrawn = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            drawn += bitmap->bits[size_t(y) * size_t(bitmap->rowBytes()) + size_t(x) * 4 + 3] == 255;
    // A cleared depth of 1.0 reads back as 0xFFFFFFFF, so anything smaller was drawn.
    for (uint32_t d : plain.depth)
        plainDrawn += d < 0xFFFFFFFFu;
    state.counters["covered_percent"] = 100.0 * drawn / (double(kWidth) * kHeight);
    state.counters["plain_covered_percent"] = 100.0 * plainDrawn / (double(kWidth) * kHeight);
    state.counters["ours_ms"] = ours * 1000.0;
    state.counters["plain_ms"] = peer * 1000.0;
    // Above 1 the draft frame is the slower: 30 ms against 20 ms gives 1.5.
    state.counters["ratio_to_plain"] = ours / peer;
}

}  // namespace

BENCHMARK(draftFrame)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(plainFrame)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);
// One iteration is enough, since the body already repeats its frames and keeps the best.
BENCHMARK(draftFrameRatio)->Arg(100)->Arg(300)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto& scene : plainScenes)
        scene.reset();
    for (auto& scene : draftScenes)
        scene.reset();
    return 0;
}
