/*
 * Decodes a JPEG file into RGB8 pixels and supplies the libjpeg source, destination, error and
 * limit hooks. The source hooks hand input to the library in pieces of 4096 bytes; the destination
 * hooks pass compressed output to a file, a memory block or both. Library errors leave by longjmp,
 * so whoever owns the decoder arms setjmp first and frees its memory by hand. Decoding depends on
 * this order: error handler, create, limits, source, header, size checks, start, rows.
 */
#include "render/image/jpeg_reader.h"

#include "foundation/allocate.h"
#include "foundation/binary_file.h"
#include "render/image/image_buffer.h"

#include <cstring>

#include <jerror.h>

namespace {

constexpr size_t kJpegBlock = 4096;

// pub has to stay the first member: the library keeps a pointer to it, and the hooks cast that
// pointer back to the whole record. MemoryDestination relies on the same layout.
struct MemorySource {
    jpeg_source_mgr pub;
    FILE* file;
    const JOCTET* block;
    size_t size;
    size_t position;
    JOCTET* buffer;
    // TRUE until the first fill succeeds; tells empty input, an error, from input that ends early,
    // a warning.
    boolean startOfFile;
};

void initSource(j_decompress_ptr info)
{
    reinterpret_cast<MemorySource*>(info->src)->startOfFile = TRUE;
}

boolean fillInputBuffer(j_decompress_ptr info)
{
    auto* src = reinterpret_cast<MemorySource*>(info->src);
    size_t n = 0;
    if (src->block) {
        // The last piece is shorter: 10000 bytes arrive as 4096, 4096 and 1808.
        n = src->size - src->position < kJpegBlock ? src->size - src->position : kJpegBlock;
        std::memcpy(src->buffer, src->block + src->position, n);
        src->position += n;
    } else if (src->file) {
        n = std::fread(src->buffer, 1, kJpegBlock, src->file);
    }
    if (n == 0) {
        if (src->startOfFile)
            ERREXIT(info, JERR_INPUT_EMPTY);
        WARNMS(info, JWRN_JPEG_EOF);
        // Input that ends early gets a made-up end-of-image marker, so the library stops asking
        // for data and completes the picture with what it has.
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    }
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = n;
    src->startOfFile = FALSE;
    return TRUE;
}

void skipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* src = info->src;
    // A skip may reach past the buffer: with 1000 bytes left, skipping 5000 uses those up, refills
    // with 4096 and steps over 4000 of them.
    while (count > long(src->bytes_in_buffer)) {
        count -= long(src->bytes_in_buffer);
        fillInputBuffer(info);
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

void termSource(j_decompress_ptr) {}

struct MemoryDestination {
    jpeg_destination_mgr pub;
    FILE* file;
    JOCTET* memory;
    size_t capacity;
    int count;
    JOCTET* buffer;
};

void writeOut(j_compress_ptr info, size_t n)
{
    auto* dest = reinterpret_cast<MemoryDestination*>(info->dest);
    if (dest->file && std::fwrite(dest->buffer, 1, n, dest->file) != n)
        ERREXIT(info, JERR_FILE_WRITE);
    if (dest->memory) {
        // count never exceeds capacity, so the subtraction cannot wrap. A piece that does not fit
        // raises an error and is not cut short.
        if (n > dest->capacity - size_t(dest->count))
            ERREXIT(info, JERR_FILE_WRITE);
        std::memcpy(dest->memory + dest->count, dest->buffer, n);
        dest->count += int(n);
    }
}

void initDestination(j_compress_ptr info)
{
    auto* dest = reinterpret_cast<MemoryDestination*>(info->dest);
    // The image pool is released after each image, so the buffer is taken anew here. count is left
    // alone: further images are appended to the memory block.
    dest->buffer = static_cast<JOCTET*>((*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info),
                                                                   JPOOL_IMAGE, kJpegBlock));
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kJpegBlock;
}

boolean emptyOutputBuffer(j_compress_ptr info)
{
    auto* dest = reinterpret_cast<MemoryDestination*>(info->dest);
    // The library calls this with the buffer full and free_in_buffer not necessarily up to date,
    // so the whole block is written.
    writeOut(info, kJpegBlock);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = kJpegBlock;
    return TRUE;
}

void termDestination(j_compress_ptr info)
{
    auto* dest = reinterpret_cast<MemoryDestination*>(info->dest);
    // The rest of a partly filled block: 3996 bytes free means 100 to write.
    size_t n = kJpegBlock - dest->pub.free_in_buffer;
    if (n > 0)
        writeOut(info, n);
    if (dest->file) {
        std::fflush(dest->file);
        if (std::ferror(dest->file))
            ERREXIT(info, JERR_FILE_WRITE);
    }
}

}  // namespace

