#pragma once
// Small movies made at test time through libavcodec and libavformat: every
// frame a flat colour of its own with its frame number drawn in black in the
// upper-left corner (rows from the top). Written bit-exact, so a second
// write gives the same bytes. And MPEG program and transport streams made by
// the ffmpeg command, which is also the peer that decodes them.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace test_movies {

struct Rgba {
    uint8_t r, g, b, a;
};

struct MovieRecipe {
    AVCodecID codec = AV_CODEC_ID_MPEG4;
    AVPixelFormat pixelFormat = AV_PIX_FMT_YUV420P;
    int width = 96, height = 64;
    int frames = 12;
    int framesPerSecond = 30;
    int keyInterval = 12;  // frames from one key frame to the next
    int bFrames = 0;       // the most B-frames in a row
    AVColorSpace colourMatrix = AVCOL_SPC_UNSPECIFIED;  // the matrix the header names
    bool alpha = false;    // frames carry the alpha of frameColour
    bool textured = false;  // a ripple moving over the colour, as real footage costs a decoder
    std::string container;  // a muxer name; empty: by the file's extension
};

// MPEG-4 Part 2 in MP4, and FFV1 with alpha in Matroska.
inline MovieRecipe mpeg4Recipe()
{
    return MovieRecipe{};
}

inline MovieRecipe ffv1AlphaRecipe()
{
    MovieRecipe r;
    r.codec = AV_CODEC_ID_FFV1;
    r.pixelFormat = AV_PIX_FMT_RGB32;  // B, G, R, A bytes: lossless with alpha
    r.alpha = true;
    return r;
}

// Frame k's colour: twelve distinct hues well inside the video range; alpha
// from 120 up when the movie has alpha.
inline Rgba frameColour(int k)
{
    static const Rgba colours[12] = {{200, 60, 60, 0},  {60, 200, 60, 0},   {60, 60, 200, 0},  {200, 200, 60, 0},
                                     {60, 200, 200, 0}, {200, 60, 200, 0},  {130, 130, 130, 0}, {210, 130, 40, 0},
                                     {40, 130, 210, 0}, {130, 210, 40, 0},  {160, 40, 120, 0}, {90, 160, 120, 0}};
    Rgba c = colours[((k % 12) + 12) % 12];
    c.a = uint8_t(120 + (k % 12) * 10);
    return c;
}

// Whether pixel (x, y), rows from the top, is part of frame k's number.
inline bool inNumber(int k, int x, int y, int width, int height)
{
    static const char* const glyphs[10] = {"111101101101111", "010110010010111", "111001111100111", "111001111001111",
                                           "101101111001001", "111100111001111", "111100111101111", "111001001001001",
                                           "111101111101111", "111101111001111"};
    const int scale = height / 20 > 1 ? height / 20 : 1;
    const int x0 = width / 16, y0 = height / 16;
    const int column = (x - x0) / scale, row = (y - y0) / scale;
    if (x < x0 || y < y0 || row >= 5 || column >= 4 * 10)
        return false;
    const std::string digits = std::to_string(k);
    const size_t digit = size_t(column / 4);
    const int dx = column % 4;
    if (digit >= digits.size() || dx == 3)
        return false;
    return glyphs[digits[digit] - '0'][row * 3 + dx] == '1';
}

// Frame k as R, G, B, A rows from the top.
inline std::vector<uint8_t> framePixels(const MovieRecipe& recipe, int k)
{
    std::vector<uint8_t> rgba(size_t(recipe.width) * size_t(recipe.height) * 4);
    const Rgba c = frameColour(k);
    for (int y = 0; y < recipe.height; ++y)
        for (int x = 0; x < recipe.width; ++x) {
            uint8_t* p = &rgba[(size_t(y) * size_t(recipe.width) + size_t(x)) * 4];
            const bool ink = inNumber(k, x, y, recipe.width, recipe.height);
            // A diagonal triangle wave, moving four pixels a frame.
            const int wave = (x * 3 + y * 2 + k * 12) % 256;
            const int ripple = recipe.textured ? std::abs(wave - 128) / 4 - 16 : 0;
            auto shade = [ripple](int v) { return uint8_t(v + ripple < 0 ? 0 : v + ripple > 255 ? 255 : v + ripple); };
            p[0] = ink ? 0 : shade(c.r);
            p[1] = ink ? 0 : shade(c.g);
            p[2] = ink ? 0 : shade(c.b);
            p[3] = recipe.alpha ? (ink ? 255 : c.a) : 255;
        }
    return rgba;
}

