#include "ui/bitmap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/binary_file.h"
#include "foundation/scene_flags.h"
#include "foundation/scene_stream.h"
#include "platform/win/dialog_api.h"
#include "platform/win/win_api.h"
#include "platform/win/win_script.h"
#include "resources/dialog_resources.h"
#include "ui/dc.h"
#include "ui/window.h"

namespace {

std::string outputPath(const std::string& name)
{
    return std::string(TEST_OUTPUT_DIR) + "/bitmap_" + name;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the bitmap's thumbnail through a file stream (one open object, so
// every line is indented by one blank); the answer in *result.
std::string writeThumbnailText(qvBitmap& bitmap, bool asBytes, bool jpeg, int* result, const std::string& name)
{
    std::string path = outputPath(name);
    {
        BinaryFile file(path.c_str());
        EXPECT_EQ(file.openWrite(), 0);
        FileStream stream(nullptr);
        stream.setOutput(&file);
        *result = bitmap.writeThumbnail(&stream, asBytes, jpeg);
        file.close();
    }
    return readFile(path);
}

// A file stream over bytes, positioned at the start.
struct Source {
    std::string path;
    std::unique_ptr<BinaryFile> file;
    FileStream stream{nullptr};
    Source(const std::string& name, const std::string& bytes) : path(outputPath(name))
    {
        std::ofstream(path, std::ios::binary) << bytes;
        file.reset(new BinaryFile(path.c_str()));
        EXPECT_EQ(file->openRead(), 0);
        stream.setInput(file.get());
    }
    std::string token()
    {
        char buffer[256];
        return stream.readToken(buffer, sizeof buffer) == 0 ? std::string(buffer) : std::string("<end>");
    }
};

// Reads a thumbnail the way the keyword handlers do: the size line makes the
// bitmap, the form's keyword picks the reader.
std::unique_ptr<qvBitmap> readThumbnail(Source& source, bool fourBytes, int* result)
{
    *result = -2;
    if (source.token() != "ThumbnailSize")
        return nullptr;
    int32_t w = 0, h = 0;
    if (source.stream.readInt(&w) != 0 || source.stream.readInt(&h) != 0)
        return nullptr;
    std::unique_ptr<qvBitmap> bitmap(new qvBitmap(w, h, 24));
    std::string form = source.token();
    int32_t savedFlag = sceneVersionFlag;
    sceneVersionFlag = fourBytes ? 1 : 0;
    *result = readThumbnailForm(bitmap.get(), &source.stream, form.c_str());
    sceneVersionFlag = savedFlag;
    return bitmap;
}

void setPixel(qvBitmap& b, int x, int y, uint8_t blue, uint8_t green, uint8_t red)
{
    uint8_t* p = b.pixelAddress(x, y);
    ASSERT_NE(p, nullptr);
    p[0] = blue;
    p[1] = green;
    p[2] = red;
}

// The two-pixel bitmap of the format's worked example.
std::unique_ptr<qvBitmap> twoPixels()
{
    std::unique_ptr<qvBitmap> b(new qvBitmap(2, 1, 24));
    setPixel(*b, 0, 0, 1, 2, 3);
    setPixel(*b, 1, 0, 0x0a, 0x0b, 0x0c);
    return b;
}

std::string rowBytesOf(qvBitmap& b, int y)
{
    return std::string(reinterpret_cast<const char*>(b.pixelAddress(0, y)), size_t(b.width()) * 3);
}

// A smooth picture (JPEG keeps it closely) with a distinct top and bottom.
std::unique_ptr<qvBitmap> gradient(int w, int h)
{
    std::unique_ptr<qvBitmap> b(new qvBitmap(w, h, 24));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            setPixel(*b, x, y, uint8_t(40 + 4 * x), uint8_t(60 + 3 * y), uint8_t(200 - 2 * x - y));
    return b;
}

}  // namespace

TEST(BitmapThumbnail, RawFormsWriteTheExactLines)
{
    auto b = twoPixels();
    int result = -2;
    EXPECT_EQ(writeThumbnailText(*b, false, false, &result, "raw_text"),
              " ThumbnailSize 2 1\n\n Thumbnail\n\n 0102030a0b0c\n");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(writeThumbnailText(*b, true, false, &result, "raw_bytes"),
              std::string(" ThumbnailSize 2 1\n\n BinaryThumbnail\n\x01\x02\x03\x0a\x0b\x0c", 43));
    EXPECT_EQ(result, 0);

    // A 32-bit bitmap writes the same three bytes per pixel.
    qvBitmap wide(2, 1, 32);
    setPixel(wide, 0, 0, 1, 2, 3);
    setPixel(wide, 1, 0, 0x0a, 0x0b, 0x0c);
    wide.pixelAddress(0, 0)[3] = 0x77;
    EXPECT_EQ(writeThumbnailText(wide, false, false, &result, "raw_text32"),
              " ThumbnailSize 2 1\n\n Thumbnail\n\n 0102030a0b0c\n");
}

TEST(BitmapThumbnail, AllFourFormsRoundTrip)
{
    struct Case {
        const char* name;
        bool asBytes, jpeg;
        const char* keyword;
    };
    const Case cases[] = {
        {"text", false, false, "Thumbnail"},
        {"bytes", true, false, "BinaryThumbnail"},
        {"jpeg_text", false, true, "JPEGThumbnail"},
        {"jpeg_bytes", true, true, "JPEGBinaryThumbnail"},
    };
    auto original = gradient(23, 17);  // rows padded to 4 bytes in memory
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int result = -2;
        std::string text = writeThumbnailText(*original, c.asBytes, c.jpeg, &result, std::string("trip_") + c.name);
        ASSERT_EQ(result, 0);
        EXPECT_NE(text.find(std::string(" ") + c.keyword + "\n"), std::string::npos);
        // Something after the thumbnail must still read as the next token.
        Source source(std::string("trip_in_") + c.name, text + " NextCommand 1\n");
        auto copy = readThumbnail(source, false, &result);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(result, 0);
        ASSERT_EQ(copy->width(), 23);
        ASSERT_EQ(copy->height(), 17);
        int worst = 0;
        for (int y = 0; y < 17; ++y) {
            if (!c.jpeg) {
                EXPECT_EQ(rowBytesOf(*copy, y), rowBytesOf(*original, y)) << "row " << y;
                continue;
            }
            for (int i = 0; i < 23 * 3; ++i)
                worst = std::max(worst, std::abs(int(copy->pixelAddress(0, y)[i]) - int(original->pixelAddress(0, y)[i])));
        }
        EXPECT_LE(worst, 4);
        EXPECT_EQ(source.token(), "NextCommand");
    }
}

