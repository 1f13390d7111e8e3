#include "host/image_files.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "foundation/binary_file.h"
#include "foundation/replace_file.h"
#include "host/movie_input.h"
#include "platform/host/host_block.h"
#include "render/image/image_buffer.h"

const char kPictureSizeLimit[] = "1 to 16384 pixels a side, at most 67108864 pixels";

namespace {

// The buffers belong to the caller: nothing that longjmp could leave stale
// lives in this frame.
// libpng's complaints become the reason given; nothing goes to stderr.
void pngFailed(png_structp png, png_const_charp message)
{
    if (auto* reason = static_cast<std::string*>(png_get_error_ptr(png)))
        *reason = message ? message : "";
    png_longjmp(png, 1);
}

void pngWarned(png_structp, png_const_charp) {}

// Rows of 8-bit RGBA, each allocated when the file first delivers pixels for
// it, so that a file that ends early never costs the picture it declared.
using PngRows = std::vector<std::unique_ptr<uint8_t[]>>;

// Whether libpng writes pixels of row y in this pass (every row when the
// file is not interlaced).
bool rowInPass(png_uint_32 y, png_uint_32 width, int pass, int passes)
{
    return passes == 1 || (PNG_ROW_IN_INTERLACE_PASS(y, pass) && PNG_PASS_COLS(width, pass) > 0);
}

// How a decode ended. The messages are made by the caller: no string is built
// in the function that holds libpng's jump buffer, whose locals a longjmp may
// clobber.
enum class PngEnd { kRead, kNoMemory, kUnreadable, kTooBig };

PngEnd decodePngRows(FILE* file, PngRows* rows, png_uint_32* size, std::string* reason)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, reason, pngFailed, pngWarned);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return PngEnd::kNoMemory;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return PngEnd::kUnreadable;
    }
    png_init_io(png, file);
    png_set_user_limits(png, 0x100000, 0x100000);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    if (!pictureSizeAllowed(width, height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return PngEnd::kTooBig;
    }
    // Everything becomes 8-bit red, green, blue, alpha.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = size_t(width) * 4;
    try {
        rows->resize(height);
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < height; ++y) {
                std::unique_ptr<uint8_t[]>& row = (*rows)[y];
                const bool written = rowInPass(y, width, pass, passes);
                if (written && !row)
                    row.reset(new uint8_t[rowBytes]());
                png_read_row(png, written ? row.get() : nullptr, nullptr);
            }
    } catch (const std::bad_alloc&) {
        png_destroy_read_struct(&png, &info, nullptr);
        return PngEnd::kNoMemory;
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    size[0] = width;
    size[1] = height;
    return PngEnd::kRead;
}

bool decodePng(FILE* file, PngRows* rows, png_uint_32* size, std::string* reason, std::string* problem)
{
    switch (decodePngRows(file, rows, size, reason)) {
    case PngEnd::kRead:
        return true;
    case PngEnd::kNoMemory:
        *problem = "bad allocation";
        break;
    case PngEnd::kUnreadable:
        *problem = reason->empty() ? "not a readable PNG file" : "not a readable PNG file (" + *reason + ")";
        break;
    case PngEnd::kTooBig:
        *problem = std::string("a picture is ") + kPictureSizeLimit;
        break;
    }
    return false;
}

bool readPng(FILE* file, HostPicture* picture, std::string* problem)
{
    PngRows rows;
    png_uint_32 size[2];
    std::string reason;
    if (!decodePng(file, &rows, size, &reason, problem))
        return false;
    png_uint_32 width = size[0], height = size[1];
    picture->width = int32_t(width);
    picture->height = int32_t(height);
    reserveOnHugePages(picture->pixels, size_t(width) * height);
    picture->pixels.resize(size_t(width) * height);
    // Each row goes once converted, so the picture and its rows are never both whole.
    for (png_uint_32 y = 0; y < height; ++y) {
        const uint8_t* p = rows[y].get();
        PF_Pixel* out = &picture->pixels[size_t(y) * width];
        for (png_uint_32 x = 0; x < width; ++x, p += 4)
            out[x] = PF_Pixel{p[3], p[0], p[1], p[2]};
        rows[y].reset();
    }
    return true;
}