namespace detail {

inline bool sendFrame(AVCodecContext* codec, AVFormatContext* out, AVStream* stream, AVFrame* frame, AVPacket* packet)
{
    if (avcodec_send_frame(codec, frame) < 0)
        return false;
    for (;;) {
        int r = avcodec_receive_packet(codec, packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0)
            return false;
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(out, packet) < 0)
            return false;
    }
}

}  // namespace detail

// Writes the movie; false when any step fails.
inline bool writeMovie(const std::string& path, const MovieRecipe& recipe)
{
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, recipe.container.empty() ? nullptr : recipe.container.c_str(),
                                       path.c_str()) < 0)
        return false;
    out->flags |= AVFMT_FLAG_BITEXACT;
    const AVCodec* encoder = avcodec_find_encoder(recipe.codec);
    AVStream* stream = avformat_new_stream(out, nullptr);
    AVCodecContext* codec = encoder ? avcodec_alloc_context3(encoder) : nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    SwsContext* sws = nullptr;
    bool ok = stream && codec && frame && packet;
    if (ok) {
        codec->width = recipe.width;
        codec->height = recipe.height;
        codec->time_base = AVRational{1, recipe.framesPerSecond};
        codec->framerate = AVRational{recipe.framesPerSecond, 1};
        codec->pix_fmt = recipe.pixelFormat;
        codec->gop_size = recipe.keyInterval;
        codec->max_b_frames = recipe.bFrames;
        codec->colorspace = recipe.colourMatrix;
        codec->thread_count = 1;
        codec->flags |= AV_CODEC_FLAG_BITEXACT | AV_CODEC_FLAG_QSCALE;
        codec->global_quality = FF_QP2LAMBDA * 2;
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(codec, encoder, nullptr) >= 0 &&
             avcodec_parameters_from_context(stream->codecpar, codec) >= 0;
    }
    if (ok) {
        stream->time_base = codec->time_base;
        stream->avg_frame_rate = codec->framerate;
        ok = avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    }
    if (ok) {
        frame->format = recipe.pixelFormat;
        frame->width = recipe.width;
        frame->height = recipe.height;
        ok = av_frame_get_buffer(frame, 0) >= 0;
        sws = sws_getContext(recipe.width, recipe.height, AV_PIX_FMT_RGBA, recipe.width, recipe.height,
                             recipe.pixelFormat, SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        ok = ok && sws;
    }
    for (int k = 0; ok && k < recipe.frames; ++k) {
        const std::vector<uint8_t> rgba = framePixels(recipe, k);
        const uint8_t* planes[1] = {rgba.data()};
        const int strides[1] = {recipe.width * 4};
        ok = av_frame_make_writable(frame) >= 0 &&
             sws_scale(sws, planes, strides, 0, recipe.height, frame->data, frame->linesize) == recipe.height;
        frame->pts = k;
        ok = ok && detail::sendFrame(codec, out, stream, frame, packet);
    }
    ok = ok && detail::sendFrame(codec, out, stream, nullptr, packet);
    if (out->pb) {
        ok = av_write_trailer(out) >= 0 && ok;
        avio_closep(&out->pb);
    }
    sws_freeContext(sws);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    avformat_free_context(out);
    return ok;
}

constexpr int kProgramStreamWidth = 320, kProgramStreamHeight = 180;

// A program stream (or a transport stream) the ffmpeg command makes from its
// moving test picture: 320 x 180, two seconds, every frame unlike the
// others. These streams time only some packets, and their seeks land on any
// packet.
struct ProgramStream {
    const char* leaf;
    const char* encoding;  // the ffmpeg options after the inputs
    int framesPerSecond = 30;
    bool audioFirst = false;  // a sound stream listed before the picture's
    int seconds = 2;
    int width = kProgramStreamWidth, height = kProgramStreamHeight;
    int frames() const { return framesPerSecond * seconds; }
};

