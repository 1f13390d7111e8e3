// The host's own files: pictures, compositions and projects, read and written.

#include "host/composition.h"
#include "host/image_files.h"
#include "host/project_file.h"

#include "tests/support/child_cost.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Tests the host's readers and writers from the outside: input comes from checked-in data files,
// from PNG bytes built here or from text literals, and results are compared as pixels, fields or
// exact text. The helpers below assemble PNG files without going through the host's own encoder,
// so its picture reader is tested independently of its writer. Reader calls fill an object and
// return a bool, with the reason in a problem string or a HostFileError, and later checks in a
// test rest on the ASSERT that the read succeeded. Several tests write to fixed names in
// TEST_OUTPUT_DIR, overwriting what an earlier run left there.
const std::string kData = std::string(TEST_DATA_DIR) + "/host/";

// Exact match, with alpha first as in PF_Pixel. The int parameters let callers pass loop
// coordinates, and a coordinate above 255 can never match an 8-bit channel.
bool samePixel(const PF_Pixel& p, int a, int r, int g, int b)
{
    return p.alpha == a && p.red == r && p.green == g && p.blue == b;
}

// PNG stores its integers with the most significant byte first, whatever the machine's order. 8192
// is 0x2000 and becomes the bytes 00 00 20 00.
std::string bigEndian32(uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// Wraps data as one PNG chunk. The length field counts the data alone, while the checksum covers
// the type and the data, so an empty IEND has length 0 but still a checksum over its four letters.
std::string pngChunk(const char* type, const std::string& data)
{
    std::string body = type + data;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    return bigEndian32(uint32_t(data.size())) + body + bigEndian32(uint32_t(crc));
}

// 8-bit RGB of width x height, red the column and green the row of each pixel.
std::string pngOf(uint32_t width, uint32_t height, bool interlaced)
{
    // libpng gets the address of this string as its io pointer, and the callback appends to it, so
    // the string must stay in place until png_write_end has returned.
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), n);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> pixels(size_t(width) * height * 3, 0);
    // libpng takes a table of row pointers. They point into the single pixels buffer, which
    // therefore must not be resized before the image is written. Neither dimension may be zero,
    // since the code takes the address of a first element in each row.
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; ++y) {
        rows[y] = &pixels[size_t(y) * width * 3];
        for (uint32_t x = 0; x < width; ++x) {
            // The cast wraps at 256, so a test can compare a channel directly with its coordinate
            // only while both sides stay at 256 or less. Blue keeps the zero from the buffer's
            // initial fill.
            rows[y][x * 3] = png_byte(x);
            rows[y][x * 3 + 1] = png_byte(y);
        }
    }
    png_set_interlace_handling(png);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the caller opens it again. Binary mode keeps newline bytes inside a PNG
    // from being translated.
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

// Takes one stored file per source format and checks a few known pixels after conversion. The same
// p is reused throughout, so each successful read also has to replace the previous picture.
TEST(HostPictures, EveryKindBecomesEightBitArgb)
{
    HostPicture p;
    std::string problem;
    ASSERT_TRUE(readPictureFile(kData + "rgb16.png", &p, &problem)) << problem;
    ASSERT_EQ(p.width, 3);
    ASSERT_EQ(p.height, 2);
    EXPECT_TRUE(samePixel(p.pixels[0], 255, 255, 0, 0));
    EXPECT_TRUE(samePixel(p.pixels[2], 255, 0, 0, 255));
    // With a width of 3, index 3 is the first pixel of the second row, which is what tells
    // top-down order from bottom-up.
    EXPECT_TRUE(samePixel(p.pixels[3], 255, 128, 128, 128));  // rows top-down

    ASSERT_TRUE(readPictureFile(kData + "palette.png", &p, &problem)) << problem;
    // The palette entry is half transparent, yet red stays 255: colours are returned straight, not
    // multiplied by alpha. Multiplied, red would be about 128.
    EXPECT_TRUE(samePixel(p.pixels[0], 128, 255, 0, 0));
    EXPECT_TRUE(samePixel(p.pixels[1], 255, 0, 0, 255));
    EXPECT_TRUE(samePixel(p.pixels[2], 255, 0, 0, 255));

    ASSERT_TRUE(readPictureFile(kData + "grey_alpha.png", &p, &problem)) << problem;
    // Grey is copied to the three colour channels and stays 10 under an alpha of 20, again without
    // multiplication.
    EXPECT_TRUE(samePixel(p.pixels[0], 20, 10, 10, 10));
    EXPECT_TRUE(samePixel(p.pixels[1], 255, 200, 200, 200));

    ASSERT_TRUE(readPictureFile(kData + "solid.jpg", &p, &problem)) << problem;
    EXPECT_EQ(p.width, 8);
    EXPECT_EQ(p.pixels.back().alpha, 255);
    // JPEG is lossy, so colours get a tolerance of 2. It carries no alpha, and the reader has to
    // supply 255.
    EXPECT_NEAR(p.pixels.back().red, 200, 2);
    EXPECT_NEAR(p.pixels.back().green, 100, 2);

    // A file that exists but holds no picture and a file that does not exist both end in a plain
    // false.
    EXPECT_FALSE(readPictureFile(kData + "not_a_picture.png", &p, &problem));
    EXPECT_FALSE(readPictureFile(kData + "no_such_file.png", &p, &problem));
}

