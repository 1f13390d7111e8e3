#include "platform/movie/movie_api.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

// ---- records -----------------------------------------------------------

struct MovieTrackRecord {
    MovieRecord* movie;
};

struct MovieControllerRecord {
    MovieRecord* movie;
};

struct MovieSurfaceRecord {
    int32_t width = 0, height = 0, rowBytes = 0;
    uint8_t* pixels = nullptr;
    bool drawn = false;
    MovieRecord* movie = nullptr;  // the movie drawing into it
};

namespace {

using Clock = std::chrono::steady_clock;

// No call may keep reading a file longer than this.
constexpr auto kCallDeadline = std::chrono::seconds(20);
// A time this far past the frame drawn is reached by decoding forward when
// the container has no index to say where its key frames are.
constexpr double kForwardWindow = 2.0;
constexpr int kMaxSide = 32767;
constexpr int kReadBufferSize = 1 << 16;
constexpr int kMaxOpenFiles = 64;
// The bytes at a file's end read for its last frame's time.
constexpr int64_t kEndReadSize = 1 << 18;
// The containers read; any other file is no movie.
constexpr char kContainers[] = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,mpeg,mpegts,psd_pipe";

bool servicesStarted = false;
MovieStillTest stillTest = nullptr;
int openFiles[kMaxOpenFiles];
bool openFilesReady = false;
int64_t framesDecoded = 0;

// A regular file opened for reading, or -1. A FIFO or a device is never
// waited on: the open does not block and the type is checked before use.
int openRegularFile(const char* path)
{
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

struct FileSource {
    int fd = -1;
    int64_t size = 0;
    Clock::time_point deadline;
};

int readSource(void* opaque, uint8_t* buffer, int size)
{
    auto* source = static_cast<FileSource*>(opaque);
    if (Clock::now() > source->deadline)
        return AVERROR_EXIT;
    for (;;) {
        ssize_t n = ::read(source->fd, buffer, size_t(size));
        if (n > 0)
            return int(n);
        if (n == 0)
            return AVERROR_EOF;
        if (errno != EINTR)
            return AVERROR(errno);
    }
}

int64_t seekSource(void* opaque, int64_t offset, int whence)
{
    auto* source = static_cast<FileSource*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
        return source->size;
    off_t at = ::lseek(source->fd, off_t(offset), whence);
    return at < 0 ? AVERROR(errno) : int64_t(at);
}

int pastDeadline(void* opaque)
{
    return Clock::now() > static_cast<FileSource*>(opaque)->deadline ? 1 : 0;
}

// An open container and its first video stream.
struct Container {
    FileSource source;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    const AVCodec* decoder = nullptr;
    // A container without a header (an MPEG program stream) and the byte
    // its packets begin at.
    bool headerless = false;
    int64_t dataStart = 0;

    Container() = default;
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;
    ~Container()
    {
        avformat_close_input(&format);
        if (io)
            av_freep(&io->buffer);
        avio_context_free(&io);
        if (source.fd >= 0)
            ::close(source.fd);
    }

    void startCall() { source.deadline = Clock::now() + kCallDeadline; }
};

bool sidesAllowed(int width, int height)
{
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           int64_t(width) * height <= kMovieMaxPixels;
}

// A container without a header (an MPEG program stream) makes its streams
// as their packets come. They are made here by reading the packets the probe
// would read, the same count of bytes from the same start, and the reading
// begins again: the probe then finds every stream it decodes already listed,
// with the size limit given to it.
bool listStreamsOfPackets(AVFormatContext* format, const FileSource& source, int64_t dataStart)
{
    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return false;
    int64_t read = 0;
    while (read < format->probesize && Clock::now() <= source.deadline) {
        const int r = av_read_frame(format, packet);
        if (r == AVERROR(EAGAIN))
            continue;
        if (r < 0)
            break;
        if (!(format->streams[packet->stream_index]->disposition & AV_DISPOSITION_ATTACHED_PIC))
            read += packet->size;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return av_seek_frame(format, -1, dataStart, AVSEEK_FLAG_BYTE) >= 0;
}

// Opens the container over the file (the container owns fd from here on)
// and finds its first video stream with a decoder; false when the file is
// no movie the layer reads or declares sides above the limit.
bool openContainer(int fd, Container& c)
{
    c.source.fd = fd;
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0)
        return false;
    c.source.size = int64_t(info.st_size);
    c.startCall();
    auto* buffer = static_cast<uint8_t*>(av_malloc(kReadBufferSize));
    if (!buffer)
        return false;
    c.io = avio_alloc_context(buffer, kReadBufferSize, 0, &c.source, readSource, nullptr, seekSource);
    if (!c.io) {
        av_free(buffer);
        return false;
    }
    c.format = avformat_alloc_context();
    if (!c.format)
        return false;
    c.format->pb = c.io;
    c.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    c.format->format_whitelist = av_strdup(kContainers);
    c.format->interrupt_callback.callback = pastDeadline;
    c.format->interrupt_callback.opaque = &c.source;
    if (avformat_open_input(&c.format, "", nullptr, nullptr) < 0)
        return false;  // the context is freed by the failed open
    c.headerless = (c.format->ctx_flags & AVFMTCTX_NOHEADER) != 0;
    c.dataStart = avio_tell(c.format->pb);
    if (c.dataStart < 0 || (c.headerless && !listStreamsOfPackets(c.format, c.source, c.dataStart)))
        return false;
    for (unsigned i = 0; i < c.format->nb_streams; ++i) {
        AVStream* s = c.format->streams[i];
        if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            c.stream = s;
            break;
        }
    }
    if (!c.stream)
        return false;
    AVCodecParameters* par = c.stream->codecpar;
    if (par->width != 0 || par->height != 0) {
        if (!sidesAllowed(par->width, par->height))
            return false;
    } else {
        // The header declares no size: the probe decodes, bounded by the limit.
        // The probe may find more streams than the header listed; the options
        // are the listed ones'.
        const unsigned listed = c.format->nb_streams;
        AVDictionary** options = static_cast<AVDictionary**>(av_calloc(listed, sizeof(AVDictionary*)));
        if (!options)
            return false;
        for (unsigned i = 0; i < listed; ++i)
            av_dict_set_int(&options[i], "max_pixels", kMovieMaxPixels, 0);
        int found = avformat_find_stream_info(c.format, options);
        for (unsigned i = 0; i < listed; ++i)
            av_dict_free(&options[i]);
        av_free(options);
        if (found < 0 || !sidesAllowed(par->width, par->height))
            return false;
    }
    if (c.stream->time_base.num <= 0 || c.stream->time_base.den <= 0)
        return false;
    c.decoder = avcodec_find_decoder(par->codec_id);
    return c.decoder != nullptr;
}

}  // namespace

