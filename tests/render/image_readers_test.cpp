// Targa and SGI files made here, byte by byte, and what each must load as.
#include "render/image/image_buffer.h"

#include "render_test_files.h"
#include "tests/support/child_cost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Builds the fixed 18-byte Targa header. Two-byte fields are little-endian, so a width of 300 is
// stored as 0x2C, 0x01. Byte 1, which says whether a colour map is present, stays 0 even when a
// map length is passed, so the case with a map expects the reader to skip it by length and entry
// size.
Bytes targaHeader(int type, int width, int height, int depth, int descriptor = 0, int idLength = 0,
                  int mapLength = 0, int mapEntryBits = 0)
{
    Bytes h(18, 0);
    h[0] = uint8_t(idLength);
    h[2] = uint8_t(type);
    h[5] = uint8_t(mapLength);
    h[6] = uint8_t(mapLength >> 8);
    h[7] = uint8_t(mapEntryBits);
    h[12] = uint8_t(width);
    h[13] = uint8_t(width >> 8);
    h[14] = uint8_t(height);
    h[15] = uint8_t(height >> 8);
    h[16] = uint8_t(depth);
    h[17] = uint8_t(descriptor);
    return h;
}

// The left side is taken by value, so a chain such as header + id + map + pixels grows one result
// and leaves named operands unchanged.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Pixels of a loaded image, row 0 first, as flat bytes.
Bytes pixelsOf(const ImageBuffer& image)
{
    if (!image.pixels)
        return {};
    const uint8_t* p = image.pixels->data;
    // Counts on rows being packed without padding. The size_t cast comes first so that the whole
    // product is worked out in size_t, not int.
    return Bytes(p, p + size_t(image.width) * image.height * image.pixels->bytesPerPixel);
}

// Keeps the reader's return code beside the image, so a test can also look at the state a failed
// read leaves behind.
struct Loaded {
    int result;
    std::unique_ptr<ImageBuffer> image;
};

Loaded loadTarga(const Bytes& file)
{
    std::string path = renderTestPath("case.tga");
    writeBytes(path, file);
    // Calls readTarga directly because the path constructor has no way to return the result code.
    Loaded l{0, std::make_unique<ImageBuffer>(".none")};
    l.result = l.image->readTarga(path.c_str());
    return l;
}

}  // namespace

