/*
 * Checks how JPEG files load into an ImageBuffer, and the memory source and destination that feed
 * libjpeg and collect its output. Pictures are compressed in memory, some are then cut short or
 * have header bytes changed, and the result is written to a file and read back. Samples go in top
 * row first but come out with the bottom row as row 0, so expected positions are turned over.
 * Library errors come back by longjmp through a JpegErrorRecord, and library messages are checked
 * by capturing stderr around the call.
 */
#include "render/image/jpeg_reader.h"

#include "render/image/image_buffer.h"
#include "render_test_files.h"
#include "tests/support/child_cost.h"

#include <gtest/gtest.h>

#include <jerror.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// How the data are laid out in scans.
enum class Scans { Baseline, Progressive, ManyProgressive };

// A greyscale progressive script of 631 scans: the DC, then every AC
// coefficient alone, first at a ninth of its precision and refined bit by bit.
const std::vector<jpeg_scan_info>& manyScans()
{
    // Static because the compressor is given a pointer to this data, not a copy, and reads it
    // while compressing.
    static std::vector<jpeg_scan_info> script;
    if (script.empty()) {
        script.push_back({1, {0}, 0, 0, 0, 0});
        // Each coefficient k takes ten scans: one that leaves out its low nine bits, then nine
        // that each add one bit, from 9 down to 0. With the DC scan that makes 1 + 63 * 10 = 631.
        for (int k = 1; k < 64; ++k) {
            script.push_back({1, {0}, k, k, 0, 9});
            for (int bit = 9; bit > 0; --bit)
                script.push_back({1, {0}, k, k, bit, bit - 1});
        }
    }
    return script;
}

// Compresses samples (rows top first) with a compressor whose destination is attached.
void compressRows(jpeg_compress_struct& c, int width, int height, int components, J_COLOR_SPACE space,
                  const Bytes& samples, int quality, Scans scans = Scans::Baseline)
{
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = components;
    c.in_color_space = space;
    // The defaults depend on the input colour space and component count, so those are set first.
    // Quality and scan script must follow, since this call resets them.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (scans == Scans::Progressive)
        jpeg_simple_progression(&c);
    if (scans == Scans::ManyProgressive) {
        c.scan_info = manyScans().data();
        c.num_scans = int(manyScans().size());
    }
    // An error from here on jumps straight to the caller's setjmp, so this function must not hold
    // objects whose destructors would be skipped.
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // The library advances next_scanline itself, which both moves the row pointer and ends the
        // loop. The cast is needed because it takes non-const rows.
        JSAMPROW row = const_cast<uint8_t*>(samples.data()) + size_t(c.next_scanline) * width * components;
        jpeg_write_scanlines(&c, &row, 1);
    }
    // Flushes the last partial block to the destination, so the byte count is complete only after
    // this call.
    jpeg_finish_compress(&c);
}

// Compresses samples (rows top first) through the engine's memory destination.
Bytes encodeJpeg(int width, int height, int components, J_COLOR_SPACE space, const Bytes& samples,
                 int quality = 95, Scans scans = Scans::Baseline)
{
    jpeg_compress_struct c;
    JpegErrorRecord error;
    c.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = jpegErrorExit;
    // Every scan of a progressive file brings its own header and tables.
    const size_t scanBytes = scans == Scans::ManyProgressive ? manyScans().size() * 128 : 0;
    // Room for twice the raw samples plus 4096 bytes of headers: a 16 x 16 RGB picture gets 768 *
    // 2 + 4096 = 5632. The buffer is built before setjmp so that a jump back cannot skip its
    // construction.
    Bytes out(size_t(width) * height * components * 2 + 4096 + scanBytes);
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&c);
        // A failed compression gives an empty vector, which tests notice through their size checks
        // or a failed load.
        return {};
    }
    jpeg_create_compress(&c);
    int* count = jpeg_stdio_mem_dest(&c, nullptr, out.data(), out.size());
    compressRows(c, width, height, components, space, samples, quality, scans);
    // Must come before the compressor is destroyed, because the count is stored in its memory.
    out.resize(size_t(*count));
    jpeg_destroy_compress(&c);
    return out;
}