TEST(BitmapThumbnail, ExampleTextReadsBackWithTheLastRed)
{
    Source source("example_in", " ThumbnailSize 2 1\n\n Thumbnail\n\n 0102030a0b0c\n");
    int result = -2;
    auto b = readThumbnail(source, false, &result);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(rowBytesOf(*b, 0), std::string("\x01\x02\x03\x0a\x0b\x0c", 6));
}

TEST(BitmapThumbnail, FirstVersionRowsCarryFourBytesPerPixel)
{
    const std::string forms[] = {
        " ThumbnailSize 2 1\n\n Thumbnail\n\n 00ff804011223344\n",
        std::string(" ThumbnailSize 2 1\n\n BinaryThumbnail\n\x00\xff\x80\x40\x11\x22\x33\x44", 45),
    };
    for (const std::string& text : forms) {
        Source source("version1", text);
        int result = -2;
        auto b = readThumbnail(source, true, &result);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(result, 0);
        // (ignored, red, green, blue) becomes blue, green, red.
        EXPECT_EQ(rowBytesOf(*b, 0), std::string("\x40\x80\xff\x44\x33\x22", 6));
    }
}

TEST(BitmapThumbnail, BadInputIsRefused)
{
    struct Case {
        const char* name;
        std::string text;
        bool fourBytes;
    };
    const std::string wide = std::string(700 * 6, 'a');
    const Case cases[] = {
        {"row wider than the row buffer", " ThumbnailSize 700 1\n Thumbnail\n " + wide + "\n", false},
        {"four-byte row wider than the row buffer",
         std::string(" ThumbnailSize 1025 1\n BinaryThumbnail\n") + std::string(1025 * 4, 'x'), true},
        {"unknown form", " ThumbnailSize 2 1\n PNGThumbnail\n 0102030a0b0c\n", false},
        {"short hex row", " ThumbnailSize 2 1\n Thumbnail\n 0102030a0b\n", false},
        {"long hex row", " ThumbnailSize 2 1\n Thumbnail\n 0102030a0b0c0d\n", false},
        {"not hexadecimal", " ThumbnailSize 2 1\n Thumbnail\n 0102030a0b0g\n", false},
        {"missing row", " ThumbnailSize 2 2\n Thumbnail\n 0102030a0b0c\n", false},
        {"bytes end early", std::string(" ThumbnailSize 2 1\n BinaryThumbnail\n\x01\x02\x03", 40), false},
        {"JPEG byte count beyond its block", " ThumbnailSize 2 1\n JPEGBinaryThumbnail\n 2000000000\nxx", false},
        {"negative JPEG count", " ThumbnailSize 2 1\n JPEGBinaryThumbnail\n -5\nxx", false},
        {"odd JPEG digit count", " ThumbnailSize 2 1\n JPEGThumbnail\n 5\n ffd8f\n", false},
        {"JPEG text beyond the line buffer", " ThumbnailSize 2 1\n JPEGThumbnail\n 60000\n ffd8\n", false},
        {"JPEG text not hexadecimal", " ThumbnailSize 2 1\n JPEGThumbnail\n 4\n ffzz\n", false},
        {"JPEG bytes that do not decode", " ThumbnailSize 2 1\n JPEGBinaryThumbnail\n 8\nnotajpeg", false},
        {"JPEG bytes end early", " ThumbnailSize 2 1\n JPEGBinaryThumbnail\n 80\nabc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Source source("bad", c.text);
        int result = -2;
        auto b = readThumbnail(source, c.fourBytes, &result);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(result, -1);
    }
}

TEST(BitmapThumbnail, TruncatedJpegIsAFailure)
{
    auto original = gradient(16, 16);
    std::vector<uint8_t> block(8192);
    int32_t n = 0;
    ASSERT_EQ(original->compressJpeg(block.data(), int32_t(block.size()), &n, 100), 0);
    ASSERT_GT(n, 100);
    qvBitmap whole(16, 16, 24), cut(16, 16, 24);
    EXPECT_EQ(whole.decompressJpeg(block.data(), n), 0);
    EXPECT_EQ(cut.decompressJpeg(block.data(), n / 2), -1);
}

TEST(BitmapThumbnail, JpegNeverWritesPastItsBlock)
{
    // A small picture at quality 100 comes out larger than its raw pixels.
    qvBitmap noise(8, 8, 24);
    uint32_t seed = 12345;
    for (int y = 0; y < 8; ++y)
        for (int i = 0; i < 24; ++i) {
            seed = seed * 1103515245u + 12345u;
            noise.pixelAddress(0, y)[i] = uint8_t(seed >> 16);
        }
    const int32_t raw = 8 * 8 * 3;
    std::vector<uint8_t> block(raw + 64, 0xA5);
    int32_t n = -7;
    EXPECT_EQ(noise.compressJpeg(block.data(), raw, &n, 100), -1);
    EXPECT_EQ(n, -7);
    for (int i = raw; i < raw + 64; ++i)
        ASSERT_EQ(block[size_t(i)], 0xA5) << "byte " << i;

    // The writer gives the JPEG room enough, so the thumbnail still round-trips.
    int result = -2;
    std::string text = writeThumbnailText(noise, true, true, &result, "noise");
    ASSERT_EQ(result, 0);
    Source source("noise_in", text);
    auto copy = readThumbnail(source, false, &result);
    EXPECT_EQ(result, 0);

    // A JPEG whose hexadecimal line would overflow the line buffer is written
    // in the raw text form instead, and reads back exactly.
    qvBitmap big(170, 100, 24);
    for (int y = 0; y < 100; ++y)
        for (int i = 0; i < 170 * 3; ++i) {
            seed = seed * 1103515245u + 12345u;
            big.pixelAddress(0, y)[i] = uint8_t(seed >> 16);
        }
    text = writeThumbnailText(big, false, true, &result, "big_noise");
    ASSERT_EQ(result, 0);
    EXPECT_EQ(text.find("JPEG"), std::string::npos);
    EXPECT_NE(text.find(" Thumbnail\n"), std::string::npos);
    Source bigSource("big_noise_in", text);
    auto bigCopy = readThumbnail(bigSource, false, &result);
    ASSERT_EQ(result, 0);
    for (int y = 0; y < 100; y += 33)
        EXPECT_EQ(rowBytesOf(*bigCopy, y), rowBytesOf(big, y)) << "row " << y;
}

TEST(BitmapThumbnail, WritersRefuseWhatCannotBeReadBack)
{
    int result = -2;
    qvBitmap resource(kMissingImageBitmap);
    ASSERT_EQ(resource.width(), 40);
    EXPECT_EQ(writeThumbnailText(resource, false, false, &result, "resource"), "");
    EXPECT_EQ(result, -1);
    qvBitmap wide(1000, 1, 24);  // 6000 hex digits per row
    EXPECT_EQ(writeThumbnailText(wide, false, false, &result, "wide"), "");
    EXPECT_EQ(result, -1);
    EXPECT_NE(writeThumbnailText(wide, true, false, &result, "wide_bytes"), "");
    EXPECT_EQ(result, 0);
}

TEST(Bitmap, SectionHeaderAndRows)
{
    qvBitmap b(3, 2, 24);
    const BITMAPINFOHEADER* h = b.header();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->biSize, 40u);
    EXPECT_EQ(h->biWidth, 3);
    EXPECT_EQ(h->biHeight, -2);
    EXPECT_EQ(h->biPlanes, 1);
    EXPECT_EQ(h->biBitCount, 24);
    EXPECT_EQ(h->biCompression, DWORD(BI_RGB));
    EXPECT_EQ(b.rowBytes(), 12);
    EXPECT_EQ(b.pixelAddress(2, 1), b.pixelAddress(0, 0) + 12 + 6);
    EXPECT_EQ(b.pixelAddress(3, 0), nullptr);
    EXPECT_TRUE(b.isDib);

    setPixel(b, 0, 0, 1, 1, 1);
    setPixel(b, 0, 1, 2, 2, 2);
    b.flipVertical();
    EXPECT_EQ(b.pixelAddress(0, 0)[0], 2);
    EXPECT_EQ(b.pixelAddress(0, 1)[0], 1);

    for (int bad : {0, -4}) {
        try {
            qvBitmap none(bad, 5, 24);
            ADD_FAILURE() << "no exception";
        } catch (int code) {
            EXPECT_EQ(code, -1);
        }
    }
}