struct MovieRecord {
    Container c;
    MovieTrackRecord track{this};
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* shown = nullptr;    // the frame the movie's time shows
    AVFrame* ahead = nullptr;    // the next frame, decoded but not yet shown
    AVFrame* scratch = nullptr;
    bool haveShown = false, haveAhead = false;
    bool demuxEnded = false, drained = false;
    SwsContext* sws = nullptr;
    int32_t width = 0, height = 0;
    int16_t depth = 24;
    double tick = 0;        // seconds per stream time unit
    double tolerance = 0;   // seconds a frame may start late and still count
    double frameLength = 0; // seconds, from the frame rate; 0 unknown
    int64_t start = 0;      // stream time of the first frame
    int64_t lastPts = AV_NOPTS_VALUE;
    bool atStart = true;    // decoding from the first frame on
    int64_t duration = 0;   // movie time units
    int64_t time = 0;       // movie time units
    MovieSurfaceRecord* surface = nullptr;
    bool surfaceCurrent = false;

    ~MovieRecord()
    {
        if (surface)
            surface->movie = nullptr;
        releaseFrames();
        av_frame_free(&shown);
        av_frame_free(&ahead);
        av_frame_free(&scratch);
        av_packet_free(&packet);
    }

    void releaseFrames()
    {
        avcodec_free_context(&codec);
        sws_freeContext(sws);
        sws = nullptr;
        if (shown)
            av_frame_unref(shown);
        if (ahead)
            av_frame_unref(ahead);
        if (scratch)
            av_frame_unref(scratch);
        haveShown = haveAhead = false;
        surfaceCurrent = false;
    }