// Repeatable noise: the same seed gives the same bytes on each run. Unsigned arithmetic wraps by
// definition, and bits 16 to 23 are taken because the low bits of such a generator repeat quickly.
// Noise compresses badly, which gives the tests long scan data.
Bytes noise(size_t n, unsigned seed)
{
    Bytes b(n);
    for (auto& v : b) {
        seed = seed * 1103515245u + 12345u;
        v = uint8_t(seed >> 16);
    }
    return b;
}

// Rows top first: a band of red, then green, then blue, each bandRows high.
Bytes bands(int width, int bandRows)
{
    Bytes b;
    const uint8_t colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int band = 0; band < 3; ++band)
        for (int i = 0; i < width * bandRows; ++i)
            b.insert(b.end(), colours[band], colours[band] + 3);
    return b;
}

// Goes through the path constructor, so there is no result code; callers tell success from the
// layout.
std::unique_ptr<ImageBuffer> loadJpeg(const Bytes& file, const char* name = "case.jpg")
{
    std::string path = renderTestPath(name);
    writeBytes(path, file);
    return std::make_unique<ImageBuffer>(path.c_str());
}

// Compares within a slack because JPEG is lossy. Here y counts from the bottom of the picture.
void expectPixelNear(ImageBuffer& image, int x, int y, int r, int g, int b, int slack)
{
    uint8_t p[3];
    image.pixels->fetchRGB8(x, y, p);
    EXPECT_NEAR(p[0], r, slack) << "(" << x << ", " << y << ")";
    EXPECT_NEAR(p[1], g, slack) << "(" << x << ", " << y << ")";
    EXPECT_NEAR(p[2], b, slack) << "(" << x << ", " << y << ")";
}

// Returns the first match, or the size of the data when there is none, so callers must check
// before adding an offset. Scan data follows a literal 0xFF with 0x00, so a frame or end marker is
// not found there by chance.
size_t findMarker(const Bytes& b, uint8_t marker)
{
    for (size_t i = 0; i + 1 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == marker)
            return i;
    return b.size();
}

}  // namespace

TEST(JpegReader, TopOfThePictureLandsInTheLastRow)
{
    auto image = loadJpeg(encodeJpeg(16, 24, 3, JCS_RGB, bands(16, 8)));
    ASSERT_EQ(image->layout, RGB8);
    EXPECT_EQ(image->width, 16);
    EXPECT_EQ(image->height, 24);
    EXPECT_NE(image->name[0], 0);
    // Of 24 rows, picture rows 0 to 7 are red and land in image rows 23 to 16. Image row 12 is
    // picture row 11, green, and image row 0 is picture row 23, blue.
    expectPixelNear(*image, 8, 23, 255, 0, 0, 12);
    expectPixelNear(*image, 8, 12, 0, 255, 0, 12);
    expectPixelNear(*image, 8, 0, 0, 0, 255, 12);

    // 2 x 3: the first decoded scanline (white) is image row 2.
    Bytes rows = {255, 255, 255, 255, 255, 255, 128, 128, 128, 128, 128, 128, 0, 0, 0, 0, 0, 0};
    image = loadJpeg(encodeJpeg(2, 3, 3, JCS_RGB, rows, 100));
    ASSERT_EQ(image->height, 3);
    expectPixelNear(*image, 0, 2, 255, 255, 255, 24);
    expectPixelNear(*image, 1, 0, 0, 0, 0, 24);
}

TEST(JpegReader, GreyAndCmykFilesComeOutAsRgb)
{
    Bytes grey;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            grey.push_back(y < 8 ? 40 : 220);
    auto image = loadJpeg(encodeJpeg(16, 16, 1, JCS_GRAYSCALE, grey));
    ASSERT_EQ(image->layout, RGB8);
    // The dark upper half of the picture is found at the high rows, and the single component is
    // repeated into all three channels.
    expectPixelNear(*image, 5, 15, 40, 40, 40, 6);
    expectPixelNear(*image, 5, 0, 220, 220, 220, 6);

    // Inverted CMYK under the APP14 marker: stored (255, 0, 255, 255) is magenta.
    Bytes cmyk;
    // In inverted CMYK 255 means no ink, so only magenta is fully inked, which takes away green
    // alone.
    for (int i = 0; i < 16 * 16; ++i)
        cmyk.insert(cmyk.end(), {255, 0, 255, 255});
    image = loadJpeg(encodeJpeg(16, 16, 4, JCS_CMYK, cmyk));
    ASSERT_EQ(image->layout, RGB8);
    expectPixelNear(*image, 7, 7, 255, 0, 255, 8);
}