TEST(Bitmap, CopyCropsToTheCentreColumns)
{
    qvBitmap source(100, 3, 24);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 100; ++x)
            setPixel(source, x, y, uint8_t(x), uint8_t(y), 7);
    qvBitmap crop(source, 60, 3);
    ASSERT_EQ(crop.width(), 60);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(crop.pixelAddress(0, y)[0], 20);
        EXPECT_EQ(crop.pixelAddress(59, y)[0], 79);
        EXPECT_EQ(crop.pixelAddress(59, y)[1], y);
    }
    // One column narrower crops nothing on the left, and rows must not shear.
    qvBitmap narrower(source, 99, 3);
    EXPECT_EQ(narrower.pixelAddress(0, 2)[0], 0);
    EXPECT_EQ(narrower.pixelAddress(98, 2)[0], 98);
    EXPECT_EQ(narrower.pixelAddress(98, 2)[1], 2);
    // No size asked: the whole source.
    qvBitmap whole(source, 0, 0);
    EXPECT_EQ(whole.width(), 100);
    EXPECT_EQ(rowBytesOf(whole, 2), rowBytesOf(source, 2));
}

TEST(Bitmap, ResourceRowsCountFromThePictureTop)
{
    qvBitmap b(kMissingImageBitmap);
    ASSERT_EQ(b.width(), 40);
    ASSERT_EQ(b.height(), 30);
    EXPECT_FALSE(b.isDib);
    EXPECT_EQ(b.paletteColours(), 0);
    EXPECT_EQ(b.bitCount(), 24);
    // The blue corner mark is near the picture's top-left.
    const uint8_t* mark = b.pixelAddress(2, 2);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark[0], 200);
    EXPECT_EQ(mark[2], 0);
    EXPECT_EQ(b.pixelAddress(2, 27)[0], 200);  // plain card at the bottom
    EXPECT_EQ(b.pixelAddress(2, 27)[2], 200);

    // A copy shares the picture and outlives the original.
    std::unique_ptr<qvBitmap> copy;
    {
        qvBitmap original(kMissingImageBitmap);
        copy.reset(new qvBitmap(original, 0, 0));
    }
    EXPECT_EQ(copy->resourceId, kMissingImageBitmap);
    ASSERT_NE(copy->pixelAddress(2, 2), nullptr);
    EXPECT_EQ(copy->pixelAddress(2, 2)[0], 200);

    // Converted: a DIB with the stored rows unchanged, upright after a flip.
    qvBitmap converted(0);
    converted.loadResource(kMissingImageBitmap, true);
    ASSERT_TRUE(converted.isDib);
    EXPECT_EQ(converted.resource, nullptr);
    EXPECT_EQ(converted.resourceId, 0);
    EXPECT_EQ(converted.pixelAddress(2, 27)[0], 200);
    EXPECT_EQ(converted.pixelAddress(2, 27)[2], 0);
    converted.flipVertical();
    EXPECT_EQ(rowBytesOf(converted, 2), std::string(reinterpret_cast<const char*>(b.pixelAddress(0, 2)), 120));

    qvBitmap missing(4242);
    EXPECT_EQ(missing.width(), 0);
    EXPECT_EQ(missing.pixelAddress(0, 0), nullptr);
}

