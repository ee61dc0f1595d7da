#include "record/video_sink.h"

#include <aom/aom_encoder.h>
#include <aom/aomcx.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

namespace rays {

namespace {
// Milliseconds: the moments the frames came on view, as Matroska keeps them.
constexpr AVRational MillisecondBase{1, 1000};
// Each page pixel was 1.2 times as tall as wide on the 4:3 screen.
constexpr AVRational FourThreeSample{5, 6};
// A key frame costs the whole page, and the five pages after it are coded
// afresh, since a key frame fills every reference with itself: some 80 kB
// each time against some 30 bytes a frame in between. Every half minute
// keeps a player's seeks quick and the file a few kilobytes a second.
constexpr std::chrono::milliseconds KeyFrameEvery{30'000};
// libaom's quickest setting that still codes new pictures losslessly: at 7
// and over (libaom 3.6) its real-time search leaves errors in them. A copy
// of a reference has nothing to get wrong, and a quicker search finds it in
// a quarter of the time.
constexpr int EncoderSpeed = 6;
constexpr int CopySpeed = 8;
constexpr int IoBufferSize = 64 * 1024;

aom_svc_ref_frame_config_t referenceConfig(const ReferenceSlots::Plan& plan) {
    // Seven named references (LAST, LAST2, LAST3, GOLDEN, BWDREF, ALTREF2,
    // ALTREF) point into the eight slots. libaom keeps a frame in a slot
    // only when one of the names points at it, so a new frame's slot is
    // named ALTREF, though nothing is predicted from it.
    constexpr int Last = 0;
    constexpr int Altref = 6;
    aom_svc_ref_frame_config_t config{};
    switch (plan.kind) {
        case ReferenceSlots::Kind::Key:
            for (int& refresh : config.refresh) refresh = 1;
            break;
        case ReferenceSlots::Kind::Repeat:
            for (int& slot : config.ref_idx) slot = plan.slot;
            config.reference[Last] = 1;
            break;
        case ReferenceSlots::Kind::New:
            for (int& slot : config.ref_idx) slot = plan.sources[0];
            for (int i = 0; i < plan.sourceCount; ++i) {
                config.ref_idx[i] = plan.sources[static_cast<std::size_t>(i)];
                config.reference[i] = 1;
            }
            config.ref_idx[Altref] = plan.slot;
            config.refresh[plan.slot] = 1;
            break;
    }
    return config;
}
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

std::optional<std::string> VideoSink::encoderFailure() const {
    const char* detail = aom_codec_error_detail(codec_);
    return std::string("the AV1 encoder failed: ") + (detail ? detail : aom_codec_error(codec_));
}

bool VideoSink::startEncoder(std::string& why) {
    aom_codec_iface_t* av1 = aom_codec_av1_cx();
    aom_codec_enc_cfg_t config;
    if (aom_codec_enc_config_default(av1, &config, AOM_USAGE_REALTIME) != AOM_CODEC_OK) {
        why = "libaom cannot encode AV1 in real time";
        return false;
    }
    config.g_w = ScreenWidth;
    config.g_h = ScreenHeight;
    config.g_profile = 1;  // High: 4:4:4, which the RGB planes need
    config.g_timebase = {1, 1000};
    config.g_threads = 1;
    // Out in the order in, one packet for each frame, no look-ahead.
    config.g_lag_in_frames = 0;
    config.g_pass = AOM_RC_ONE_PASS;
    config.rc_end_usage = AOM_Q;
    config.rc_min_quantizer = 0;
    config.rc_max_quantizer = 0;
    config.kf_mode = AOM_KF_DISABLED;  // the sink places the key frames
    codec_ = new aom_codec_ctx_t{};
    if (aom_codec_enc_init(codec_, av1, &config, 0) != AOM_CODEC_OK) {
        why = "cannot start the AV1 encoder: " + *encoderFailure();
        delete codec_;
        codec_ = nullptr;
        return false;
    }
    // One layer whose references the sink sets frame by frame.
    aom_svc_params_t layers{};
    layers.number_spatial_layers = 1;
    layers.number_temporal_layers = 1;
    layers.scaling_factor_num[0] = 1;
    layers.scaling_factor_den[0] = 1;
    layers.framerate_factor[0] = 1;
    speed_ = EncoderSpeed;
    // The RGB planes as they are (identity matrix, full range, sRGB), the
    // page's dots coded as the screen content they are (palettes, copies).
    const bool set =
        aom_codec_control(codec_, AV1E_SET_LOSSLESS, 1) == AOM_CODEC_OK &&
        aom_codec_control(codec_, AOME_SET_CPUUSED, speed_) == AOM_CODEC_OK &&
        aom_codec_control(codec_, AV1E_SET_TUNE_CONTENT, AOM_CONTENT_SCREEN) == AOM_CODEC_OK &&
        aom_codec_control(codec_, AV1E_SET_COLOR_PRIMARIES, AOM_CICP_CP_BT_709) == AOM_CODEC_OK &&
        aom_codec_control(codec_, AV1E_SET_TRANSFER_CHARACTERISTICS, AOM_CICP_TC_SRGB) ==
            AOM_CODEC_OK &&
        aom_codec_control(codec_, AV1E_SET_MATRIX_COEFFICIENTS, AOM_CICP_MC_IDENTITY) ==
            AOM_CODEC_OK &&
        aom_codec_control(codec_, AV1E_SET_COLOR_RANGE, AOM_CR_FULL_RANGE) == AOM_CODEC_OK &&
        aom_codec_control(codec_, AV1E_SET_SVC_PARAMS, &layers) == AOM_CODEC_OK;
    if (!set) {
        why = "cannot set up the AV1 encoder: " + *encoderFailure();
        return false;
    }
    image_ = aom_img_alloc(nullptr, AOM_IMG_FMT_I444, ScreenWidth, ScreenHeight, 16);
    if (!image_) {
        why = "out of memory";
        return false;
    }
    image_->mc = AOM_CICP_MC_IDENTITY;
    image_->range = AOM_CR_FULL_RANGE;

    AVCodecParameters& stream = *stream_->codecpar;
    stream.codec_type = AVMEDIA_TYPE_VIDEO;
    stream.codec_id = AV_CODEC_ID_AV1;
    stream.profile = FF_PROFILE_AV1_HIGH;
    stream.width = ScreenWidth;
    stream.height = ScreenHeight;
    stream.format = AV_PIX_FMT_GBRP;
    stream.color_space = AVCOL_SPC_RGB;
    stream.color_range = AVCOL_RANGE_JPEG;
    stream.color_primaries = AVCOL_PRI_BT709;
    stream.color_trc = AVCOL_TRC_IEC61966_2_1;
    stream.sample_aspect_ratio = FourThreeSample;
    // The sequence header, from which the containers make their AV1
    // configuration record.
    aom_fixed_buf_t* header = aom_codec_get_global_headers(codec_);
    if (!header) {
        why = "the AV1 encoder gave no sequence header";
        return false;
    }
    stream.extradata = static_cast<std::uint8_t*>(
        av_mallocz(header->sz + static_cast<std::size_t>(AV_INPUT_BUFFER_PADDING_SIZE)));
    if (stream.extradata) {
        std::memcpy(stream.extradata, header->buf, header->sz);
        stream.extradata_size = static_cast<int>(header->sz);
    }
    std::free(header->buf);
    std::free(header);
    if (!stream.extradata) {
        why = "out of memory";
        return false;
    }
    return true;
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
    sink->stream_ = avformat_new_stream(sink->format_, nullptr);
    sink->packet_ = av_packet_alloc();
    if (!sink->stream_ || !sink->packet_) {
        why = "out of memory";
        return nullptr;
    }
    if (!sink->startEncoder(why)) return nullptr;
    sink->stream_->time_base = MillisecondBase;
    sink->stream_->sample_aspect_ratio = FourThreeSample;

    AVDictionary* muxing = nullptr;
    // MP4 in fragments of a second, each whole once written, key frame or
    // not; Matroska's clusters a second long at most, so a full disk costs
    // a second.
    av_dict_set(&muxing, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    av_dict_set(&muxing, "frag_duration", "1000000", 0);
    av_dict_set(&muxing, "cluster_time_limit", "1000", 0);
    const int error = avformat_write_header(sink->format_, &muxing);
    av_dict_free(&muxing);
    if (error < 0) {
        why = *sink->reason(error);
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
    if (codec_) {
        aom_codec_destroy(codec_);
        delete codec_;
        codec_ = nullptr;
    }
    if (image_) {
        aom_img_free(image_);
        image_ = nullptr;
    }
    av_packet_free(&packet_);
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

std::optional<std::string> VideoSink::add(const Page& page, Milliseconds start,
                                          Milliseconds duration) {
    // The planes in AV1's order for RGB: green, blue, red.
    for (int y = 0; y < ScreenHeight; ++y) {
        std::uint8_t* g = image_->planes[0] + static_cast<std::ptrdiff_t>(y) * image_->stride[0];
        std::uint8_t* b = image_->planes[1] + static_cast<std::ptrdiff_t>(y) * image_->stride[1];
        std::uint8_t* r = image_->planes[2] + static_cast<std::ptrdiff_t>(y) * image_->stride[2];
        for (int x = 0; x < ScreenWidth; ++x) {
            const Rgb c = paletteColour(page[static_cast<std::size_t>(y * ScreenWidth + x)] & 0x0F);
            g[x] = c.g;
            b[x] = c.b;
            r[x] = c.r;
        }
    }
    const bool key = !lastKey_ || start - *lastKey_ >= KeyFrameEvery;
    if (key) lastKey_ = start;
    const auto plan =
        slots_->place(page, key ? ReferenceSlots::Frame::Key : ReferenceSlots::Frame::Any);
    aom_svc_layer_id_t layer{};
    aom_svc_ref_frame_config_t references = referenceConfig(plan);
    const int speed = plan.kind == ReferenceSlots::Kind::Repeat ? CopySpeed : EncoderSpeed;
    if (speed != speed_) {
        if (aom_codec_control(codec_, AOME_SET_CPUUSED, speed) != AOM_CODEC_OK)
            return encoderFailure();
        speed_ = speed;
    }
    if (aom_codec_control(codec_, AV1E_SET_SVC_LAYER_ID, &layer) != AOM_CODEC_OK ||
        aom_codec_control(codec_, AV1E_SET_SVC_REF_FRAME_CONFIG, &references) != AOM_CODEC_OK ||
        aom_codec_encode(codec_, image_, start.count(),
                         static_cast<unsigned long>(duration.count()),
                         key ? AOM_EFLAG_FORCE_KF : 0) != AOM_CODEC_OK)
        return encoderFailure();
    return writePackets();
}

std::optional<std::string> VideoSink::writePackets() {
    aom_codec_iter_t at = nullptr;
    while (const aom_codec_cx_pkt_t* made = aom_codec_get_cx_data(codec_, &at)) {
        if (made->kind != AOM_CODEC_CX_FRAME_PKT) continue;
        const auto& frame = made->data.frame;
        if (av_new_packet(packet_, static_cast<int>(frame.sz)) < 0)
            return std::string("out of memory");
        std::memcpy(packet_->data, frame.buf, frame.sz);
        packet_->pts = frame.pts;
        packet_->dts = frame.pts;
        packet_->duration = static_cast<std::int64_t>(frame.duration);
        if (frame.flags & AOM_FRAME_IS_KEY) packet_->flags |= AV_PKT_FLAG_KEY;
        av_packet_rescale_ts(packet_, MillisecondBase, stream_->time_base);
        packet_->stream_index = stream_->index;
        const int error = av_write_frame(format_, packet_);
        av_packet_unref(packet_);
        if (error < 0) return reason(error);
    }
    return std::nullopt;
}

std::optional<std::string> VideoSink::finish() {
    if (aom_codec_encode(codec_, nullptr, 0, 0, 0) != AOM_CODEC_OK) return encoderFailure();
    if (auto failure = writePackets()) return failure;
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