// Interlaced files fill every pixel from their seven passes, narrow ones too.
TEST(HostPictures, InterlacedFilesReadWhole)
{
    const std::string path = std::string(TEST_OUTPUT_DIR) + "/host_interlaced.png";
    // Width 1 leaves passes 2, 4 and 6 without columns, because they start at columns 4, 2 and 1;
    // width 2 still leaves passes 2 and 4 empty. Width 13 puts pixels in all seven and ends in a
    // partial block of 8. The non-interlaced runs show whether a failure comes from interlacing.
    for (uint32_t width : {1u, 2u, 13u})
        for (bool interlaced : {true, false}) {
            SCOPED_TRACE(testing::Message() << width << (interlaced ? " interlaced" : ""));
            writeFile(path, pngOf(width, 11, interlaced));
            HostPicture p;
            std::string problem;
            ASSERT_TRUE(readPictureFile(path, &p, &problem)) << problem;
            ASSERT_EQ(p.width, int32_t(width));
            ASSERT_EQ(p.height, 11);
            // Wrong pixels are counted and checked once, so a broken reader gives one failure per
            // case instead of one per pixel.
            int wrong = 0;
            for (int32_t y = 0; y < p.height; ++y)
                for (int32_t x = 0; x < p.width; ++x)
                    wrong += !samePixel(p.pixels[size_t(y) * width + x], 255, x, y, 0);
            EXPECT_EQ(wrong, 0);
        }
}

// Written frames read back through libpng to the frame's own pixels: a single
// pixel, padded rows, a picture with partial alpha, and noise that takes
// several output buffers and bands of rows. The same frame gives the same bytes.
TEST(HostPictures, WrittenFramesReadBackToTheirPixels)
{
    struct Case {
        int32_t width, height;
        bool noise;
    };
    const std::string path = std::string(TEST_OUTPUT_DIR) + "/host_written_frame.png";
    for (const Case& c : {Case{1, 1, false}, Case{7, 3, true}, Case{300, 200, false}, Case{1000, 400, true}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << (c.noise ? " noise" : ""));
        // The 12 spare bytes are three pixels of padding. At width 7 a row takes 28 + 12 = 40
        // bytes, a stride of 10 pixels. The padding must stay a multiple of 4, because the
        // comparison below indexes by rowbytes / 4.
        const int32_t rowbytes = c.width * 4 + 12;
        // The 0xEE fill stays in the padding, so an encoder that ignored rowbytes would bring it
        // into the picture and fail the comparison.
        std::vector<uint8_t> storage(size_t(rowbytes) * size_t(c.height), 0xEE);
        // A fixed seed, set anew for each case, keeps the noise the same on every run. The
        // unsigned multiplication below is meant to wrap.
        uint32_t seed = 12345;
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x) {
                // The row is found in bytes and the column in pixels, so the cast has to come
                // between the two additions. Without noise, alpha climbs with x: at width 300,
                // column 150 gets 150 * 255 / 300 = 127. Column 0 has alpha 0 but still carries
                // green and blue equal to y, so the round trip must keep colour under full
                // transparency.
                auto* p = reinterpret_cast<PF_Pixel*>(storage.data() + size_t(y) * size_t(rowbytes)) + x;
                seed = seed * 1664525u + 1013904223u;
                *p = c.noise ? PF_Pixel{uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8), uint8_t(seed)}
                             : PF_Pixel{uint8_t(x * 255 / c.width), uint8_t(x), uint8_t(y), uint8_t(x + y)};
            }
        // The frame only points at storage, which has to outlive each use of it.
        const PF_LayerDef frame{reinterpret_cast<PF_Pixel*>(storage.data()), rowbytes, c.width, c.height};
        std::vector<uint8_t> bytes, again;
        std::string problem;
        ASSERT_TRUE(encodeFramePng(frame, &bytes, &problem)) << problem;
        ASSERT_TRUE(encodeFramePng(frame, &again, &problem)) << problem;
        // Equal bytes from two calls on one frame mean the output depends on nothing but the
        // frame, so encoded files can be compared directly.
        EXPECT_EQ(bytes, again);
        ASSERT_TRUE(writeFramePng(path, frame, &problem)) << problem;
        HostPicture read;
        ASSERT_TRUE(readPictureFile(path, &read, &problem)) << problem;
        ASSERT_EQ(read.width, c.width);
        ASSERT_EQ(read.height, c.height);
        int wrong = 0;
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x) {
                // The source is stepped by its padded stride and the picture read back by its
                // plain width. Mixing the two would shift each row after the first.
                const PF_Pixel& want = frame.data[size_t(y) * size_t(rowbytes / 4) + size_t(x)];
                const PF_Pixel& got = read.pixels[size_t(y) * size_t(c.width) + size_t(x)];
                wrong += !samePixel(got, want.alpha, want.red, want.green, want.blue);
            }
        EXPECT_EQ(wrong, 0);
    }
}