namespace {

// A toolkit window to draw into: a context on it has the window's client
// rectangle.
struct Canvas {
    qvWindow window;
    COLORREF background = 0;
    Canvas(int clientWidth, int clientHeight)
        : window(qvRect(0, 0, clientWidth, clientHeight), nullptr, "", true, true, false, false)
    {
        window.create();
        UpdateWindow(window.handle());
        background = pixel(clientWidth - 1, clientHeight - 1);
    }
    COLORREF pixel(int x, int y) { return windowPixel(window.handle(), x, y); }
};

}  // namespace

TEST(Bitmap, DrawingPlacesThePicture)
{
    resetWindowLayer();
    Canvas canvas(60, 50);
    qvDC dc(&canvas.window, true);
    const COLORREF blue = RGB(0, 64, 200), frame = RGB(64, 64, 64), card = RGB(200, 200, 200);

    // A resource fills the client area, its bottom-left corner at (x, client height - y).
    qvBitmap picture(kMissingImageBitmap);
    picture.draw(dc, 5, 3);
    EXPECT_EQ(canvas.pixel(5, 46), frame);   // bottom-left frame pixel
    EXPECT_EQ(canvas.pixel(5, 17), frame);   // top-left frame pixel
    EXPECT_EQ(canvas.pixel(6, 18), blue);    // corner mark
    EXPECT_EQ(canvas.pixel(44, 46), frame);  // bottom-right frame pixel
    EXPECT_EQ(canvas.pixel(45, 46), canvas.background);

    // A DIB draws with its top-left at (x, y); a part lands unscaled at the destination.
    qvBitmap upright(0);
    upright.loadResource(kMissingImageBitmap, true);
    upright.flipVertical();
    upright.draw(dc, 10, 4);
    EXPECT_EQ(canvas.pixel(10, 4), frame);
    EXPECT_EQ(canvas.pixel(12, 6), blue);
    EXPECT_EQ(canvas.pixel(12, 10), card);

    RECT source{1, 1, 4, 3}, destination{50, 40, 53, 42};
    upright.drawPart(dc, source, destination);
    picture.drawPart(dc, RECT{1, 1, 4, 3}, RECT{50, 30, 53, 32});
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 3; ++dx) {
            EXPECT_EQ(canvas.pixel(50 + dx, 40 + dy), blue);
            EXPECT_EQ(canvas.pixel(50 + dx, 30 + dy), blue);
        }
    EXPECT_EQ(canvas.pixel(53, 40), canvas.background);
}