    bool openDecoder()
    {
        codec = avcodec_alloc_context3(c.decoder);
        if (!codec || avcodec_parameters_to_context(codec, c.stream->codecpar) < 0)
            return false;
        codec->thread_count = 1;
        codec->max_pixels = kMovieMaxPixels;
        codec->pkt_timebase = c.stream->time_base;
        if (avcodec_open2(codec, c.decoder, nullptr) < 0)
            return false;
        demuxEnded = drained = false;
        lastPts = AV_NOPTS_VALUE;
        atStart = true;
        return true;
    }

    // The next frame in showing order into out; false at the end of the
    // stream. Packets the decoder refuses are skipped.
    bool decodeNext(AVFrame* out)
    {
        if (drained)
            return false;
        for (;;) {
            int r = avcodec_receive_frame(codec, out);
            if (r == 0) {
                ++framesDecoded;
                if (out->width > 0 && out->height > 0 && out->format >= 0 && stampFrame(out))
                    return true;
                av_frame_unref(out);
                continue;
            }
            if (r == AVERROR_EOF || demuxEnded) {
                drained = true;
                return false;
            }
            if (av_read_frame(c.format, packet) < 0) {
                demuxEnded = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == c.stream->index)
                avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
        }
    }

    // Every frame gets a stream time: its own, else one frame on from the last.
    // After a seek into the file, frames come without a time of their own
    // until a packet's time is reached (a program stream times only some
    // packets, and the times guessed from the packets before are off by a
    // frame there): those frames are passed over.
    bool stampFrame(AVFrame* frame)
    {
        if (frame->pts == AV_NOPTS_VALUE && lastPts == AV_NOPTS_VALUE && !atStart)
            return false;
        int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) {
            int64_t step = frameLength > 0 ? int64_t(std::llround(frameLength / tick)) : 1;
            pts = lastPts == AV_NOPTS_VALUE ? start : lastPts + (step > 0 ? step : 1);
        }
        frame->pts = pts;
        lastPts = pts;
        return true;
    }

    // The stream time of seconds from the first frame, kept far from overflow.
    int64_t streamTime(double seconds) const
    {
        const double units = std::floor(seconds / tick);
        return units >= double(INT64_MAX / 4) ? INT64_MAX / 4 : start + int64_t(units);
    }

    // Seconds from the first frame.
    double startOf(const AVFrame* frame) const { return double(frame->pts - start) * tick; }
    bool showsAt(const AVFrame* frame, double seconds) const { return startOf(frame) <= seconds + tolerance; }

    // Decodes forward: shown becomes the last frame starting by the time,
    // ahead the one after it.
    void decodeForward(double seconds)
    {
        for (;;) {
            AVFrame* next = scratch;
            if (haveAhead) {
                std::swap(ahead, scratch);
                next = scratch;
                haveAhead = false;
            } else if (!decodeNext(next)) {
                return;
            }
            if (!haveShown || showsAt(next, seconds)) {
                std::swap(shown, scratch);
                av_frame_unref(scratch);
                haveShown = true;
                surfaceCurrent = false;
                if (!showsAt(shown, seconds))
                    return;  // nothing starts earlier: the first frame shows
                continue;
            }
            std::swap(ahead, scratch);
            haveAhead = true;
            return;
        }
    }

    // Whether the frame of the time is reached by decoding on from here:
    // no key frame lies between the frames decoded and the time.
    bool reachForward(double seconds)
    {
        if (!haveShown || !showsAt(shown, seconds) || drained)
            return haveShown && showsAt(shown, seconds);
        const AVFrame* position = haveAhead ? ahead : shown;
        const AVIndexEntry* key =
            avformat_index_get_entry_from_timestamp(c.stream, streamTime(seconds), AVSEEK_FLAG_BACKWARD);
        if (key)
            return key->timestamp <= position->pts;
        return seconds - startOf(shown) <= kForwardWindow;
    }

    void seekTo(double seconds, bool fromStart)
    {
        const int64_t target = streamTime(seconds);
        atStart = fromStart || avformat_seek_file(c.format, c.stream->index, INT64_MIN, target, target, 0) < 0;
        // A program stream seeks by its packets' decoding times and lands on
        // any packet, a key frame or not: its start is the byte its packets
        // begin at.
        if (atStart && (c.headerless || av_seek_frame(c.format, c.stream->index, start, AVSEEK_FLAG_BACKWARD) < 0))
            av_seek_frame(c.format, -1, c.headerless ? c.dataStart : 0, AVSEEK_FLAG_BYTE);
        avcodec_flush_buffers(codec);
        if (haveAhead)
            av_frame_unref(ahead);
        haveAhead = false;
        demuxEnded = drained = false;
        lastPts = AV_NOPTS_VALUE;
    }

    // The stream time at which the last frame ends, from the packets at the
    // file's end; AV_NOPTS_VALUE when none is timed. Packets come in decoding
    // order, and a program stream times only some: the last frame shows as
    // long after the last packet's decoding time (packets without one a
    // frame after the packet before) as the first frame after the first
    // packet's. Reading begins again at the start.
    int64_t endOfPackets()
    {
        constexpr int64_t far = INT64_MAX / 4;
        auto near = [](int64_t t) { return t != AV_NOPTS_VALUE && t > -far && t < far; };
        const int64_t step = frameLength > 0 ? std::max<int64_t>(1, std::llround(frameLength / tick)) : 1;
        auto lengthOf = [step](const AVPacket* p) { return p->duration > 0 && p->duration < far ? p->duration : step; };
        int64_t delay = AV_NOPTS_VALUE;
        bool first = true;
        while (first && Clock::now() <= c.source.deadline && av_read_frame(c.format, packet) >= 0) {
            if (packet->stream_index == c.stream->index) {
                first = false;
                if (near(packet->dts) && near(c.stream->start_time) && c.stream->start_time >= packet->dts)
                    delay = c.stream->start_time - packet->dts;
            }
            av_packet_unref(packet);
        }
        int64_t end = AV_NOPTS_VALUE, decoded = AV_NOPTS_VALUE;
        const int64_t size = avio_size(c.format->pb);
        if (size > 0 && av_seek_frame(c.format, -1, std::max<int64_t>(0, size - kEndReadSize), AVSEEK_FLAG_BYTE) >= 0)
            while (Clock::now() <= c.source.deadline && av_read_frame(c.format, packet) >= 0) {
                if (packet->stream_index == c.stream->index) {
                    const int64_t length = lengthOf(packet);
                    if (near(packet->pts))
                        end = std::max(end, packet->pts + length);
                    if (near(packet->dts))
                        decoded = packet->dts;
                    else if (near(decoded))
                        decoded += length;
                    if (near(decoded) && near(delay))
                        end = std::max(end, decoded + length + delay);
                }
                av_packet_unref(packet);
            }
        seekTo(0, true);
        return end;
    }

    // Makes shown the frame of the movie's time; false when no frame decodes.
    bool findFrame()
    {
        if (!codec && !openDecoder())
            return false;
        const double seconds = double(time) / kMovieTimeScale;
        if (haveShown && showsAt(shown, seconds) && (drained || (haveAhead && !showsAt(ahead, seconds))))
            return true;
        if (reachForward(seconds)) {
            decodeForward(seconds);
            return haveShown;
        }
        // The frame held stays in shown until a decoded frame replaces it.
        const bool hadShown = haveShown;
        // A program or transport stream's seek lands on any packet, and
        // decoding begins at the key frame after it, which may lie past the
        // time: the seek goes back by a step that doubles then, so that it
        // costs about the distance to the key frame before the time, and
        // from the start only once the step reaches it.
        for (double back = 0;; back = back > 0 ? 2 * back : 1) {
            haveShown = false;
            seekTo(seconds - back, back >= seconds);
            decodeForward(seconds);
            if ((haveShown && showsAt(shown, seconds)) || atStart)
                break;
        }
        // Nothing decodes after the seek: the frame held stays drawn.
        if (!haveShown && hadShown)
            haveShown = true;
        return haveShown;
    }

    bool draw()
    {
        if (!surface)
            return false;
        c.startCall();
        if (!findFrame())
            return false;
        if (surfaceCurrent)
            return true;
        sws = sws_getCachedContext(sws, shown->width, shown->height, AVPixelFormat(shown->format), surface->width,
                                   surface->height, AV_PIX_FMT_ARGB, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!sws)
            return false;
        // A file may give any number as its colour matrix: it is read as a
        // number, never as the enumeration, and one outside the list is
        // unspecified.
        int space = AVCOL_SPC_UNSPECIFIED;
        static_assert(sizeof(shown->colorspace) == sizeof(space), "a colour space is an int");
        std::memcpy(&space, &shown->colorspace, sizeof(space));
        if (space < 0 || space >= AVCOL_SPC_NB)
            space = AVCOL_SPC_UNSPECIFIED;
        const int* table = sws_getCoefficients(space);
        int* inv;
        int* tab;
        int srcRange, dstRange, brightness, contrast, saturation;
        if (sws_getColorspaceDetails(sws, &inv, &srcRange, &tab, &dstRange, &brightness, &contrast, &saturation) >=
            0)
            sws_setColorspaceDetails(sws, table, shown->color_range == AVCOL_RANGE_JPEG, tab, 1, brightness,
                                     contrast, saturation);
        uint8_t* planes[4] = {surface->pixels, nullptr, nullptr, nullptr};
        int strides[4] = {surface->rowBytes, 0, 0, 0};
        if (sws_scale(sws, shown->data, shown->linesize, 0, shown->height, planes, strides) <= 0)
            return false;
        surfaceCurrent = true;
        surface->drawn = true;
        return true;
    }
};

