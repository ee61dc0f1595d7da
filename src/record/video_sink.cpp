#include "record/video_sink.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace rays {

namespace {
// Milliseconds: the moments the frames came on view, as Matroska keeps them.
constexpr AVRational MillisecondBase{1, 1000};
// Each page pixel was 1.2 times as tall as wide on the 4:3 screen.
constexpr AVRational FourThreeSample{5, 6};
// A key frame at least every few seconds, so a player can seek and a cut
// MP4 keeps all but its last fragment.
constexpr int KeyFrameInterval = 300;
constexpr int IoBufferSize = 64 * 1024;
}  // namespace

int VideoSink::writeOut(void* self, std::uint8_t* bytes, int size) {
    auto& sink = *static_cast<VideoSink*>(self);
    int done = 0;
    while (done < size) {
        const ssize_t written =
            ::write(sink.fd_, bytes + done, static_cast<std::size_t>(size - done));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            const int error = written < 0 ? errno : ENOSPC;
            sink.writeFailure_ = std::strerror(error);
            return AVERROR(error);
        }
        done += static_cast<int>(written);
    }
    return size;
}

std::int64_t VideoSink::seekTo(void* self, std::int64_t offset, int whence) {
    auto& sink = *static_cast<VideoSink*>(self);
    if (whence == AVSEEK_SIZE) {
        const off_t here = ::lseek(sink.fd_, 0, SEEK_CUR);
        const off_t size = ::lseek(sink.fd_, 0, SEEK_END);
        ::lseek(sink.fd_, here, SEEK_SET);
        return size;
    }
    const off_t at = ::lseek(sink.fd_, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : at;
}

std::optional<std::string> VideoSink::reason(int error) const {
    if (!writeFailure_.empty()) return writeFailure_;
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return std::string(text);
}

std::unique_ptr<VideoSink> VideoSink::open(int fd, const std::string& path, std::string& why) {
    std::unique_ptr<VideoSink> sink(new VideoSink());
    sink->fd_ = fd;
    av_log_set_level(AV_LOG_QUIET);
    const AVOutputFormat* container = av_guess_format(nullptr, path.c_str(), nullptr);
    if (!container ||
        avformat_alloc_output_context2(&sink->format_, container, nullptr, path.c_str()) < 0) {
        why = "FFmpeg has no muxer for this file's name";
        return nullptr;
    }
    const AVCodec* codec = avcodec_find_encoder_by_name("libvpx-vp9");
    if (!codec) {
        why = "FFmpeg has no VP9 encoder (libvpx)";
        return nullptr;
    }
    auto* buffer = static_cast<unsigned char*>(av_malloc(IoBufferSize));
    sink->io_ = avio_alloc_context(buffer, IoBufferSize, 1, sink.get(), nullptr,
                                   &VideoSink::writeOut, &VideoSink::seekTo);
    if (!sink->io_) {
        av_free(buffer);
        why = "out of memory";
        return nullptr;
    }
    sink->format_->pb = sink->io_;
    sink->format_->flags |= AVFMT_FLAG_CUSTOM_IO;

    sink->codec_ = avcodec_alloc_context3(codec);
    sink->stream_ = avformat_new_stream(sink->format_, nullptr);
    sink->frame_ = av_frame_alloc();
    sink->packet_ = av_packet_alloc();
    if (!sink->codec_ || !sink->stream_ || !sink->frame_ || !sink->packet_) {
        why = "out of memory";
        return nullptr;
    }
    AVCodecContext& c = *sink->codec_;
    c.width = ScreenWidth;
    c.height = ScreenHeight;
    // The RGB planes themselves: lossless VP9 of them decodes to the page's
    // colours exactly, where a YUV conversion would round some of them.
    c.pix_fmt = AV_PIX_FMT_GBRP;
    c.colorspace = AVCOL_SPC_RGB;
    c.color_range = AVCOL_RANGE_JPEG;
    c.time_base = MillisecondBase;
    c.sample_aspect_ratio = FourThreeSample;
    c.gop_size = KeyFrameInterval;
    c.thread_count = 1;
    if (sink->format_->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "lossless", "1", 0);
    // Quick rather than small: the picture is tiny, and the encoder must
    // keep up with a frame at every refresh.
    av_dict_set(&options, "deadline", "realtime", 0);
    av_dict_set(&options, "cpu-used", "8", 0);
    // Out in the order in, one packet for each frame, no look-ahead.
    av_dict_set(&options, "lag-in-frames", "0", 0);
    int error = avcodec_open2(sink->codec_, codec, &options);
    av_dict_free(&options);
    if (error < 0) {
        why = "cannot start the VP9 encoder: " + *sink->reason(error);
        return nullptr;
    }
    avcodec_parameters_from_context(sink->stream_->codecpar, sink->codec_);
    sink->stream_->time_base = MillisecondBase;
    sink->stream_->sample_aspect_ratio = FourThreeSample;

    AVDictionary* muxing = nullptr;
    // MP4 in fragments, each whole once written; Matroska's clusters a
    // second long at most, so a full disk costs a second.
    av_dict_set(&muxing, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    av_dict_set(&muxing, "cluster_time_limit", "1000", 0);
    error = avformat_write_header(sink->format_, &muxing);
    av_dict_free(&muxing);
    if (error < 0) {
        why = *sink->reason(error);
        return nullptr;
    }
    sink->headerWritten_ = true;

    sink->frame_->format = AV_PIX_FMT_GBRP;
    sink->frame_->width = ScreenWidth;
    sink->frame_->height = ScreenHeight;
    sink->frame_->sample_aspect_ratio = FourThreeSample;
    if (av_frame_get_buffer(sink->frame_, 0) < 0) {
        why = "out of memory";
        return nullptr;
    }
    return sink;
}

VideoSink::~VideoSink() { close(); }

void VideoSink::close() {
    if (format_) {
        if (io_) avio_flush(io_);
        avformat_free_context(format_);
        format_ = nullptr;
    }
    if (io_) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    avcodec_free_context(&codec_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

std::optional<std::string> VideoSink::add(const Page& page, Milliseconds start,
                                          Milliseconds duration) {
    if (av_frame_make_writable(frame_) < 0) return std::string("out of memory");
    // GBRP: plane 0 green, 1 blue, 2 red.
    for (int y = 0; y < ScreenHeight; ++y) {
        std::uint8_t* g = frame_->data[0] + static_cast<std::ptrdiff_t>(y) * frame_->linesize[0];
        std::uint8_t* b = frame_->data[1] + static_cast<std::ptrdiff_t>(y) * frame_->linesize[1];
        std::uint8_t* r = frame_->data[2] + static_cast<std::ptrdiff_t>(y) * frame_->linesize[2];
        for (int x = 0; x < ScreenWidth; ++x) {
            const Rgb c = paletteColour(page[static_cast<std::size_t>(y * ScreenWidth + x)] & 0x0F);
            g[x] = c.g;
            b[x] = c.b;
            r[x] = c.r;
        }
    }
    frame_->pts = start.count();
    durations_.push_back(duration.count());
    if (auto failure = encode(frame_)) return failure;
    return std::nullopt;
}

std::optional<std::string> VideoSink::encode(const AVFrame* frame) {
    int error = avcodec_send_frame(codec_, frame);
    if (error < 0) return reason(error);
    for (;;) {
        error = avcodec_receive_packet(codec_, packet_);
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return std::nullopt;
        if (error < 0) return reason(error);
        if (!durations_.empty()) {
            packet_->duration = durations_.front();
            durations_.pop_front();
        }
        av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
        packet_->stream_index = stream_->index;
        error = av_write_frame(format_, packet_);
        av_packet_unref(packet_);
        if (error < 0) return reason(error);
    }
}

std::optional<std::string> VideoSink::finish() {
    if (auto failure = encode(nullptr)) return failure;
    const int error = av_write_trailer(format_);
    if (error < 0) return reason(error);
    avio_flush(io_);
    if (io_->error < 0) return reason(io_->error);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return std::string(std::strerror(errno));
    return std::nullopt;
}

}  // namespace rays