namespace {

// An uncompressed Targa, rows stored bottom-up; pixels given top row first
// as r, g, b (channels 3) or r, g, b, a (channels 4).
void writeTarga(const std::string& path, int w, int h, const std::vector<uint8_t>& topDown, int channels = 3)
{
    std::string bytes(18, '\0');
    bytes[2] = 2;
    bytes[12] = char(w & 255);
    bytes[13] = char(w >> 8);
    bytes[14] = char(h & 255);
    bytes[15] = char(h >> 8);
    bytes[16] = char(channels * 8);
    bytes[17] = char(channels == 4 ? 8 : 0);
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &topDown[size_t((y * w + x) * channels)];
            bytes += char(p[2]);
            bytes += char(p[1]);
            bytes += char(p[0]);
            if (channels == 4)
                bytes += char(p[3]);
        }
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

TEST(Bitmap, ImageFileLoadsUprightAndResampled)
{
    // Top row red | green, bottom row blue | white.
    const std::vector<uint8_t> pixels = {250, 0, 0, 0, 250, 0, 0, 0, 250, 250, 250, 250};
    std::string path = outputPath("quad.tga");
    writeTarga(path, 2, 2, pixels);

    qvBitmap same(path.c_str(), 2, 2);
    ASSERT_TRUE(same.isDib);
    ASSERT_EQ(same.width(), 2);
    auto near = [](const uint8_t* p, int blue, int green, int red) {
        return std::abs(p[0] - blue) <= 2 && std::abs(p[1] - green) <= 2 && std::abs(p[2] - red) <= 2;
    };
    EXPECT_TRUE(near(same.pixelAddress(0, 0), 0, 0, 250));
    EXPECT_TRUE(near(same.pixelAddress(1, 0), 0, 250, 0));
    EXPECT_TRUE(near(same.pixelAddress(0, 1), 250, 0, 0));
    EXPECT_TRUE(near(same.pixelAddress(1, 1), 250, 250, 250));

    // One pixel: the area-weighted mean of all four.
    qvBitmap one(path.c_str(), 1, 1);
    EXPECT_TRUE(near(one.pixelAddress(0, 0), 125, 125, 125));

    // Transparency is laid over opaque black.
    const std::vector<uint8_t> seeThrough = {250, 250, 250, 0, 0, 200, 0, 255, 200, 100, 0, 128, 0, 0, 0, 0};
    std::string alphaPath = outputPath("alpha.tga");
    writeTarga(alphaPath, 2, 2, seeThrough, 4);
    qvBitmap overBlack(alphaPath.c_str(), 2, 2);
    ASSERT_TRUE(overBlack.isDib);
    EXPECT_TRUE(near(overBlack.pixelAddress(0, 0), 0, 0, 0));
    EXPECT_TRUE(near(overBlack.pixelAddress(1, 0), 0, 200, 0));
    EXPECT_TRUE(near(overBlack.pixelAddress(0, 1), 0, 50, 100));

    qvBitmap missing(outputPath("no_such.tga").c_str(), 8, 8);
    EXPECT_FALSE(missing.isDib);
    EXPECT_EQ(missing.width(), 0);
}

TEST(Bitmap, PalettedAndCoreResourcesSkipTheirPalettes)
{
    // 4 x 2 at 4 bits with three palette colours; rows bottom-up, 4 bytes each.
    static std::vector<uint8_t> paletted = [] {
        std::vector<uint8_t> data(40 + 3 * 4 + 2 * 4, 0);
        BITMAPINFOHEADER h{};
        h.biSize = 40;
        h.biWidth = 4;
        h.biHeight = 2;
        h.biPlanes = 1;
        h.biBitCount = 4;
        h.biClrUsed = 3;
        std::memcpy(data.data(), &h, sizeof h);
        const uint8_t palette[12] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};  // red, green, blue
        std::memcpy(&data[40], palette, 12);
        data[52] = 0x22;  // bottom row: blue, blue, ...
        data[53] = 0x22;
        data[56] = 0x01;  // top row: red, green, red, red
        data[57] = 0x00;
        return data;
    }();
    // 2 x 2 at 1 bit with a core header: two three-byte palette entries.
    static std::vector<uint8_t> core = [] {
        std::vector<uint8_t> data(12 + 2 * 3 + 2 * 4, 0);
        BITMAPCOREHEADER h{};
        h.bcSize = 12;
        h.bcWidth = 2;
        h.bcHeight = 2;
        h.bcPlanes = 1;
        h.bcBitCount = 1;
        std::memcpy(data.data(), &h, sizeof h);
        const uint8_t palette[6] = {200, 0, 0, 0, 250, 250};  // blue; yellow (blue, green, red)
        std::memcpy(&data[12], palette, 6);
        data[18] = 0x80;  // bottom row
        data[22] = 0x40;  // top row
        return data;
    }();
    // 2 x 2 at 24 bits whose image size names only its first stored row.
    static std::vector<uint8_t> oneRow = [] {
        std::vector<uint8_t> data(40 + 2 * 8, 0);
        BITMAPINFOHEADER h{};
        h.biSize = 40;
        h.biWidth = 2;
        h.biHeight = 2;
        h.biPlanes = 1;
        h.biBitCount = 24;
        h.biSizeImage = 8;
        std::memcpy(data.data(), &h, sizeof h);
        std::memset(&data[40], 0x11, 6);
        std::memset(&data[48], 0x22, 6);
        return data;
    }();
    addResourceEntry(ResourceEntry{kResourceBitmap, 30001, paletted.data(), uint32_t(paletted.size())});
    addResourceEntry(ResourceEntry{kResourceBitmap, 30002, core.data(), uint32_t(core.size())});
    addResourceEntry(ResourceEntry{kResourceBitmap, 30003, oneRow.data(), uint32_t(oneRow.size())});