TEST(JpegReader, TruncatedFileLoadsWithTheWarning)
{
    Bytes whole = encodeJpeg(64, 64, 3, JCS_RGB, noise(64 * 64 * 3, 7));
    // Noise makes the scan data much longer than the headers, so half the file ends inside the
    // scan. Such a file must still load at its full size, with a warning and no error.
    Bytes half(whole.begin(), whole.begin() + long(whole.size() / 2));
    testing::internal::CaptureStderr();
    auto image = loadJpeg(half);
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(image->layout, RGB8);
    EXPECT_EQ(image->width, 64);
    EXPECT_NE(messages.find("Premature end of JPEG file"), std::string::npos) << messages;
}

TEST(JpegReader, DamageAfterTheLastRowKeepsThePicture)
{
    // The end marker gives way to a second frame header: the library stops
    // with an error only once every row has been decoded.
    Bytes whole = encodeJpeg(16, 24, 3, JCS_RGB, bands(16, 8));
    // Shows that the first end marker found is the file's last two bytes, so cutting two bytes
    // below removes just that marker.
    ASSERT_EQ(whole.size() - findMarker(whole, 0xD9), 2u);
    Bytes damaged(whole.begin(), whole.end() - 2);
    damaged = damaged + Bytes{0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x10, 0x00, 0x10, 0x01, 0x01, 0x11, 0x00};
    testing::internal::CaptureStderr();
    auto image = loadJpeg(damaged);
    std::string messages = testing::internal::GetCapturedStderr();
    ASSERT_EQ(image->layout, RGB8);
    EXPECT_EQ(image->width, 16);
    EXPECT_EQ(image->height, 24);
    expectPixelNear(*image, 8, 23, 255, 0, 0, 12);
    expectPixelNear(*image, 8, 0, 0, 0, 255, 12);
    EXPECT_NE(messages.find("two SOF markers"), std::string::npos) << messages;
}