namespace {

// Reads the movie's timing from the container and its first frame.
void readTiming(MovieRecord& m)
{
    AVStream* s = m.c.stream;
    m.tick = av_q2d(s->time_base);
    AVRational rate = s->avg_frame_rate.num > 0 && s->avg_frame_rate.den > 0 ? s->avg_frame_rate : s->r_frame_rate;
    m.frameLength = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0.0;
    if (m.frameLength > 3600.0)
        m.frameLength = 0.0;
    // Frame starts rounded to a clock that does not divide the frame length
    // (Matroska's milliseconds at 30 frames a second) may lie half a tick late.
    const double perFrame = m.frameLength / m.tick;
    const bool exact = m.frameLength > 0 && std::fabs(perFrame - std::nearbyint(perFrame)) < 1e-6;
    m.tolerance = 1.0 / kMovieTimeScale + (exact ? 0.0 : 0.5 * m.tick);

    double seconds = 0;
    if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
        seconds = double(s->duration) * m.tick;
    else if (m.c.format->duration != AV_NOPTS_VALUE && m.c.format->duration > 0)
        seconds = double(m.c.format->duration) / AV_TIME_BASE;
    else if (s->nb_frames > 0 && m.frameLength > 0)
        seconds = double(s->nb_frames) * m.frameLength;
    // A container without a header is timed from its packets' times, of
    // which a program stream gives only some: the frames after the last
    // timed one are counted too.
    if (m.c.headerless) {
        const int64_t end = m.endOfPackets();
        if (end != AV_NOPTS_VALUE && s->start_time != AV_NOPTS_VALUE && end - s->start_time > 0)
            seconds = std::max(seconds, double(end - s->start_time) * m.tick);
    }
    if (!(seconds > 0))
        seconds = m.frameLength > 0 ? m.frameLength : 1.0 / 25;  // one frame: a picture
    const double limit = double(INT64_MAX / 4) / kMovieTimeScale;
    m.duration = int64_t(std::llround((seconds < limit ? seconds : limit) * kMovieTimeScale));
}

Movie openMovie(int fd)
{
    auto* m = new (std::nothrow) MovieRecord;
    if (!m) {
        ::close(fd);
        return nullptr;
    }
    m->packet = av_packet_alloc();
    m->shown = av_frame_alloc();
    m->ahead = av_frame_alloc();
    m->scratch = av_frame_alloc();
    bool ok = m->packet && m->shown && m->ahead && m->scratch && openContainer(fd, m->c);
    if (ok) {
        m->tick = av_q2d(m->c.stream->time_base);
        m->start = m->c.stream->start_time != AV_NOPTS_VALUE ? m->c.stream->start_time : 0;
        ok = m->openDecoder();
    }
    // A movie is only a movie when its first frame decodes into pixels the
    // layer can convert.
    if (ok) {
        readTiming(*m);
        ok = m->decodeNext(m->shown) && sws_isSupportedInput(AVPixelFormat(m->shown->format)) > 0 &&
             sidesAllowed(m->shown->width, m->shown->height);
    }
    if (!ok) {
        delete m;
        return nullptr;
    }
    // The box is the first frame's size: a header may claim any size, and a
    // surface of the claim would cost what no frame of the file holds.
    m->width = m->shown->width;
    m->height = m->shown->height;
    // Movie time 0 is the first frame's start.
    m->haveShown = true;
    m->start = m->shown->pts;
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(m->shown->format));
    m->depth = d && (d->flags & AV_PIX_FMT_FLAG_ALPHA) ? 32 : 24;
    return m;
}

}  // namespace