bool readJpeg(const std::string& path, HostPicture* picture, std::string* problem)
{
    ImageBuffer image(1, 1, RGB8);
    if (image.readJPEG(path.c_str()) != 0 || !image.pixels) {
        *problem = "not a readable JPEG file";
        return false;
    }
    if (!pictureSizeAllowed(image.width, image.height)) {
        *problem = std::string("a picture is ") + kPictureSizeLimit;
        return false;
    }
    picture->width = image.width;
    picture->height = image.height;
    picture->pixels.resize(size_t(image.width) * size_t(image.height));
    // The engine keeps the bottom row first.
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = image.pixels->address(0, image.height - 1 - y);
        PF_Pixel* out = &picture->pixels[size_t(y) * size_t(image.width)];
        for (int32_t x = 0; x < image.width; ++x, row += 3)
            out[x] = PF_Pixel{255, row[0], row[1], row[2]};
    }
    return true;
}

void putBigEndian32(std::vector<uint8_t>* out, uint32_t v)
{
    const uint8_t bytes[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    out->insert(out->end(), bytes, bytes + 4);
}

// One chunk: its length, type, data and the CRC of type and data.
void putChunk(std::vector<uint8_t>* out, const char* type, const uint8_t* data, size_t length)
{
    putBigEndian32(out, uint32_t(length));
    const size_t at = out->size();
    out->insert(out->end(), type, type + 4);
    if (length > 0)
        out->insert(out->end(), data, data + length);
    putBigEndian32(out, uint32_t(crc32(0, out->data() + at, uInt(length + 4))));
}

// Host pixels (a, r, g, b) of one row as RGBA bytes, each byte less the one
// above it (the PNG "up" filter; the row above the first counts as zeros).
void filterRowUp(const PF_Pixel* in, int32_t width, uint8_t* rgba, uint8_t* out)
{
    out[0] = 2;  // filter type: up
    ++out;
    for (int32_t x = 0; x < width; ++x, rgba += 4, out += 4) {
        const uint8_t v[4] = {in[x].red, in[x].green, in[x].blue, in[x].alpha};
        for (int c = 0; c < 4; ++c) {
            out[c] = uint8_t(v[c] - rgba[c]);
            rgba[c] = v[c];
        }
    }
}

// Rendered frames are smooth: the row-above filter and the fastest deflate
// write a 1080p frame several times faster than the defaults for about twice
// their size. Rows are filtered here a band at a time and deflated in one
// call a band, each full output buffer an IDAT chunk. False when zlib fails.
bool encodePng(const PF_LayerDef& frame, std::vector<uint8_t>* out)
{
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    out->insert(out->end(), signature, signature + 8);
    std::vector<uint8_t> header;
    putBigEndian32(&header, uint32_t(frame.width));
    putBigEndian32(&header, uint32_t(frame.height));
    const uint8_t depthAndKinds[5] = {8, 6, 0, 0, 0};  // 8 bits, RGBA, deflate, adaptive filters, no interlace
    header.insert(header.end(), depthAndKinds, depthAndKinds + 5);
    putChunk(out, "IHDR", header.data(), header.size());

    z_stream z{};
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK)
        return false;
    const size_t filteredRow = size_t(frame.width) * 4 + 1;
    const int32_t bandRows = int32_t(std::max<size_t>(1, (size_t(1) << 17) / filteredRow));
    std::vector<uint8_t> above(size_t(frame.width) * 4, 0), band(filteredRow * size_t(bandRows)),
        deflated(size_t(1) << 16);
    z.next_out = deflated.data();
    z.avail_out = uInt(deflated.size());
    bool ok = true;
    for (int32_t y0 = 0; y0 < frame.height && ok; y0 += bandRows) {
        const int32_t rows = std::min(bandRows, frame.height - y0);
        for (int32_t r = 0; r < rows; ++r) {
            const auto* in = reinterpret_cast<const PF_Pixel*>(reinterpret_cast<const uint8_t*>(frame.data) +
                                                               int64_t(y0 + r) * frame.rowbytes);
            filterRowUp(in, frame.width, above.data(), band.data() + size_t(r) * filteredRow);
        }
        z.next_in = band.data();
        z.avail_in = uInt(filteredRow * size_t(rows));
        const int flush = y0 + rows == frame.height ? Z_FINISH : Z_NO_FLUSH;
        for (;;) {
            const int result = deflate(&z, flush);
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
                ok = false;
                break;
            }
            const bool full = z.avail_out == 0;
            if (full || result == Z_STREAM_END) {
                putChunk(out, "IDAT", deflated.data(), deflated.size() - z.avail_out);
                z.next_out = deflated.data();
                z.avail_out = uInt(deflated.size());
            }
            if (result == Z_STREAM_END || (!full && z.avail_in == 0))
                break;
        }
    }
    deflateEnd(&z);
    if (ok)
        putChunk(out, "IEND", nullptr, 0);
    return ok;
}

}  // namespace