// A file of a few dozen bytes declaring 8192 x 8192 pixels (256 MB) holds two
// rows of them: it is refused having cost what it held, not what it declared.
TEST(HostPictures, ATinyPngDeclaringAHugePictureCostsLittle)
{
    const uint32_t side = 8192;
    // Two rows of zeros, each a filter byte plus 8192 pixels of 4 bytes: 2 * 32769 = 65538 bytes.
    // They compress to very little, which keeps the file tiny.
    std::string rows(2 * (1 + side * 4), '\0');
    // packedSize goes in as the room available and comes back as the bytes used, so the string is
    // allocated at the upper bound and trimmed after compress2.
    uLongf packedSize = compressBound(uLong(rows.size()));
    std::string packed(packedSize, '\0');
    ASSERT_EQ(Z_OK, compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedSize,
                              reinterpret_cast<const Bytef*>(rows.data()), uLong(rows.size()), 9));
    packed.resize(packedSize);
    // The explicit lengths matter: without the 5, the header string would end at its first NUL.
    // The checksums are correct, so the lack of rows is what makes the file unreadable.
    const std::string file = std::string("\x89PNG\r\n\x1a\n", 8) +
                             pngChunk("IHDR", bigEndian32(side) + bigEndian32(side) + std::string("\x08\x06\0\0\0", 5)) +
                             pngChunk("IDAT", packed) + pngChunk("IEND", "");
    // Guards the premise of the test: if the file grew, a low cost would no longer say anything
    // about the declared size.
    ASSERT_LT(file.size(), 200u);
    const std::string path = std::string(TEST_OUTPUT_DIR) + "/host_tiny_huge.png";
    writeFile(path, file);
    std::string problem;
    // The refusal and its message are both judged inside the lambda, so one bool carries the
    // verdict out in cost.succeeded. Finding the text at position 0 means the message must begin
    // with it.
    ChildCost cost = runInChild([&] {
        HostPicture p;
        return !readPictureFile(path, &p, &problem) && problem.find("not a readable PNG file") == 0;
    });
    EXPECT_TRUE(cost.succeeded);
    EXPECT_LT(cost.seconds, 1.0);
    EXPECT_LT(cost.peakMegabytes, 300.0);
    // Subtracting the memory held at the start leaves what the read itself added. The limit of 32
    // is far below the 256 MB a full pixel buffer would take.
    EXPECT_LT(cost.peakMegabytes - cost.startMegabytes, 32.0);
}