// Prints the message, then jumps to the owner's setjmp. It does not return, as the library
// requires, and no destructors should be pending in the frames it skips.
void jpegErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    std::longjmp(reinterpret_cast<JpegErrorRecord*>(info->err)->jump, 1);
}

jpeg_error_mgr* jpegJumpingErrors(JpegErrorRecord* record)
{
    jpeg_error_mgr* errors = jpeg_std_error(&record->pub);
    // Set after jpeg_std_error, which fills in every handler and would undo it.
    errors->error_exit = jpegErrorExit;
    return errors;
}

namespace {

// The engine's own messages, after the library's.
constexpr int kJpegTooManyScans = 1000;
// The library indexes this table by code minus first_addon_message, so code 1000 finds entry 0.
const char* const kJpegEngineMessages[] = {"JPEG file has more than %d scans", nullptr};

// Called by the library as it works through the input. Each scan can revisit the whole picture, so
// a small file with many scans could otherwise take very long.
void stopAfterTooManyScans(j_common_ptr info)
{
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kJpegMaxScans)
        ERREXIT1(info, kJpegTooManyScans, kJpegMaxScans);
}

}  // namespace

// Needs a created decoder with its error handler installed, since creation sets up info->mem and
// clears info->progress. The progress record lives in the permanent pool, until the decoder is
// destroyed.
void limitJpegDecoder(j_decompress_ptr info)
{
    info->mem->max_memory_to_use = kJpegMemoryCeiling;
    info->err->addon_message_table = kJpegEngineMessages;
    info->err->first_addon_message = kJpegTooManyScans;
    info->err->last_addon_message = kJpegTooManyScans;
    auto* progress = static_cast<jpeg_progress_mgr*>((*info->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(jpeg_progress_mgr)));
    progress->progress_monitor = stopAfterTooManyScans;
    info->progress = progress;
}

// Compares the picture's claimed size with the file's, allowing one bit per coefficient block:
// 1000 bytes can account for at most 8000 blocks. The block counts exist only after
// jpeg_read_header.
bool jpegFileCanFill(j_decompress_ptr info, size_t fileBytes, int64_t pictureBytes)
{
    if (pictureBytes <= kJpegFreeFillBytes)
        return true;
    int64_t blocks = 0;
    for (int c = 0; c < info->num_components; ++c)
        blocks += int64_t(info->comp_info[c].width_in_blocks) * int64_t(info->comp_info[c].height_in_blocks);
    return blocks <= int64_t(fileBytes) * 8;
}

// A block takes precedence over the file and is not copied, so it must outlive the decoding. An
// existing info->src is reused and must have been made here.
void jpeg_stdio_mem_src(j_decompress_ptr info, FILE* file, const unsigned char* block, size_t size)
{
    if (!info->src) {
        auto* src = static_cast<MemorySource*>((*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info),
                                                                         JPOOL_PERMANENT, sizeof(MemorySource)));
        src->buffer = static_cast<JOCTET*>((*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info),
                                                                     JPOOL_PERMANENT, kJpegBlock));
        info->src = &src->pub;
    }
    auto* src = reinterpret_cast<MemorySource*>(info->src);
    src->pub.init_source = initSource;
    src->pub.fill_input_buffer = fillInputBuffer;
    src->pub.skip_input_data = skipInputData;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = termSource;
    src->file = file;
    src->block = block;
    src->size = block ? size : 0;
    src->position = 0;
    // An empty buffer makes the library's first read call fillInputBuffer.
    src->pub.bytes_in_buffer = 0;
    src->pub.next_input_byte = nullptr;
}

// The returned count lives inside the destination record, so it is valid until the compressor is
// destroyed.
int* jpeg_stdio_mem_dest(j_compress_ptr info, FILE* file, unsigned char* buffer, size_t bufferSize, int** countOut)
{
    if (!info->dest)
        info->dest = static_cast<jpeg_destination_mgr*>((*info->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(MemoryDestination)));
    auto* dest = reinterpret_cast<MemoryDestination*>(info->dest);
    dest->pub.init_destination = initDestination;
    dest->pub.empty_output_buffer = emptyOutputBuffer;
    dest->pub.term_destination = termDestination;
    dest->file = file;
    dest->memory = buffer;
    // The count is an int: a block beyond its range is used only up to it.
    dest->capacity = bufferSize < size_t(INT32_MAX) ? bufferSize : size_t(INT32_MAX);
    dest->count = 0;
    if (countOut)
        *countOut = &dest->count;
    return &dest->count;
}