// ---- start-up ----------------------------------------------------------

int movieInitialize()
{
    if (avformat_version() >> 16 != LIBAVFORMAT_VERSION_MAJOR || avcodec_version() >> 16 != LIBAVCODEC_VERSION_MAJOR ||
        swscale_version() >> 16 != LIBSWSCALE_VERSION_MAJOR || avutil_version() >> 16 != LIBAVUTIL_VERSION_MAJOR)
        return -1;
    // Damaged files are reported by the calls' answers, not on the terminal.
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

int movieEnterServices(MovieStillTest test)
{
    stillTest = test;
    servicesStarted = true;
    return 0;
}

// ---- files -------------------------------------------------------------

int moviePathToSpec(const unsigned char* lengthPrefixedPath, MovieFileSpec* spec)
{
    if (!lengthPrefixedPath || !spec || lengthPrefixedPath[0] == 0)
        return -1;
    const size_t n = lengthPrefixedPath[0];
    std::memcpy(spec->path, lengthPrefixedPath + 1, n);
    spec->path[n] = 0;
    return std::strlen(spec->path) == n ? 0 : -1;
}

int movieCanOpen(const MovieFileSpec* spec, uint8_t* asStill, uint8_t* asMovie)
{
    if (asStill)
        *asStill = 0;
    if (asMovie)
        *asMovie = 0;
    if (!servicesStarted || !spec)
        return -1;
    if (asStill && stillTest)
        *asStill = stillTest(spec->path) ? 1 : 0;
    if (asMovie) {
        Container c;
        *asMovie = openContainer(openRegularFile(spec->path), c) ? 1 : 0;
    }
    return 0;
}

int movieOpenFile(const MovieFileSpec* spec, int permission, int16_t* fileRef)
{
    if (!openFilesReady) {
        for (int& fd : openFiles)
            fd = -1;
        openFilesReady = true;
    }
    if (!spec || permission != 1 || !fileRef)
        return -1;
    for (int i = 0; i < kMaxOpenFiles; ++i) {
        if (openFiles[i] >= 0)
            continue;
        int fd = openRegularFile(spec->path);
        if (fd < 0)
            return -1;
        openFiles[i] = fd;
        *fileRef = int16_t(i + 1);
        return 0;
    }
    return -1;
}

void movieCloseFile(int16_t fileRef)
{
    if (!openFilesReady || fileRef < 1 || fileRef > kMaxOpenFiles || openFiles[fileRef - 1] < 0)
        return;
    ::close(openFiles[fileRef - 1]);
    openFiles[fileRef - 1] = -1;
}

Movie movieFromFile(int16_t fileRef, int16_t resourceId, int)
{
    if (!servicesStarted || !openFilesReady || resourceId != 0 || fileRef < 1 || fileRef > kMaxOpenFiles ||
        openFiles[fileRef - 1] < 0)
        return nullptr;
    int fd = ::fcntl(openFiles[fileRef - 1], F_DUPFD_CLOEXEC, 0);
    if (fd < 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    }
    return openMovie(fd);
}

void movieBox(Movie movie, MovieBox* box)
{
    if (!box)
        return;
    *box = MovieBox{0, 0, 0, 0};
    if (movie) {
        box->bottom = int16_t(movie->height);
        box->right = int16_t(movie->width);
    }
}

// ---- controller --------------------------------------------------------

MovieController movieNewController(Movie movie, const MovieBox*, int32_t)
{
    return movie ? new (std::nothrow) MovieControllerRecord{movie} : nullptr;
}

int movieControllerTimeScale(MovieController controller, int32_t* scale)
{
    if (!controller || !scale)
        return -1;
    *scale = kMovieTimeScale;
    return 0;
}

void movieDisposeController(MovieController controller)
{
    delete controller;
}

// ---- surfaces ----------------------------------------------------------

MovieSurface movieNewSurface(int depth, const MovieBox* box)
{
    if (depth != 32 || !box)
        return nullptr;
    const int w = box->right - box->left, h = box->bottom - box->top;
    if (!sidesAllowed(w, h))
        return nullptr;
    auto* s = new (std::nothrow) MovieSurfaceRecord;
    if (!s)
        return nullptr;
    s->width = w;
    s->height = h;
    s->rowBytes = w * 4;
    s->pixels = static_cast<uint8_t*>(av_mallocz(size_t(s->rowBytes) * size_t(h)));
    if (!s->pixels) {
        delete s;
        return nullptr;
    }
    return s;
}

void movieSetSurface(Movie movie, MovieSurface surface)
{
    if (!movie)
        return;
    if (movie->surface)
        movie->surface->movie = nullptr;
    movie->surface = surface;
    movie->surfaceCurrent = false;
    if (surface) {
        if (surface->movie && surface->movie != movie)
            surface->movie->surface = nullptr;
        surface->movie = movie;
    }
}

MoviePixelMap movieSurfacePixels(MovieSurface surface)
{
    return surface && surface->drawn ? surface : nullptr;
}

bool movieLockPixels(MoviePixelMap pixels)
{
    return pixels != nullptr && pixels->pixels != nullptr;
}

void movieUnlockPixels(MoviePixelMap) {}

uint8_t* moviePixelBase(MoviePixelMap pixels)
{
    return pixels ? pixels->pixels : nullptr;
}

int32_t moviePixelRowBytes(MoviePixelMap pixels)
{
    return pixels ? pixels->rowBytes : 0;
}

void movieDisposeSurface(MovieSurface surface)
{
    if (!surface)
        return;
    if (surface->movie)
        surface->movie->surface = nullptr;
    av_free(surface->pixels);
    delete surface;
}

// ---- tracks and time ---------------------------------------------------

MovieTrack movieIndexedTrack(Movie movie, int32_t index, uint32_t mediaType, int)
{
    return movie && index == 1 && mediaType == kMovieVideoType ? &movie->track : nullptr;
}

int64_t movieTrackDuration(MovieTrack track)
{
    return track ? track->movie->duration : 0;
}

int movieTrackSampleDescription(MovieTrack track, MovieSampleDescription* description)
{
    if (!track || !description)
        return -1;
    description->width = track->movie->width;
    description->height = track->movie->height;
    description->depth = track->movie->depth;
    return 0;
}

int64_t movieNextVideoTime(Movie movie, int64_t from)
{
    if (!movie)
        return -1;
    if (from < 0)
        from = 0;
    return from < movie->duration ? from : -1;
}

void movieSetTime(Movie movie, int64_t time)
{
    if (movie)
        movie->time = time < 0 ? 0 : time;
}

void movieTask(Movie movie, int32_t)
{
    if (movie)
        movie->draw();
}

void movieReleaseFrames(Movie movie)
{
    if (movie)
        movie->releaseFrames();
}

void movieDispose(Movie movie)
{
    delete movie;
}

int64_t movieFramesDecoded()
{
    return framesDecoded;
}