TEST(HostComposition, ReadsItsFileAndLoadsItsLayers)
{
    Composition comp;
    HostFileError error;
    ASSERT_TRUE(openComposition(kData + "comp.txt", &comp, &error)) << error.text();
    EXPECT_EQ(comp.width, 64);
    EXPECT_EQ(comp.height, 48);
    EXPECT_EQ(comp.timeScale(), 2997u);
    EXPECT_EQ(comp.timeStep(), 100);
    // The time step is 100 per frame, so 7500 is 75 whole frames. Rounding is to the frame and not
    // to the time unit, which would have given about 7492.5.
    EXPECT_EQ(comp.totalTime(), 7500);  // 74.925 frames, rounded
    EXPECT_EQ(comp.pixelAspect.num, 9);
    EXPECT_EQ(comp.pixelAspect.den, 10u);
    ASSERT_EQ(comp.layers.size(), 3u);
    EXPECT_EQ(comp.layerById(3)->picture.width, 3);
    EXPECT_EQ(comp.layerById(4)->picture.width, 8);
    const CompLayer* ramp = comp.effectLayer();
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(ramp->id, 9);
    EXPECT_TRUE(samePixel(ramp->picture.pixels.back(), 255, 255, 255, 128));

    Composition bad;
    // A picture that fails to load makes the whole open fail, and the error still carries a line
    // number, 3.
    EXPECT_FALSE(openComposition(kData + "bad_image_comp.txt", &bad, &error));
    EXPECT_EQ(error.code, kFileBadImage);
    EXPECT_EQ(error.line, 3);
}

TEST(HostComposition, DamagedFilesNameTheirLine)
{
    struct Case {
        const char* text;
        int code;
        int line;
    };
    const Case cases[] = {
        {"", kFileNotThisKind, 0},
        {"fxhost project 1\n", kFileNotThisKind, 1},
        {"fxhost composition 1\nsize 0 10\n", kFileBadValue, 2},
        {"fxhost composition 1\nsize 10\n", kFileWrongCount, 2},
        {"fxhost composition 1\n\n\nrate fast\n", kFileBadValue, 4},
        {"fxhost composition 1\nduration -1\n", kFileBadValue, 2},
        {"fxhost composition 1\npixelAspect 0/3\n", kFileBadValue, 2},
        {"fxhost composition 1\nlayer 1 pattern plaid 4 4\n", kFileBadValue, 2},
        {"fxhost composition 1\nlayer 1 pattern ramp 16384 16384\n", kFileBadValue, 2},
        {"fxhost composition 1\nlayer 1 image \"a.png\nx\n", kFileBadValue, 2},
        {"fxhost composition 1\nlayer 1 pattern ramp 4 4\nlayer 1 pattern ramp 4 4\n", kFileDuplicate, 3},
        {"fxhost composition 1\nlayer 0 pattern ramp 4 4\n", kFileBadValue, 2},
        {"fxhost composition 1\neffectLayer 5\nlayer 4 pattern ramp 4 4\n", kFileBadValue, 2},
        {"fxhost composition 1\ncamera 1\n", kFileUnknownKeyword, 2},
        {"fxhost composition 1\nsize 30001 10\n", kFileBadValue, 2},
        {"fxhost composition 1\nlayer 1 light sun\n", kFileBadValue, 2},
        {"fxhost composition 1\nlayer 1 camera\neffectLayer 1\n", kFileBadValue, 3},
        {"fxhost composition 1\nvalue 2 zoom 5\n", kFileBadValue, 2},  // no layer 2 yet
        {"fxhost composition 1\nlayer 2 camera\nvalue 2 zoom nan\n", kFileBadValue, 3},
        {"fxhost composition 1\nlayer 2 camera\nvalue 2 zoom inf\n", kFileBadValue, 3},
        {"fxhost composition 1\nlayer 2 camera\n\nvalue 2 position 1 1e999 1\n", kFileBadValue, 4},
        {"fxhost composition 1\nlayer 2 camera\nvalue 2 focus 5\n", kFileUnknownKeyword, 3},
        {"fxhost composition 1\nlayer 2 camera\nvalue 2 intensity 5\n", kFileBadValue, 3},
        {"fxhost composition 1\nlayer 2 light spot\nvalue 2 scale 1 1 1\n", kFileBadValue, 3},
        {"fxhost composition 1\nlayer 2 light spot\nvalue 2 color 1 1\n", kFileWrongCount, 3},
        {"fxhost composition 1\nlayer 2 camera\nkey 2 zoom 0 5\nkey 2 zoom 0 6\n", kFileDuplicate, 4},
        {"fxhost composition 1\nlayer 2 camera\nmatrix 2 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0\n", kFileWrongCount, 3},
        {"fxhost composition 1\nlayer 2 camera\nactive 2 10 5\n", kFileBadValue, 3},
        {"fxhost composition 1\nlayer 2 camera\noff 2 3\n", kFileWrongCount, 3},
        {"fxhost composition 1\neffectOffset -inf\n", kFileBadValue, 2},
        {"fxhost composition 1\nfail AEGP_Frobnicate 7\n", kFileUnknownKeyword, 2},
        {"fxhost composition 1\nfail AEGP_GetLightType 0\n", kFileBadValue, 2},
        {"fxhost composition 1\nfail AEGP_GetLightType 7 3\n", kFileBadValue, 2},
        {"fxhost composition 1\nlayer 3 light point\nfail AEGP_GetLightType 7 3 zoom\n", kFileBadValue, 3},
        {"fxhost composition 1\nlayer 3 light point\nfail AEGP_GetLayerStreamValue 7 3 glow\n", kFileUnknownKeyword,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh composition and error for each case, so no layer or code can carry over from the
        // one before.
        Composition comp;
        HostFileError error;
        // The text is passed directly and "c.txt" is just a label, which the error must hand back.
        EXPECT_FALSE(comp.read(c.text, "c.txt", &error));
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.line, c.line);
        EXPECT_EQ(error.file, "c.txt");
    }
}

