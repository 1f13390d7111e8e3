#pragma once
// The engine's side of libjpeg (6b interface): a source manager that reads a
// memory block or a file stream in 4096-byte pieces and supplies a fake
// end-of-image marker when the data run out, a destination manager that
// writes to a file stream and/or a bounded memory block, and the error exit
// that jumps back to the caller instead of ending the process.

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

// The standard error manager followed by the jump buffer the exit returns through.
struct JpegErrorRecord {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// Error exit for a decompressor or compressor whose err points into a
// JpegErrorRecord: prints the library's message, then longjmps to its jump buffer.
void jpegErrorExit(j_common_ptr info);

// The record's standard error manager with jpegErrorExit as its exit, for a
// decompressor's or compressor's err. The caller still sets the jump point.
jpeg_error_mgr* jpegJumpingErrors(JpegErrorRecord* record);

// What one decompression may cost, whatever the file declares: libjpeg's
// memory manager refuses to hold more than kJpegMemoryCeiling bytes (the
// whole-image coefficient buffers of progressive and multi-scan files), and a
// file of more than kJpegMaxScans scans is an error. Both end the read
// through the error exit.
constexpr long kJpegMemoryCeiling = 256L << 20;
constexpr int kJpegMaxScans = 500;
void limitJpegDecoder(j_decompress_ptr info);

// After the header: whether the file's size can hold the picture it declares.
// Huffman-coded data spend at least one bit on every block of every
// component, so a file with fewer bytes than an eighth of its blocks cannot
// fill the picture; such a claim is believed only for pictures of at most
// kJpegFreeFillBytes of pixels, whose cost is small whatever the file holds.
constexpr int64_t kJpegFreeFillBytes = int64_t(32) << 20;
bool jpegFileCanFill(j_decompress_ptr info, size_t fileBytes, int64_t pictureBytes);

// Attaches the source manager. With both a stream and a block, the block's data is read.
void jpeg_stdio_mem_src(j_decompress_ptr info, FILE* file, const unsigned char* block, size_t size);

// Attaches the destination manager and returns the address of the running byte
// count (also stored through countOut when given). Every block goes to the
// stream and/or the memory buffer; the buffer holds at most bufferSize bytes,
// and data that would not fit raise the library's write error (37) instead of
// being written past its end.
int* jpeg_stdio_mem_dest(j_compress_ptr info, FILE* file, unsigned char* buffer, size_t bufferSize,
                         int** countOut = nullptr);