// Row 0 of a loaded image is the bottom of the picture. A file without descriptor bit 0x20 already
// stores the bottom row first and keeps its order, while one with the bit set is turned over:
// stored 1, 2, 3 becomes 3, 2, 1.
TEST(TargaReader, PixelFormatsAndPackets)
{
    // In a packet byte the top bit marks a run and the low seven bits hold the count less one:
    // 0x81 is a run of 2, 0x01 is two raw pixels, and 0xFF is a run of 128 that must be clipped to
    // the 2 pixels left. For 5-5-5, bytes 0x30, 0x40 make 0x4030, so red 16, green 1, blue 16; 16
    // * 255 / 31 rounds down to 131 and 1 * 255 / 31 to 8. The top bit never becomes transparency.
    struct Case {
        const char* what;
        Bytes file;
        int layout, width, height;
        Bytes pixels;
    } cases[] = {
        {"24-bit stored b, g, r", targaHeader(2, 1, 1, 24) + Bytes{10, 20, 30}, RGB8, 1, 1, {30, 20, 10}},
        {"24-bit run", targaHeader(10, 2, 1, 24) + Bytes{0x81, 10, 20, 30}, RGB8, 2, 1, {30, 20, 10, 30, 20, 10}},
        {"8-bit grey", targaHeader(3, 2, 1, 8) + Bytes{7, 200}, RGB8, 2, 1, {7, 7, 7, 200, 200, 200}},
        {"8-bit grey packets", targaHeader(11, 3, 1, 8) + Bytes{0x01, 1, 2, 0x80, 9}, RGB8, 3, 1,
         {1, 1, 1, 2, 2, 2, 9, 9, 9}},
        {"5-5-5 white, top bit, mid grey", targaHeader(2, 3, 1, 16) + Bytes{0xFF, 0x7F, 0x00, 0x80, 0x30, 0x40},
         RGBA8, 3, 1, {255, 255, 255, 255, 0, 0, 0, 255, 131, 8, 131, 255}},
        {"32-bit all-zero alpha is opaque", targaHeader(2, 2, 1, 32) + Bytes{1, 2, 3, 0, 4, 5, 6, 0}, RGBA8, 2, 1,
         {3, 2, 1, 255, 6, 5, 4, 255}},
        {"32-bit alpha kept, clear pixels black", targaHeader(2, 2, 1, 32) + Bytes{1, 2, 3, 0, 4, 5, 6, 9}, RGBA8,
         2, 1, {0, 0, 0, 0, 6, 5, 4, 9}},
        {"32-bit run-length zero alpha", targaHeader(10, 2, 1, 32) + Bytes{0x81, 1, 2, 3, 0}, RGBA8, 2, 1,
         {3, 2, 1, 255, 3, 2, 1, 255}},
        // Rows: bottom (1, 1, 2), top (2, 3, 3) from a run and a raw packet that both cross a row end.
        {"packets crossing row ends", targaHeader(11, 3, 2, 8) + Bytes{0x81, 1, 0x02, 2, 2, 3, 0x80, 3}, RGB8, 3, 2,
         {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3}},
        {"run beyond the image end is dropped", targaHeader(10, 2, 1, 24) + Bytes{0xFF, 5, 6, 7}, RGB8, 2, 1,
         {7, 6, 5, 7, 6, 5}},
        {"image id and colour map skipped", targaHeader(2, 1, 1, 24, 0, 2, 2, 24) + Bytes{0, 0} + Bytes(6, 0) +
         Bytes{10, 20, 30}, RGB8, 1, 1, {30, 20, 10}},
        {"stored top row first", targaHeader(3, 1, 3, 8, 0x20) + Bytes{1, 2, 3}, RGB8, 1, 3,
         {3, 3, 3, 2, 2, 2, 1, 1, 1}},
        {"stored bottom row first", targaHeader(3, 1, 3, 8) + Bytes{1, 2, 3}, RGB8, 1, 3,
         {1, 1, 1, 2, 2, 2, 3, 3, 3}},
        {"run-length stored top row first", targaHeader(11, 1, 2, 8, 0x20) + Bytes{0x01, 1, 2}, RGB8, 1, 2,
         {2, 2, 2, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Loaded l = loadTarga(c.file);
        // An ASSERT leaves the whole test, so the first file that fails to load also stops the
        // cases after it.
        ASSERT_EQ(l.result, 0);
        EXPECT_EQ(l.image->layout, c.layout);
        EXPECT_EQ(l.image->width, c.width);
        EXPECT_EQ(l.image->height, c.height);
        EXPECT_EQ(pixelsOf(*l.image), c.pixels);
    }
}

TEST(TargaReader, BadFilesFailCleanly)
{
    // A valid file of 18 + 2 * 2 * 3 = 30 bytes, from which the two shortened cases are cut.
    Bytes good = targaHeader(2, 2, 2, 24) + Bytes(12, 1);
    // Each file breaks one promise of its header or packets. In "packet cut off" the byte 0x02
    // announces three raw pixels, 9 bytes, and one follows. In "packets run out" a single run
    // fills 2 of 200 pixels. The colour map case claims 60000 entries of 4 bytes. The huge claim
    // needs about 17 GB, a size that does not fit in 32 bits.
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"colour-mapped type", targaHeader(1, 2, 2, 8) + Bytes(4, 0)},
        {"depth 15", targaHeader(2, 2, 2, 15) + Bytes(8, 0)},
        {"short header", Bytes(good.begin(), good.begin() + 10)},
        {"data one byte short", Bytes(good.begin(), good.end() - 1)},
        {"packet cut off", targaHeader(10, 4, 1, 24) + Bytes{0x00, 1, 2, 3, 0x02, 1}},
        {"packets run out", targaHeader(10, 200, 1, 24) + Bytes{0x81, 1, 2, 3}},
        {"empty picture", targaHeader(2, 0, 5, 24)},
        {"colour map beyond the file", targaHeader(2, 1, 1, 24, 0, 0, 60000, 32) + Bytes{1, 2, 3}},
        // A header that claims 65535 x 65535 pixels over a few bytes is refused
        // before anything is allocated.
        {"huge claim", targaHeader(2, 65535, 65535, 32) + Bytes(40, 7)},
        {"huge run-length claim", targaHeader(10, 65535, 65535, 32) + Bytes(40, 0xFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto start = std::chrono::steady_clock::now();
        Loaded l = loadTarga(c.file);
        EXPECT_EQ(l.result, -1);
        // A failed read must leave an empty image, with neither pixels nor the size the header
        // claimed.
        EXPECT_EQ(l.image->layout, NoPixels);
        EXPECT_EQ(l.image->pixels, nullptr);
        EXPECT_EQ(l.image->width, 0);
        EXPECT_EQ(l.image->height, 0);
        // The limit is generous for files this small; it is there to catch a reader that does work
        // in proportion to the claimed size.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
    ImageBuffer image(".none");
    EXPECT_EQ(image.readTarga(renderTestPath("missing.tga").c_str()), -1);
}

TEST(TargaReader, LoadsThroughThePathConstructor)
{
    // The upper-case long extension has to lead the constructor to the Targa reader just as a
    // short lower-case one would.
    std::string path = renderTestPath("through.TARGA");
    writeBytes(path, targaHeader(2, 1, 1, 24) + Bytes{10, 20, 30});
    ImageBuffer image(path.c_str());
    EXPECT_EQ(image.layout, RGB8);
    EXPECT_STREQ(image.name, path.c_str());
}

namespace {

// Builds a 512-byte SGI header with big-endian fields, the reverse of the Targa one, followed by
// whole colour planes one after another. The default arguments give a loadable file when channels
// is 3 or 4; each other argument lets a test spoil one field. Sample values wrap at 256.
Bytes sgiFile(int width, int height, int channels, int storage = 0, int bytesPerChannel = 1, int magic = 474,
              int colourMap = 0)
{
    Bytes f(512, 0);
    f[0] = uint8_t(magic >> 8);
    f[1] = uint8_t(magic);
    f[2] = uint8_t(storage);
    f[3] = uint8_t(bytesPerChannel);
    f[5] = 3;
    f[6] = uint8_t(width >> 8);
    f[7] = uint8_t(width);
    f[8] = uint8_t(height >> 8);
    f[9] = uint8_t(height);
    f[11] = uint8_t(channels);
    f[107] = uint8_t(colourMap);
    // Plane p, row y, column x holds p * 100 + y * 10 + x.
    for (int p = 0; p < channels; ++p)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                f.push_back(uint8_t(p * 100 + y * 10 + x));
    return f;
}

int loadSgi(const Bytes& file, std::unique_ptr<ImageBuffer>* out = nullptr)
{
    std::string path = renderTestPath("case.sgi");
    writeBytes(path, file);
    auto image = std::make_unique<ImageBuffer>(path.c_str());
    // The constructor reports no result, so failure is read from the layout and mapped to the same
    // 0 and -1 that the readers return.
    int result = image->layout == NoPixels ? -1 : 0;
    if (result == 0) {
        EXPECT_STREQ(image->name, path.c_str());
    } else {
        EXPECT_EQ(image->width, 0);
        EXPECT_EQ(image->height, 0);
    }
    // The image is handed over after a failure too, so callers must check the result before
    // touching its pixels.
    if (out)
        *out = std::move(image);
    return result;
}

}  // namespace

TEST(SgiReader, VerbatimPlanesBecomeChannels)
{
    std::unique_ptr<ImageBuffer> image;
    ASSERT_EQ(loadSgi(sgiFile(3, 2, 3), &image), 0);
    EXPECT_EQ(image->layout, RGB8);
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    uint8_t p[3];
    // Column 2 of row 1 is 12 in plane 0, 112 in plane 1 and 212 in plane 2, which shows that
    // planes are interleaved into channels and that rows keep their stored order.
    image->pixels->fetchRGB8(2, 1, p);
    EXPECT_EQ(Bytes(p, p + 3), (Bytes{12, 112, 212}));

    ASSERT_EQ(loadSgi(sgiFile(2, 2, 4) + Bytes{1, 2, 3}, &image), 0);  // trailing bytes ignored
    EXPECT_EQ(image->layout, RGBA8);
    uint8_t q[4];
    image->pixels->fetchClamped(1, 0, q);
    // The fourth plane holds 3 * 100 + 1 = 301 at this pixel, which wraps to 45.
    EXPECT_EQ(Bytes(q, q + 4), (Bytes{1, 101, 201, 45}));
}

TEST(SgiReader, BadFilesFail)
{
    Bytes exact = sgiFile(3, 2, 3);
    // The last row is patched by its index, 8, so new cases must go after it or the index must
    // change. It starts as a 1 x 1 file because sgiFile writes out every sample it declares and
    // could not build the huge one.
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"one byte short", Bytes(exact.begin(), exact.end() - 1)},
        {"short header", Bytes(exact.begin(), exact.begin() + 300)},
        {"one channel", sgiFile(3, 2, 1)},
        {"two channels", sgiFile(3, 2, 2)},
        {"two bytes per channel", sgiFile(3, 2, 3, 0, 2)},
        {"run-length encoded", sgiFile(3, 2, 3, 1)},
        {"bad magic", sgiFile(3, 2, 3, 0, 1, 475)},
        {"colour map", sgiFile(3, 2, 3, 0, 1, 474, 1)},
        {"huge claim", sgiFile(1, 1, 3) + Bytes(64, 0)},
    };
    // 65535 x 65535 pixels over a few bytes: refused before anything is allocated.
    cases[8].file[6] = cases[8].file[7] = cases[8].file[8] = cases[8].file[9] = 0xFF;
    for (const Case& c : cases)
        EXPECT_EQ(loadSgi(c.file), -1) << c.what;

    // A file that cannot be opened leaves the image as it was.
    ImageBuffer image(2, 2, RGB8);
    EXPECT_EQ(image.readSGI(renderTestPath("missing.sgi").c_str()), -1);
    EXPECT_EQ(image.layout, RGB8);
    EXPECT_NE(image.pixels, nullptr);
}

// A tiny file declaring 16384 x 16384 pixels (a gigabyte as RGBA) costs what
// its bytes can fill, not what it declares.
TEST(ImageReaders, ATinyFileDeclaringAHugePictureCostsLittle)
{
    Bytes sgi = sgiFile(1, 1, 4) + Bytes(64, 0);
    // The size is patched in afterwards, high byte first: 0x40, 0x00 is 16384.
    sgi[6] = sgi[8] = 0x40;
    sgi[7] = sgi[9] = 0x00;
    // The run-length file cannot come near its claim: a run packet takes 5 bytes, so 600 bytes
    // hold 120 packets of at most 128 pixels, 15360 out of 268 million.
    struct Case {
        const char* what;
        const char* name;
        Bytes file;
    } cases[] = {
        {"run-length Targa", "huge.tga", targaHeader(10, 16384, 16384, 32) + Bytes(600, 0xFF)},
        {"uncompressed Targa", "huge.tga", targaHeader(2, 16384, 16384, 32) + Bytes(600, 7)},
        {"SGI", "huge.sgi", sgi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = renderTestPath(c.name);
        writeBytes(path, c.file);
        // The load runs in a child so that its time and peak memory are measured apart from the
        // other tests. The lambda is true when the file was refused, so success here means no
        // picture.
        ChildCost cost = runInChild([&] { return ImageBuffer(path.c_str()).layout == NoPixels; });
        EXPECT_TRUE(cost.succeeded);
        EXPECT_LT(cost.seconds, 1.0);
        EXPECT_LT(cost.peakMegabytes, 300.0);
    }
}