// MPEG-2 with a key frame every 6 and 12 frames, MPEG-1 at 25 frames a
// second, H.264 with B-frames, sound before the picture, a DVD file, and
// MPEG-2 whose whole length is one group of pictures.
inline std::vector<ProgramStream> programStreams()
{
    return {{"mpeg2-g6.mpg", "-c:v mpeg2video -q:v 2 -g 6 -f mpeg"},
            {"mpeg2-g12.mpg", "-c:v mpeg2video -q:v 2 -g 12 -f mpeg"},
            {"mpeg1-25fps.mpg", "-c:v mpeg1video -q:v 2 -g 12 -f mpeg", 25},
            {"h264-bframes.mpg", "-c:v libx264 -g 12 -bf 3 -f mpeg"},
            {"audio-first.mpg", "-c:v mpeg2video -q:v 2 -g 12 -c:a mp2 -f mpeg", 30, true},
            {"dvd.vob", "-c:v mpeg2video -q:v 2 -g 12 -f vob"},
            {"mpeg2-g100.mpg", "-c:v mpeg2video -q:v 2 -g 100 -f mpeg"}};
}

// Writes the program stream with the ffmpeg command; false when it fails.
inline bool writeProgramStream(const std::string& path, const ProgramStream& movie)
{
    const std::string seconds = std::to_string(movie.seconds);
    const std::string picture = "-f lavfi -i testsrc2=size=" + std::to_string(movie.width) + "x" +
                                std::to_string(movie.height) + ":rate=" + std::to_string(movie.framesPerSecond) +
                                ":duration=" + seconds;
    const std::string inputs =
        movie.audioFirst ? "-f lavfi -i sine=duration=" + seconds + " " + picture + " -map 0:a -map 1:v" : picture;
    const std::string command = "ffmpeg -nostdin -v error -y " + inputs +
                                " -threads 1 -fflags +bitexact -flags +bitexact " + movie.encoding + " '" + path +
                                "'";
    return std::system(command.c_str()) == 0;
}

// The frames the ffmpeg command decodes from a movie, one at each frame
// time: R, G, B rows from the top. Empty when it fails.
inline std::vector<std::vector<uint8_t>> framesByFfmpeg(const std::string& path, int width, int height)
{
    std::vector<std::vector<uint8_t>> frames;
    const std::string command = "ffmpeg -nostdin -v error -i '" + path + "' -map 0:v:0 -f rawvideo -pix_fmt rgb24 -";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return frames;
    std::vector<uint8_t> frame(size_t(width) * size_t(height) * 3);
    while (std::fread(frame.data(), 1, frame.size(), pipe) == frame.size())
        frames.push_back(frame);
    if (::pclose(pipe) != 0)
        frames.clear();
    return frames;
}

// Writes the stream and has the ffmpeg command decode it: its frames, one
// at each frame time, R, G, B rows from the top; none when either command
// fails or the frames are not as many as the stream was made with.
inline std::vector<std::vector<uint8_t>> writeAndDecode(const std::string& path, const ProgramStream& movie)
{
    if (!writeProgramStream(path, movie))
        return {};
    std::vector<std::vector<uint8_t>> frames = framesByFfmpeg(path, movie.width, movie.height);
    if (frames.size() != size_t(movie.frames()))
        frames.clear();
    return frames;
}

// The mean difference of two pictures' bytes (R, G, B rows from the top, as
// ffmpeg decodes them); 255 when their sizes differ or they are empty.
inline double meanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size() || a.empty())
        return 255;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs(int(a[i]) - int(b[i]));
    return sum / double(a.size());
}

// The length of a movie's picture as ffprobe reads it, in seconds; below 0
// when it cannot.
inline double lengthByFfprobe(const std::string& path)
{
    const std::string command =
        "ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 '" + path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    double seconds = -1;
    if (std::fscanf(pipe, "%lf", &seconds) != 1)
        seconds = -1;
    return ::pclose(pipe) == 0 ? seconds : -1;
}

}  // namespace test_movies
