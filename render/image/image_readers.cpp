// The SGI and Targa readers of ImageBuffer. Both keep the rows in file order,
// so row 0 is the first row stored, the bottom of the picture.
#include "render/image/image_buffer.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

struct FileCloser {
    FILE* file;
    ~FileCloser()
    {
        if (file)
            std::fclose(file);
    }
};

int64_t fileSizeOf(FILE* file)
{
    struct stat info;
    if (::fstat(fileno(file), &info) != 0)
        return -1;
    return int64_t(info.st_size);
}

uint32_t bigEndian16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t bigEndian32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t littleEndian16(const uint8_t* p) { return uint32_t(p[1]) << 8 | p[0]; }

constexpr uint32_t kSgiMagic = 474;
constexpr int kSgiHeaderBytes = 512;
constexpr int kTargaHeaderBytes = 18;
constexpr double kFiveBitTo8 = 8.225806451612904;  // 255 / 31

// One stored Targa pixel into the image's pixel bytes.
inline void convertTargaPixel(const uint8_t* in, uint8_t* out, int depth)
{
    switch (depth) {
    case 8:
        out[0] = out[1] = out[2] = in[0];
        break;
    case 16: {
        uint32_t w = littleEndian16(in);
        out[0] = uint8_t(((w >> 10) & 31) * kFiveBitTo8);
        out[1] = uint8_t(((w >> 5) & 31) * kFiveBitTo8);
        out[2] = uint8_t((w & 31) * kFiveBitTo8);
        out[3] = 255;
        break;
    }
    case 24:
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        break;
    default:
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = in[3];
        break;
    }
}

}  // namespace

int ImageBuffer::readSGI(const char* filePath)
{
    FileCloser f{std::fopen(filePath, "rb")};
    if (!f.file)
        return -1;
    clearForLoad();

    uint8_t header[kSgiHeaderBytes];
    if (std::fread(header, 1, sizeof header, f.file) != sizeof header)
        return -1;
    uint32_t channels = bigEndian16(header + 10);
    int32_t w = int32_t(bigEndian16(header + 6));
    int32_t h = int32_t(bigEndian16(header + 8));
    if (bigEndian16(header) != kSgiMagic || header[3] != 1 || (channels != 3 && channels != 4) ||
        bigEndian32(header + 104) != 0)
        return -1;
    if (header[2] != 0)  // run-length encoded files are not decoded
        return -1;
    int64_t planeBytes = int64_t(w) * h;
    if (w == 0 || h == 0 || planeBytes > kMaxFilePixels ||
        fileSizeOf(f.file) < kSgiHeaderBytes + planeBytes * channels)
        return -1;

    allocatePixels(w, h, channels == 3 ? RGB8 : RGBA8);
    int32_t bpp = pixels->bytesPerPixel;
    uint8_t* row = pixels->data;
    int32_t x = 0, y = 0;
    uint32_t plane = 0;
    uint8_t chunk[1024];
    while (plane < channels) {
        size_t n = std::fread(chunk, 1, sizeof chunk, f.file);
        if (n == 0)
            break;
        for (size_t i = 0; i < n && plane < channels; ++i) {
            row[size_t(x) * bpp + plane] = chunk[i];
            if (++x == w) {
                x = 0;
                if (++y == h) {
                    y = 0;
                    ++plane;
                }
                row = pixels->address(0, y);
            }
        }
    }
    if (plane < channels) {
        clearForLoad();
        return -1;
    }
    return 0;
}

int ImageBuffer::readTarga(const char* filePath)
{
    clearForLoad();
    FileCloser f{std::fopen(filePath, "rb")};
    if (!f.file)
        return -1;

    uint8_t header[kTargaHeaderBytes];
    if (std::fread(header, 1, sizeof header, f.file) != sizeof header)
        return -1;
    int type = header[2];
    int depth = header[16];
    if ((depth != 8 && depth != 16 && depth != 24 && depth != 32) ||
        (type != 2 && type != 3 && type != 10 && type != 11))
        return -1;
    int64_t dataOffset = kTargaHeaderBytes + int64_t(header[0]) + int64_t(littleEndian16(header + 5)) * ((header[7] + 7) / 8);
    int32_t w = int32_t(littleEndian16(header + 12));
    int32_t h = int32_t(littleEndian16(header + 14));
    bool topFirst = (header[17] & 0x20) != 0;
    int64_t available = fileSizeOf(f.file) - dataOffset;
    int64_t count = int64_t(w) * h;
    int inBytes = depth / 8;
    bool encoded = type >= 10;
    // The least data the header's size needs: every pixel, or one packet of
    // a header byte and a pixel per 128 pixels.
    int64_t needed = encoded ? (count + 127) / 128 * (1 + inBytes) : count * inBytes;
    if (count == 0 || count > kMaxFilePixels || available < needed)
        return -1;
    if (std::fseek(f.file, long(dataOffset), SEEK_SET) != 0)
        return -1;

    allocatePixels(w, h, depth == 8 || depth == 24 ? RGB8 : RGBA8);
    uint8_t* out = pixels->data;
    int outBytes = pixels->bytesPerPixel;
    bool fail = false;

    if (!encoded) {
        // Read straight into the pixels and widen in place from the last pixel
        // back, so that wider pixels never overwrite unread narrower ones.
        if (std::fread(out, size_t(inBytes), size_t(count), f.file) != size_t(count)) {
            fail = true;
        } else {
            for (int64_t i = count - 1; i >= 0; --i) {
                uint8_t in[4];
                std::memcpy(in, out + i * inBytes, size_t(inBytes));
                convertTargaPixel(in, out + i * outBytes, depth);
            }
        }
    } else {
        // Packets run on across row ends: writers that let a packet cross a
        // row keep the rows aligned this way, and the rest cannot tell.
        uint8_t packet[128 * 4];
        int64_t i = 0;
        while (i < count) {
            int headerByte = std::fgetc(f.file);
            if (headerByte == EOF) {
                fail = true;
                break;
            }
            int n = (headerByte & 127) + 1;
            bool run = (headerByte & 128) != 0;
            size_t toRead = run ? size_t(inBytes) : size_t(n) * inBytes;
            if (std::fread(packet, 1, toRead, f.file) != toRead) {
                fail = true;
                break;
            }
            if (n > count - i)
                n = int(count - i);
            if (run) {
                // One conversion, then copies of it.
                uint8_t* first = out + i * outBytes;
                convertTargaPixel(packet, first, depth);
                for (int k = 1; k < n; ++k)
                    std::memcpy(first + k * outBytes, first, size_t(outBytes));
            } else {
                for (int k = 0; k < n; ++k)
                    convertTargaPixel(packet + k * inBytes, out + (i + k) * outBytes, depth);
            }
            i += n;
        }
    }
    if (fail) {
        clearForLoad();
        return -1;
    }

    if (depth == 32) {
        bool anyAlpha = false;
        for (int64_t i = 0; i < count && !anyAlpha; ++i)
            anyAlpha = out[i * 4 + 3] > 0;
        for (int64_t i = 0; i < count; ++i) {
            uint8_t* p = out + i * 4;
            if (!anyAlpha)
                p[3] = 255;  // an all-zero alpha channel means an opaque image
            else if (!encoded && p[3] == 0)
                p[0] = p[1] = p[2] = 0;
        }
    }
    // Row 0 is the bottom of the picture, whichever way the file stores it.
    if (topFirst)
        flipVertical();
    return 0;
}