    qvBitmap p(30001);
    ASSERT_EQ(p.width(), 4);
    EXPECT_EQ(p.paletteColours(), 3);
    EXPECT_EQ(p.paletteBytes(), 12);
    EXPECT_EQ(p.resourceBits(), p.pixelAddress(0, 1));  // the bottom row is stored first
    ASSERT_NE(p.pixelAddress(0, 0), nullptr);
    EXPECT_EQ(*p.pixelAddress(0, 0), 0x01);

    qvBitmap c(30002);
    EXPECT_EQ(c.width(), 2);
    EXPECT_EQ(c.height(), 2);
    EXPECT_EQ(c.bitCount(), 1);
    EXPECT_EQ(c.paletteColours(), 2);
    EXPECT_EQ(c.paletteBytes(), 6);
    ASSERT_NE(c.pixelAddress(0, 0), nullptr);
    EXPECT_EQ(*c.pixelAddress(0, 0), 0x40);
    EXPECT_EQ(*c.pixelAddress(0, 1), 0x80);

    // Converting copies the resource's own image size, not the section's.
    qvBitmap converted(0);
    converted.loadResource(30003, true);
    ASSERT_TRUE(converted.isDib);
    EXPECT_EQ(rowBytesOf(converted, 0), std::string(6, '\x11'));
    EXPECT_EQ(rowBytesOf(converted, 1), std::string(6, '\0'));