bool encodeFramePng(const PF_LayerDef& frame, std::vector<uint8_t>* bytes, std::string* problem)
{
    bytes->clear();
    if (!frame.data || frame.width <= 0 || frame.height <= 0) {
        *problem = "the frame is empty";
        return false;
    }
    bytes->reserve(size_t(frame.width) * size_t(frame.height));
    if (!encodePng(frame, bytes)) {
        *problem = "the picture cannot be encoded";
        return false;
    }
    return true;
}

bool writeFramePng(const std::string& path, const PF_LayerDef& frame, std::string* problem)
{
    std::vector<uint8_t> bytes;
    if (!encodeFramePng(frame, &bytes, problem))
        return false;
    errno = 0;
    const int written = writeFileReplacing(path.c_str(), [&](BinaryFile& file) {
        return file.write(bytes.data(), bytes.size()) == bytes.size() ? 0 : -1;
    });
    if (written != 0) {
        *problem = std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}

bool readPictureFile(const std::string& path, HostPicture* picture, std::string* problem)
{
    // Only a regular file: a FIFO or a device is refused at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *problem = fd < 0 ? std::strerror(errno) : S_ISDIR(info.st_mode) ? "a folder, not a file" : "not a regular file";
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        *problem = std::strerror(errno);
        ::close(fd);
        return false;
    }
    unsigned char head[8] = {};
    size_t got = std::fread(head, 1, sizeof head, file);
    bool ok;
    if (got == 8 && png_sig_cmp(head, 0, 8) == 0) {
        std::rewind(file);
        ok = readPng(file, picture, problem);
    } else if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
        std::fclose(file);
        return readJpeg(path, picture, problem);
    } else {
        std::fclose(file);
        std::string reason;
        picture->movie = HostMovie::open(path, &reason);
        if (!picture->movie) {
            *problem = "neither a PNG nor a JPEG file nor a movie (" + reason + ")";
            return false;
        }
        picture->shownTime = 0.0;
        if (!picture->movie->frameAt(0.0, picture)) {
            picture->movie.reset();
            *problem = "the movie's first frame cannot be drawn";
            return false;
        }
        return true;
    }
    std::fclose(file);
    // Memory running out is no fault of the file: it stays apart from the reasons.
    if (!ok && *problem == "bad allocation")
        throw std::bad_alloc();
    return ok;
}

bool showPictureAt(HostPicture* picture, double seconds)
{
    if (!picture->movie || seconds == picture->shownTime)
        return true;
    picture->shownTime = seconds;
    return picture->movie->frameAt(seconds, picture);
}