TEST(JpegReader, BadFilesFailWithoutPixels)
{
    // Five rows of each colour and one black row make up the 16 rows.
    Bytes good = encodeJpeg(16, 16, 3, JCS_RGB, bands(16, 5) + Bytes(16 * 3, 0));
    ASSERT_FALSE(good.empty());
    // From the marker, the height is at +5 and +6, the width at +7 and +8, and three bytes for
    // each component begin at +10. The second component's table number is therefore at 10 + 3 + 2
    // = 15.
    size_t sof = findMarker(good, 0xC0);
    ASSERT_LT(sof + 16, good.size());

    Bytes badTable = good;
    badTable[sof + 15] = 3;  // second component names a quantisation table never defined
    Bytes huge = good;
    huge[sof + 5] = huge[sof + 7] = 0x4E;  // 20000 x 20000
    huge[sof + 6] = huge[sof + 8] = 0x20;

    struct Case {
        const char* what;
        Bytes file;
        const char* message;
    } cases[] = {
        {"empty file", {}, "Empty input file"},
        {"not a JPEG", {'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'}, "Not a JPEG file"},
        {"error after the header", badTable, "Quantization table"},
        {"huge claim", huge, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto start = std::chrono::steady_clock::now();
        std::string path = renderTestPath("bad.jpg");
        writeBytes(path, c.file);
        ImageBuffer image(".none");
        testing::internal::CaptureStderr();
        // The header of a damaged file may parse before the error comes, so the checks below also
        // make sure that the size it gave is not left in the image.
        EXPECT_EQ(image.readJPEG(path.c_str()), -1);
        std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_EQ(image.layout, NoPixels);
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_EQ(image.width, 0) << "not the size the header claimed";
        EXPECT_EQ(image.height, 0);
        EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    }
    ImageBuffer image(".none");
    EXPECT_EQ(image.readJPEG(renderTestPath("missing.jpg").c_str()), -1);
}

// What a file costs is bounded by what it can fill: a few hundred bytes that
// declare a picture of 16384 x 16384 (805 MB of pixels, and twice that in
// coefficients for a progressive file) are refused at once; a file of more
// scans than the limit is refused; ordinary progressive files still load.
TEST(JpegReader, AFileCostsNoMoreThanItCanFill)
{
    // Patches the size of a real small file, since compressing a true 16384 x 16384 picture would
    // defeat the purpose. Baseline files carry frame marker 0xC0 and progressive ones 0xC2; with
    // the wrong marker nothing is found and an empty file comes back.
    auto declareHuge = [](Bytes file, uint8_t frameMarker) {
        size_t sof = findMarker(file, frameMarker);
        if (sof + 9 > file.size())
            return Bytes{};
        file[sof + 5] = file[sof + 7] = 0x40;  // 16384 x 16384
        file[sof + 6] = file[sof + 8] = 0x00;
        return file;
    };
    Bytes picture = noise(16 * 16 * 3, 11);
    Bytes grey(64 * 64, 0);
    // A ramp along x that is the same in every row, so the vertical flip does not matter: column
    // 40 holds 40 * 4 = 160, the value checked at the end.
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = uint8_t(i % 64 * 4);
    struct Case {
        const char* what;
        Bytes file;
        bool loads;
        const char* message;
    } cases[] = {
        {"baseline, tiny, huge claim", declareHuge(encodeJpeg(16, 16, 3, JCS_RGB, picture), 0xC0), false, ""},
        {"progressive, tiny, huge claim",
         declareHuge(encodeJpeg(16, 16, 3, JCS_RGB, picture, 95, Scans::Progressive), 0xC2), false, ""},
        {"631 scans", encodeJpeg(64, 64, 1, JCS_GRAYSCALE, grey, 95, Scans::ManyProgressive), false,
         "more than 500 scans"},
        {"progressive", encodeJpeg(64, 64, 1, JCS_GRAYSCALE, grey, 95, Scans::Progressive), true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The lower bound catches an empty result from a failed compression or patch, which would
        // otherwise pass as a refused file. The upper bound keeps the inputs small beside what
        // they claim.
        ASSERT_GT(c.file.size(), 100u);
        ASSERT_LT(c.file.size(), 100000u);
        std::string path = renderTestPath("cost.jpg");
        writeBytes(path, c.file);
        // Capturing starts before the child does, so that what the child prints is collected as
        // well.
        testing::internal::CaptureStderr();
        ChildCost cost = runInChild([&] {
            ImageBuffer image(".none");
            // Success needs both the result code and pixels, so cost.succeeded can be compared
            // directly with whether the case should load.
            return image.readJPEG(path.c_str()) == 0 && image.pixels;
        });
        std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.loads, cost.succeeded);
        EXPECT_LT(cost.seconds, 1.0);
        EXPECT_LT(cost.peakMegabytes, 300.0);
        EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    }
    // The progressive file reads as its baseline twin does.
    auto progressive = loadJpeg(encodeJpeg(64, 64, 1, JCS_GRAYSCALE, grey, 95, Scans::Progressive));
    ASSERT_EQ(progressive->layout, RGB8);
    expectPixelNear(*progressive, 40, 10, 160, 160, 160, 6);
}

TEST(JpegMemorySource, HandsOutBlocksThenTheFakeMarker)
{
    jpeg_decompress_struct d;
    JpegErrorRecord error;
    d.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = jpegErrorExit;
    jpeg_create_decompress(&d);
    Bytes data(5000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7);

    jpeg_stdio_mem_src(&d, nullptr, data.data(), data.size());
    // Called by hand because no header is read here; libjpeg normally makes this call when reading
    // starts.
    d.src->init_source(&d);
    ASSERT_TRUE(d.src->fill_input_buffer(&d));
    // 5000 bytes are handed out as a block of 4096 and one of 904.
    EXPECT_EQ(d.src->bytes_in_buffer, 4096u);
    EXPECT_EQ(d.src->next_input_byte[4095], data[4095]);
    ASSERT_TRUE(d.src->fill_input_buffer(&d));
    EXPECT_EQ(d.src->bytes_in_buffer, 904u);
    EXPECT_EQ(d.src->next_input_byte[0], data[4096]);
    testing::internal::CaptureStderr();
    // With the data used up, the source warns and supplies an end marker of its own, so a decoder
    // can finish a truncated file.
    ASSERT_TRUE(d.src->fill_input_buffer(&d));
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(d.src->bytes_in_buffer, 2u);
    EXPECT_EQ(d.src->next_input_byte[0], 0xFF);
    EXPECT_EQ(d.src->next_input_byte[1], JPEG_EOI);
    EXPECT_NE(messages.find("Premature end of JPEG file"), std::string::npos);

    // Skipping past the buffer refills it and lands on the right byte.
    jpeg_stdio_mem_src(&d, nullptr, data.data(), data.size());
    d.src->init_source(&d);
    d.src->fill_input_buffer(&d);
    // Skipping 4100 bytes uses up the first block and 4 bytes of the second, leaving 904 - 4 =
    // 900.
    d.src->skip_input_data(&d, 4100);
    EXPECT_EQ(d.src->next_input_byte[0], data[4100]);
    EXPECT_EQ(d.src->bytes_in_buffer, 900u);

    // Nothing at all is an empty input, an error.
    jpeg_stdio_mem_src(&d, nullptr, data.data(), 0);
    // Running dry before any byte has been delivered is an error, unlike running dry after data,
    // which only warns.
    d.src->init_source(&d);
    // Volatile because it changes between setjmp and longjmp; an ordinary local would have an
    // indeterminate value after the jump.
    volatile bool failed = false;
    testing::internal::CaptureStderr();
    if (setjmp(error.jump))
        failed = true;
    else
        d.src->fill_input_buffer(&d);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(failed);
    EXPECT_EQ(error.pub.msg_code, JERR_INPUT_EMPTY);
    jpeg_destroy_decompress(&d);
}

TEST(JpegMemoryDestination, CountsEveryByteAndWritesTheStreamToo)
{
    Bytes samples = noise(96 * 96 * 3, 3);
    // The same samples and quality through memory alone give the bytes that both outputs below
    // must match.
    Bytes reference = encodeJpeg(96, 96, 3, JCS_RGB, samples, 100);
    ASSERT_GT(reference.size(), 3 * 4096u);  // several full blocks and a partial one

    std::string path = renderTestPath("both.jpg");
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // The 100 spare bytes hold 0xAB, so a write just past the end of the data would show.
    Bytes memory(reference.size() + 100, 0xAB);
    jpeg_compress_struct c;
    JpegErrorRecord error;
    c.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = jpegErrorExit;
    jpeg_create_compress(&c);
    int* countOut = nullptr;
    int* count = jpeg_stdio_mem_dest(&c, file, memory.data(), memory.size(), &countOut);
    // The count's address is both returned and stored through the optional last argument.
    EXPECT_EQ(count, countOut);
    compressRows(c, 96, 96, 3, JCS_RGB, samples, 100);
    size_t written = size_t(*count);  // the count lives in the compressor's pool
    jpeg_destroy_compress(&c);
    // Closing flushes the stream, so it must happen before the file is read back.
    std::fclose(file);

    ASSERT_EQ(written, reference.size());
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), memory.begin()));
    EXPECT_EQ(memory[reference.size()], 0xAB);
    EXPECT_EQ(readBytes(path), reference);
}