// Row vector p times m.
void transformPoint(const A_Matrix4& m, const double p[3], double out[3])
{
    // The point's fourth coordinate is taken as 1, so row 3 of the matrix is added whole as the
    // translation. The fourth column is not used.
    for (int j = 0; j < 3; ++j)
        out[j] = p[0] * m.mat[0][j] + p[1] * m.mat[1][j] + p[2] * m.mat[2][j] + m.mat[3][j];
}

TEST(HostComposition, CamerasLightsAndLayerTransforms)
{
    // Lines naming a layer follow the line that creates it, as the reader requires. Layers 6 and 7
    // leave values unset so that defaults can be checked, and the two fail lines differ in scope:
    // one names a layer and a stream, the other names neither.
    const std::string text = "fxhost composition 1\n"
                             "size 720 486\n"
                             "rate 25\n"
                             "layer 1 pattern ramp 100 50\n"
                             "value 1 anchor 10 20 0\n"
                             "value 1 scale 200 100 100\n"
                             "value 1 rotation 0 0 90\n"
                             "key 1 position 0 300 200 0\n"
                             "key 1 position 10 400 200 50\n"
                             "layer 2 pattern checker 8 8\n"
                             "matrix 2 1 0 0 0  0 1 0 0  0 0 1 0  5 6 7 1\n"
                             "layer 5 camera\n"
                             "active 5 10 20\n"
                             "layer 6 camera\n"
                             "layer 7 light spot\n"
                             "value 7 color 1 0.5 0.25\n"
                             "off 7\n"
                             "fail AEGP_GetLayerStreamValue 9 7 castsShadows\n"
                             "fail AEGP_GetLightType 11\n";
    Composition comp;
    HostFileError error;
    ASSERT_TRUE(comp.read(text, "c.txt", &error)) << error.text();
    ASSERT_TRUE(comp.loadPictures(&error));

    // T(-anchor) S Rz T(position): the anchor lands on the position, the
    // layer's x axis turns onto +y (down) at twice its length.
    const CompLayer& layer = *comp.layerById(1);
    const double anchor[3] = {10, 20, 0}, beside[3] = {11, 20, 0};
    double a[3], b[3];
    transformPoint(layer.worldMatrixAt(5), anchor, a);
    // One unit beside the anchor: (11, 20, 0) less the anchor is (1, 0, 0), scaled by 200 percent
    // (2, 0, 0), turned by 90 degrees (0, 2, 0), then moved to the position at frame 5, giving
    // (350, 202, 25).
    transformPoint(layer.worldMatrixAt(5), beside, b);
    EXPECT_NEAR(a[0], 350, 1e-9);  // halfway between the keys
    EXPECT_NEAR(a[1], 200, 1e-9);
    EXPECT_NEAR(a[2], 25, 1e-9);
    EXPECT_NEAR(b[0] - a[0], 0, 1e-9);
    EXPECT_NEAR(b[1] - a[1], 2, 1e-9);
    transformPoint(layer.worldMatrixAt(99), anchor, a);  // after the last key
    EXPECT_NEAR(a[0], 400, 1e-9);
    // A matrix line is read row by row, so its last four numbers, 5 6 7 1, are row 3, and index 1
    // there is the y translation.
    EXPECT_EQ(comp.layerById(2)->worldMatrixAt(0).mat[3][1], 6);

    // The default camera sits Z in front of the composition's centre.
    const CompLayer& camera = *comp.layerById(6);
    const double origin[3] = {0, 0, 0};
    transformPoint(camera.worldMatrixAt(0), origin, a);
    // This is 1000 for a width of 720, so the camera should stand at (360, 243, -1000). The same
    // value is expected from its zoom stream below.
    const double zoom = 720 * 50.0 / 36;
    EXPECT_NEAR(a[0], 360, 1e-9);
    EXPECT_NEAR(a[1], 243, 1e-9);
    EXPECT_NEAR(a[2], -zoom, 1e-9);
    // Room for three components, the size of a colour. A stream with a single value, such as zoom,
    // is read from v[0].
    double v[3];
    camera.streamAt(kStreamZoom, 0, v);
    EXPECT_DOUBLE_EQ(v[0], zoom);
    EXPECT_EQ(comp.firstCamera(), comp.layerById(5));  // the first, active or not

    // Active range [10, 20); a switched-off layer is never active.
    const CompLayer& ranged = *comp.layerById(5);
    EXPECT_FALSE(ranged.activeAt(9.99));
    EXPECT_TRUE(ranged.activeAt(10));
    EXPECT_FALSE(ranged.activeAt(20));
    // Layer 6 has no active line and so has no limits, not even at frame 0.
    EXPECT_TRUE(camera.activeAt(-5));
    const CompLayer& light = *comp.layerById(7);
    EXPECT_FALSE(light.activeAt(0));
    EXPECT_EQ(light.lightType, AEGP_LightType_SPOT);
    light.streamAt(kStreamColor, 0, v);
    EXPECT_EQ(v[1], 0.5);
    // The text never sets the cone feather, so this is the default.
    light.streamAt(kStreamConeFeather, 0, v);
    EXPECT_EQ(v[0], 50);

    // Failures by call, layer and stream.
    EXPECT_EQ(comp.failureOf("AEGP_GetLayerStreamValue", &light, AEGP_LayerStream_CASTS_SHADOWS), 9);
    EXPECT_EQ(comp.failureOf("AEGP_GetLayerStreamValue", &light, AEGP_LayerStream_INTENSITY), 0);
    EXPECT_EQ(comp.failureOf("AEGP_GetLayerStreamValue", &camera, AEGP_LayerStream_CASTS_SHADOWS), 0);
    // The rule without a layer applies whatever layer is asked about, here even a camera. A call
    // with no rule gives 0.
    EXPECT_EQ(comp.failureOf("AEGP_GetLightType", &camera), 11);
    EXPECT_EQ(comp.failureOf("AEGP_GetLayerID", &camera), 0);
}