int ImageBuffer::readJPEG(const char* filePath)
{
    BinaryFile file(filePath);
    clearForLoad();
    if (file.openRead() != 0)
        return -1;
    size_t size = size_t(file.size());
    auto* block = static_cast<unsigned char*>(allocateOrThrow(size));
    bool complete = file.read(block, size) == size;
    file.close();
    if (!complete) {
        freeBlock(block);
        return -1;
    }

    jpeg_decompress_struct decoder;
    JpegErrorRecord error;
    decoder.err = jpegJumpingErrors(&error);
    // Changed after setjmp and read after longjmp; without volatile its value would be
    // indeterminate there.
    volatile bool allRows = false;
    // Armed before creation, which can itself raise an error.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&decoder);
        freeBlock(block);
        // Damage after the last row (a broken trailing marker) costs nothing
        // of the picture, and the message has gone out; an error before it is
        // a failed load, not a partial success.
        if (allRows)
            return 0;
        clearForLoad();
        return -1;
    }
    jpeg_create_decompress(&decoder);
    limitJpegDecoder(&decoder);
    jpeg_stdio_mem_src(&decoder, nullptr, block, size);
    jpeg_read_header(&decoder, TRUE);

    int32_t w = int32_t(decoder.image_width);
    int32_t h = int32_t(decoder.image_height);
    if (w <= 0 || h <= 0 || int64_t(w) * h > kMaxFilePixels ||
        !jpegFileCanFill(&decoder, size, int64_t(w) * h * 3)) {
        jpeg_destroy_decompress(&decoder);
        freeBlock(block);
        // No pixels exist yet, so the earlier clearForLoad still holds.
        return -1;
    }
    // Greyscale and YCbCr come out as RGB; CMYK and YCCK as CMYK, turned into RGB below.
    bool cmyk = decoder.jpeg_color_space == JCS_CMYK || decoder.jpeg_color_space == JCS_YCCK;
    // Takes effect only if set between reading the header and starting.
    decoder.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;

    // The library's buffers (and, for a file of several scans, all of its
    // scans) first: a file the limits refuse costs no picture.
    jpeg_start_decompress(&decoder);
    // A C++ exception bypasses the setjmp branch, and neither decoder nor block has a destructor
    // to free it.
    try {
        allocatePixels(w, h, RGB8);
    } catch (...) {
        jpeg_destroy_decompress(&decoder);
        freeBlock(block);
        throw;
    }
    JSAMPARRAY samples = nullptr;
    if (cmyk)
        samples = (*decoder.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&decoder), JPOOL_IMAGE,
                                               decoder.output_width * decoder.output_components, 1);
    // CMYK under an APP14 colour-transform marker is stored inverted (0 = full ink).
    bool inverted = decoder.saw_Adobe_marker;
    while (decoder.output_scanline < decoder.output_height) {
        int32_t c = int32_t(decoder.output_scanline);
        // The file's top scanline goes to the last row: with h = 100, scanline 0 lands in row 99.
        uint8_t* row = pixels->address(0, h - 1 - c);
        if (!cmyk) {
            JSAMPROW target = row;
            jpeg_read_scanlines(&decoder, &target, 1);
            continue;
        }
        jpeg_read_scanlines(&decoder, samples, 1);
        const uint8_t* in = samples[0];
        for (int32_t x = 0; x < w; ++x, in += 4, row += 3) {
            // k and ink hold the light left, not the coverage. Stored values 200 and 128 give 200
            // * 128 / 255 = 100; the uninverted form stores 55 and 127 for the same result.
            int k = inverted ? in[3] : 255 - in[3];
            for (int i = 0; i < 3; ++i) {
                int ink = inverted ? in[i] : 255 - in[i];
                row[i] = uint8_t(ink * k / 255);
            }
        }
    }
    // Set before jpeg_finish_decompress, which reads on to the end marker and may still raise an
    // error.
    allRows = true;
    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    freeBlock(block);
    return 0;
}