TEST(JpegMemoryDestination, StopsAtTheEndOfItsBlock)
{
    Bytes samples = noise(64 * 64 * 3, 5);
    // The destination is told of 1000 bytes only; the 64 after them are a guard whose value must
    // survive.
    Bytes memory(1000 + 64, 0xCD);
    jpeg_compress_struct c;
    JpegErrorRecord error;
    c.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = jpegErrorExit;
    jpeg_create_compress(&c);
    int* count = jpeg_stdio_mem_dest(&c, nullptr, memory.data(), 1000);
    volatile bool failed = false;
    testing::internal::CaptureStderr();
    if (setjmp(error.jump)) {
        failed = true;
    } else {
        // Noise at quality 100 needs far more than 1000 bytes, so the block fills up and the error
        // jumps back to the setjmp above.
        compressRows(c, 64, 64, 3, JCS_RGB, samples, 100);
    }
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(failed);
    EXPECT_EQ(error.pub.msg_code, JERR_FILE_WRITE);
    // The pointer was set before setjmp and not changed since, so it is still good after the jump,
    // but only until the compressor is destroyed.
    EXPECT_LE(*count, 1000);
    EXPECT_TRUE(std::all_of(memory.begin() + 1000, memory.end(), [](uint8_t v) { return v == 0xCD; }));
    jpeg_destroy_compress(&c);
}