TEST(HostProject, WritesWhatItReadByteForByte)
{
    // The flat bytes hold line ends, quotes and NULs of their own.
    static const char kFlat[] = "FLAT\x10\x00\x00\x00 line\n\"q\"\n";
    // sizeof counts the literal's own terminator, so one is taken off, and the embedded NULs
    // survive because the length is given. The NUL added at the end checks that the block is not
    // cut at its last byte. The total is 19 bytes.
    const std::string flat = std::string(kFlat, sizeof kFlat - 1) + std::string(1, '\0');
    // The text is already in the form the writer produces, with names quoted, inner quotes
    // escaped, ids ascending and keys in frame order. Input in another style would read correctly
    // but not come back byte for byte.
    const std::string text = "fxhost project 1\n"
                             "effect \"KS_TN_Devel\"\n"
                             "comp \"my \\\"comp\\\".txt\"\n"
                             "value 3 12.5\n"
                             "key 43 -2.5 0.1\n"
                             "key 43 30 1e+300\n"
                             "value 102 255 0 7\n"
                             "layer 23 comp 2\n"
                             "layer 24 file \"back.png\"\n"
                             "flat " + std::to_string(flat.size()) + "\n" + flat + "\n";
    Project project;
    HostFileError error;
    ASSERT_TRUE(project.read(text, "/projects/p.txt", &error)) << error.text();
    EXPECT_EQ(project.matchName, "KS_TN_Devel");
    EXPECT_EQ(project.comp, "my \"comp\".txt");
    // Relative names are resolved against the folder of the path given to read, while the stored
    // name stays as written, so saving does not turn it into an absolute one.
    EXPECT_EQ(project.resolve(project.comp), "/projects/my \"comp\".txt");
    ASSERT_EQ(project.values.at(43).keys.size(), 2u);
    // Exact equality on 0.1 is intended: numbers must pass through text without losing a bit.
    EXPECT_EQ(project.values.at(43).keys[0].values[0], 0.1);
    EXPECT_EQ(project.values.at(102).values.size(), 3u);
    EXPECT_EQ(project.layers.at(24).file, "back.png");
    EXPECT_EQ(project.flat, flat);
    EXPECT_EQ(project.write(), text);

    // Keys come out in frame order whatever order they were read in.
    Project keys;
    ASSERT_TRUE(keys.read("fxhost project 1\neffect e\nkey 5 10 1\nkey 5 2 3\n", "k.txt", &error));
    // Frame 2 moves ahead of frame 10, and the bare name e comes back in quotes, so the writer
    // normalises what the reader accepts.
    EXPECT_EQ(keys.write(), "fxhost project 1\neffect \"e\"\nkey 5 2 3\nkey 5 10 1\n");
}