    // Drawn through their palettes. A context without a window has no client
    // rectangle: the resource then covers a rectangle of its own size.
    resetWindowLayer();
    Canvas canvas(8, 4);
    HDC hdc = GetDC(canvas.window.handle());
    qvDC bare(hdc);
    p.draw(bare, 0, 0);
    EXPECT_EQ(canvas.pixel(0, 0), RGB(255, 0, 0));  // the top row's first two: red, green
    EXPECT_EQ(canvas.pixel(1, 0), RGB(0, 255, 0));
    EXPECT_EQ(canvas.pixel(0, 1), RGB(0, 0, 255));
    EXPECT_EQ(canvas.pixel(4, 0), canvas.background);
    EXPECT_EQ(canvas.pixel(0, 2), canvas.background);
    // The core header's three-byte entries: index 0 blue, index 1 yellow.
    c.draw(bare, 0, 0);
    c.drawPart(bare, RECT{0, 0, 2, 1}, RECT{5, 2, 7, 3});
    const COLORREF blue = RGB(0, 0, 200), yellow = RGB(250, 250, 0);
    EXPECT_EQ(canvas.pixel(0, 0), blue);  // top row 0x40: pixel 1 set
    EXPECT_EQ(canvas.pixel(1, 0), yellow);
    EXPECT_EQ(canvas.pixel(0, 1), yellow);  // bottom row 0x80: pixel 0 set
    EXPECT_EQ(canvas.pixel(1, 1), blue);
    EXPECT_EQ(canvas.pixel(2, 0), RGB(255, 0, 0)) << "only its own size is covered";
    EXPECT_EQ(canvas.pixel(5, 2), blue);
    EXPECT_EQ(canvas.pixel(6, 2), yellow);
    EXPECT_EQ(canvas.pixel(5, 3), canvas.background) << "a part of one row";

    // A resource whose rows do not all fit its data draws nothing.
    static std::vector<uint8_t> cut(core.begin(), core.end() - 1);
    addResourceEntry(ResourceEntry{kResourceBitmap, 30004, cut.data(), uint32_t(cut.size())});
    qvBitmap shortOne(30004);
    EXPECT_EQ(shortOne.width(), 2);
    shortOne.drawPart(bare, RECT{0, 0, 2, 1}, RECT{5, 3, 7, 4});
    EXPECT_EQ(canvas.pixel(5, 3), canvas.background);
    EXPECT_EQ(shortOne.pixelAddress(0, 0), nullptr);
    ReleaseDC(canvas.window.handle(), hdc);
}
