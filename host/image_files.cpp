#include "host/image_files.h"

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

bool decodePng(FILE* file, PngRows* rows, png_uint_32* size, std::string* reason, std::string* problem)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, reason, pngFailed, pngWarned);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        *problem = "bad allocation";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        *problem = reason->empty() ? "not a readable PNG file" : "not a readable PNG file (" + *reason + ")";
        return false;
    }
    png_init_io(png, file);
    png_set_user_limits(png, 0x100000, 0x100000);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    if (!pictureSizeAllowed(width, height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        *problem = std::string("a picture is ") + kPictureSizeLimit;
        return false;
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
        *problem = "bad allocation";
        return false;
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    size[0] = width;
    size[1] = height;
    return true;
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

void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp) {}

// The frame encoded into bytes, a row at a time through the row buffer;
// nothing in this frame that longjmp could leave stale.
bool encodePng(const PF_LayerDef& frame, std::vector<uint8_t>* row, std::vector<uint8_t>* out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, appendBytes, flushNothing);
    // Rendered frames are smooth: the fastest deflate over the row-above
    // filter writes a 1080p frame several times faster than the defaults
    // for about twice their size.
    png_set_compression_level(png, Z_BEST_SPEED);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_IHDR(png, info, png_uint_32(frame.width), png_uint_32(frame.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < frame.height; ++y) {
        const auto* in = reinterpret_cast<const PF_Pixel*>(reinterpret_cast<const uint8_t*>(frame.data) +
                                                           int64_t(y) * frame.rowbytes);
        uint8_t* p = row->data();
        for (int32_t x = 0; x < frame.width; ++x, p += 4) {
            p[0] = in[x].red;
            p[1] = in[x].green;
            p[2] = in[x].blue;
            p[3] = in[x].alpha;
        }
        png_write_row(png, row->data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool encodeFramePng(const PF_LayerDef& frame, std::vector<uint8_t>* bytes, std::string* problem)
{
    bytes->clear();
    if (!frame.data || frame.width <= 0 || frame.height <= 0) {
        *problem = "the frame is empty";
        return false;
    }
    std::vector<uint8_t> row(size_t(frame.width) * 4);
    bytes->reserve(size_t(frame.width) * size_t(frame.height));
    if (!encodePng(frame, &row, bytes)) {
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