TEST(HostProject, DamagedFilesNameTheirLine)
{
    struct Case {
        const char* text;
        int code;
        int line;
    };
    const Case cases[] = {
        {"", kFileNotThisKind, 0},
        {"fxhost composition 1\n", kFileNotThisKind, 1},
        {"fxhost project 1\n", kFileWrongCount, 0},
        {"fxhost project 1\neffect a\neffect b\n", kFileDuplicate, 3},
        {"fxhost project 1\neffect a\nvalue 3\n", kFileWrongCount, 3},
        {"fxhost project 1\neffect a\nvalue 3 1 2 3 4\n", kFileWrongCount, 3},
        {"fxhost project 1\neffect a\nvalue x 1\n", kFileBadValue, 3},
        {"fxhost project 1\neffect a\nvalue 3 nan\n", kFileBadValue, 3},
        {"fxhost project 1\neffect a\nvalue 3 1\nkey 3 0 1\n", kFileDuplicate, 4},
        {"fxhost project 1\neffect a\nkey 3 0 1\nvalue 3 1\n", kFileDuplicate, 4},
        {"fxhost project 1\neffect a\nkey 3 0 1\nkey 3 0 2\n", kFileDuplicate, 4},
        {"fxhost project 1\neffect a\nkey 3 0 1\nkey 3 1 2 2 2\n", kFileWrongCount, 4},
        {"fxhost project 1\neffect a\nlayer 8 comp 0\n", kFileBadValue, 3},
        {"fxhost project 1\neffect a\nlayer 8 disk x\n", kFileBadValue, 3},
        {"fxhost project 1\neffect a\nflat 10\nshort\n", kFileTruncated, 3},
        {"fxhost project 1\neffect a\nflat 5\nFLAT!", kFileTruncated, 3},
        {"fxhost project 1\neffect a\nflat 2\nab\nflat 2\ncd\n", kFileDuplicate, 5},
        {"fxhost project 1\neffect a\nflat 3\na\nb\nbogus\n", kFileUnknownKeyword, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Project project;
        HostFileError error;
        EXPECT_FALSE(project.read(c.text, "p.txt", &error));
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.line, c.line);
    }
}

TEST(HostProject, SavingReplacesTheFileWhole)
{
    const std::string path = std::string(TEST_OUTPUT_DIR) + "/host_project_save.txt";
    Project project;
    project.matchName = "KS_TN_Devel";
    // Indexing creates the entry. No comp, layers or flat data are set, so this also checks that a
    // project without them can be read back.
    project.values[3].values = {40};
    std::string problem;
    ASSERT_TRUE(saveProject(path, project, &problem)) << problem;
    Project back;
    HostFileError error;
    ASSERT_TRUE(openProject(path, &back, &error)) << error.text();
    // Comparing the written text covers what the format stores without naming each field.
    EXPECT_EQ(back.write(), project.write());
    // Saving into a folder that does not exist returns false; the missing folders are not created.
    EXPECT_FALSE(saveProject(std::string(TEST_OUTPUT_DIR) + "/no/such/folder/p.txt", project, &problem));
}
