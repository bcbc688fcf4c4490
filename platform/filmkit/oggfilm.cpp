/*
 * oggfilm.cpp -- Ogg demultiplexing with libogg, pictures with libtheoradec, sound with
 * libvorbis. Pages are read in small chunks and handed to the stream they belong to;
 * libogg keeps each stream's packets until they are decoded, so the picture and the
 * sound can be decoded at their own pace from one pass over the file.
 */
#include "platform/filmkit/oggfilm.h"

#include <math.h>
#include <string.h>

#include "platform/filmkit/theoraplayer/theoraplayer.h"

namespace theoraplayer {

namespace {

const int kHeaderPackets = 3; /* identification, comment, setup: both codecs */

bool is_theora_head(const ogg_packet &op)
{
    return op.bytes >= 7 && op.packet[0] == 0x80 && memcmp(op.packet + 1, "theora", 6) == 0;
}

bool is_vorbis_head(const ogg_packet &op)
{
    return op.bytes >= 7 && op.packet[0] == 0x01 && memcmp(op.packet + 1, "vorbis", 6) == 0;
}

} // namespace

OggFilm::OggFilm(DataSource *source) : source_(source)
{
    ogg_sync_init(&sync_);
    th_info_init(&info_);
    th_comment_init(&comment_);
    vorbis_info_init(&vorbisInfo_);
    vorbis_comment_init(&vorbisComment_);
    memset(&picture_, 0, sizeof picture_);
}

OggFilm::~OggFilm()
{
    if (decoder_)
        th_decode_free(decoder_);
    th_setup_free(setup_);
    th_comment_clear(&comment_);
    th_info_clear(&info_);
    if (vorbisReady_) {
        vorbis_block_clear(&vorbisBlock_);
        vorbis_dsp_clear(&vorbisDsp_);
    }
    vorbis_comment_clear(&vorbisComment_);
    vorbis_info_clear(&vorbisInfo_);
    if (pictureStreamMade_)
        ogg_stream_clear(&pictureStream_);
    if (soundStreamMade_)
        ogg_stream_clear(&soundStream_);
    ogg_sync_clear(&sync_);
}

bool OggFilm::readChunk()
{
    if (fileEnded_)
        return false;
    char *buffer = ogg_sync_buffer(&sync_, OGGFILM_READ_CHUNK);
    if (!buffer) {
        fileEnded_ = true;
        return false;
    }
    int n;
    try {
        n = source_->read(buffer, OGGFILM_READ_CHUNK);
    } catch (const Exception &) {
        throw; /* the file did not open: the clip's creator hears of it */
    } catch (const std::exception &e) {
        /* A source that fails mid-film ends it like a cut file. */
        readError_ = std::string("reading failed: ") + e.what();
        n = 0;
    }
    if (n <= 0) {
        fileEnded_ = true;
        return false;
    }
    if (n > OGGFILM_READ_CHUNK)
        n = OGGFILM_READ_CHUNK;
    ogg_sync_wrote(&sync_, n);
    bytesRead_ += n;
    return true;
}

OggFilm::PullResult OggFilm::pullPage(ogg_page *og)
{
    for (;;) {
        int r = ogg_sync_pageout(&sync_, og);
        if (r == 1) {
            pagesRead_++;
            return PULL_PAGE;
        }
        /* Bytes skipped before the first page are tolerated; once pages have been read,
         * a skip means a page failed its checksum or was cut. */
        if (r < 0 && pagesRead_ > 0)
            return PULL_DAMAGED;
        /* A source with no page in it (a device of zeros or noise) would be read for
         * ever: the search for the first page has the header scan's bound. */
        if (pagesRead_ == 0 && bytesRead_ > OGGFILM_MAX_HEADER_SCAN)
            return PULL_END;
        if (r == 0 && !readChunk())
            return PULL_END;
    }
}

bool OggFilm::checkPictureHeader(std::string *error)
{
    char msg[160] = "";
    const th_info &ti = info_;
    if (ti.pic_width < 1 || ti.pic_height < 1 || ti.pic_width > THEORAPLAYER_MAX_SIDE ||
        ti.pic_height > THEORAPLAYER_MAX_SIDE || ti.frame_width > THEORAPLAYER_MAX_SIDE + 16 ||
        ti.frame_height > THEORAPLAYER_MAX_SIDE + 16)
        snprintf(msg, sizeof msg, "picture of %ux%u (frame %ux%u) outside 1..%d a side", ti.pic_width,
                 ti.pic_height, ti.frame_width, ti.frame_height, THEORAPLAYER_MAX_SIDE);
    else if ((uint64_t)ti.pic_x + ti.pic_width > ti.frame_width || (uint64_t)ti.pic_y + ti.pic_height > ti.frame_height)
        snprintf(msg, sizeof msg, "picture %ux%u at %u,%u lies outside its %ux%u frame", ti.pic_width, ti.pic_height,
                 ti.pic_x, ti.pic_y, ti.frame_width, ti.frame_height);
    else if (ti.fps_numerator == 0 || ti.fps_denominator == 0 || ti.fps_numerator > 0x7fffffffu ||
             ti.fps_denominator > 0x7fffffffu)
        snprintf(msg, sizeof msg, "frame rate %u/%u", ti.fps_numerator, ti.fps_denominator);
    else if (ti.pixel_fmt != TH_PF_420 && ti.pixel_fmt != TH_PF_422 && ti.pixel_fmt != TH_PF_444)
        snprintf(msg, sizeof msg, "unknown pixel format %d", (int)ti.pixel_fmt);
    if (!msg[0])
        return true;
    *error = std::string("impossible picture header: ") + msg;
    return false;
}

bool OggFilm::open(std::string *error)
{
    int pictureHeaders = 0, soundHeaders = 0;
    ogg_page og;
    ogg_packet op;
    for (;;) {
        if (pictureStreamMade_ && pictureHeaders == kHeaderPackets &&
            (!soundStreamMade_ || soundHeaders == kHeaderPackets))
            break;
        if (bytesRead_ > OGGFILM_MAX_HEADER_SCAN) {
            *error = "no complete film headers in the first 4 MiB";
            return false;
        }
        PullResult pr = pullPage(&og);
        if (pr == PULL_END) {
            *error = !readError_.empty()                  ? readError_
                     : bytesRead_ > OGGFILM_MAX_HEADER_SCAN ? "not an Ogg file (no page in the first 4 MiB)"
                     : pagesRead_ == 0   ? "not an Ogg file (no page found)"
                     : !pictureStreamMade_ ? "no Theora picture stream"
                                           : "the file ends inside its headers";
            return false;
        }
        if (pr == PULL_DAMAGED) {
            *error = "damaged page among the headers";
            return false;
        }
        const int serial = ogg_page_serialno(&og);
        if (ogg_page_bos(&og)) {
            if (nonHeadSeen_) {
                *error = "a stream head after the header pages";
                return false;
            }
            ogg_stream_state probe;
            ogg_stream_init(&probe, serial);
            ogg_stream_pagein(&probe, &og);
            bool adopted = false;
            if (ogg_stream_packetout(&probe, &op) == 1) {
                if (!pictureStreamMade_ && is_theora_head(op)) {
                    if (th_decode_headerin(&info_, &comment_, &setup_, &op) < 0) {
                        ogg_stream_clear(&probe);
                        *error = "damaged picture header";
                        return false;
                    }
                    /* Sizes and rate are checked before anything is allocated for them. */
                    if (!checkPictureHeader(error)) {
                        ogg_stream_clear(&probe);
                        return false;
                    }
                    pictureStream_ = probe;
                    pictureStreamMade_ = adopted = true;
                    pictureSerial_ = serial;
                    pictureHeaders = 1;
                } else if (!soundStreamMade_ && is_vorbis_head(op)) {
                    if (vorbis_synthesis_headerin(&vorbisInfo_, &vorbisComment_, &op) < 0) {
                        ogg_stream_clear(&probe);
                        *error = "damaged sound header";
                        return false;
                    }
                    if (vorbisInfo_.channels < 1 || vorbisInfo_.channels > THEORAPLAYER_MAX_CHANNELS ||
                        vorbisInfo_.rate < 1 || vorbisInfo_.rate > THEORAPLAYER_MAX_FREQUENCY) {
                        ogg_stream_clear(&probe);
                        char msg[120];
                        snprintf(msg, sizeof msg, "impossible sound header: %d channels at %ld Hz",
                                 vorbisInfo_.channels, vorbisInfo_.rate);
                        *error = msg;
                        return false;
                    }
                    soundStream_ = probe;
                    soundStreamMade_ = adopted = true;
                    soundSerial_ = serial;
                    soundHeaders = 1;
                }
            }
            if (!adopted)
                ogg_stream_clear(&probe); /* a stream the kit does not play */
            continue;
        }
        nonHeadSeen_ = true;
        if (!pictureStreamMade_) {
            *error = "no Theora picture stream";
            return false;
        }
        if (serial == pictureSerial_)
            ogg_stream_pagein(&pictureStream_, &og);
        else if (soundStreamMade_ && serial == soundSerial_)
            ogg_stream_pagein(&soundStream_, &og);
        else
            continue;
        while (pictureHeaders < kHeaderPackets) {
            int r = ogg_stream_packetout(&pictureStream_, &op);
            if (r == 0)
                break;
            if (r < 0 || th_decode_headerin(&info_, &comment_, &setup_, &op) <= 0) {
                *error = "damaged picture header";
                return false;
            }
            pictureHeaders++;
        }
        while (soundStreamMade_ && soundHeaders < kHeaderPackets) {
            int r = ogg_stream_packetout(&soundStream_, &op);
            if (r == 0)
                break;
            if (r < 0 || vorbis_synthesis_headerin(&vorbisInfo_, &vorbisComment_, &op) < 0) {
                *error = "damaged sound header";
                return false;
            }
            soundHeaders++;
        }
    }

    decoder_ = th_decode_alloc(&info_, setup_);
    if (!decoder_) {
        *error = "the Theora decoder refused the picture header";
        return false;
    }
    if (soundStreamMade_) {
        if (vorbis_synthesis_init(&vorbisDsp_, &vorbisInfo_) != 0) {
            *error = "the Vorbis decoder refused the sound header";
            return false;
        }
        vorbis_block_init(&vorbisDsp_, &vorbisBlock_);
        vorbisReady_ = true;
    }
    header_.width = (int)info_.pic_width;
    header_.height = (int)info_.pic_height;
    header_.picX = (int)info_.pic_x;
    header_.picY = (int)info_.pic_y;
    header_.pixelFormat = (int)info_.pixel_fmt;
    header_.fpsNumerator = (int)info_.fps_numerator;
    header_.fpsDenominator = (int)info_.fps_denominator;
    header_.hasSound = soundStreamMade_;
    header_.channels = soundStreamMade_ ? vorbisInfo_.channels : 0;
    header_.frequency = soundStreamMade_ ? (int)vorbisInfo_.rate : 0;
    return true;
}

OggFilm::Result OggFilm::damaged(const std::string &what)
{
    error_ = what;
    return RESULT_DAMAGED;
}

OggFilm::Result OggFilm::routeNextPage()
{
    /* Past damage nothing more is read: what the streams hold from before it is still
     * decoded, and each stream ends where it runs out. */
    if (!broken_.empty())
        return damaged(broken_);
    ogg_page og;
    PullResult pr = pullPage(&og);
    if (pr != PULL_PAGE) {
        broken_ = pr != PULL_END        ? "damaged page (checksum or length)"
                  : !readError_.empty() ? readError_
                                        : "the file ends before the film's last page";
        return damaged(broken_);
    }
    const int serial = ogg_page_serialno(&og);
    if (ogg_page_bos(&og)) {
        /* Before any data page (after a rewind) these are the heads of our streams;
         * after one, a new film chained behind this one: ours ends here. */
        if (nonHeadSeen_) {
            chained_ = true;
            return RESULT_OK;
        }
    } else {
        nonHeadSeen_ = true;
    }
    if (serial == pictureSerial_) {
        ogg_stream_pagein(&pictureStream_, &og);
        if (ogg_page_eos(&og))
            pictureEnded_ = true;
    } else if (soundWanted_ && serial == soundSerial_) {
        ogg_stream_pagein(&soundStream_, &og);
        if (ogg_page_eos(&og))
            soundEnded_ = true;
    }
    return RESULT_OK;
}

OggFilm::Result OggFilm::decodePicture()
{
    if (!decoder_)
        return damaged("the film is not open");
    const int64_t searchStart = bytesRead_;
    ogg_packet op;
    for (;;) {
        int r = ogg_stream_packetout(&pictureStream_, &op);
        if (r < 0)
            return damaged("a picture page is missing");
        if (r == 1) {
            if (skipPictureHeaders_ > 0) {
                skipPictureHeaders_--;
                continue;
            }
            ogg_int64_t granule = -1;
            int dr = th_decode_packetin(decoder_, &op, &granule);
            if (dr == TH_DUPFRAME) {
                if (!havePicture_)
                    return damaged("the film starts with a repeated picture");
            } else if (dr < 0) {
                return damaged("damaged picture packet");
            }
            if (th_decode_ycbcr_out(decoder_, picture_) != 0)
                return damaged("the Theora decoder gave no picture");
            /* What the decoder hands back must cover the picture the header promised. */
            const th_img_plane &y = picture_[0];
            if (!y.data || y.width < header_.picX + header_.width || y.height < header_.picY + header_.height ||
                !picture_[1].data || !picture_[2].data)
                return damaged("the Theora decoder gave a picture smaller than its header");
            havePicture_ = true;
            return RESULT_OK;
        }
        if (pictureEnded_ || chained_)
            return RESULT_END;
        if (bytesRead_ - searchStart > OGGFILM_MAX_STREAM_GAP)
            return damaged("no picture packet within 32 MiB");
        Result rr = routeNextPage();
        if (rr != RESULT_OK)
            return rr;
    }
}

OggFilm::Result OggFilm::decodeSound(std::vector<float> *out)
{
    if (!vorbisReady_ || !soundWanted_)
        return RESULT_END;
    const int64_t searchStart = bytesRead_;
    const int channels = header_.channels;
    ogg_packet op;
    for (;;) {
        float **pcm = nullptr;
        int n = vorbis_synthesis_pcmout(&vorbisDsp_, &pcm);
        if (n > 0) {
            size_t at = out->size();
            out->resize(at + (size_t)n * channels);
            float *dst = out->data() + at;
            for (int i = 0; i < n; i++)
                for (int c = 0; c < channels; c++) {
                    float v = pcm[c][i];
                    /* Damaged packets may decode to anything: keep the mixer's input sane. */
                    if (!(v >= -1.0f))
                        v = isnan(v) ? 0.0f : -1.0f;
                    else if (v > 1.0f)
                        v = 1.0f;
                    *dst++ = v;
                }
            vorbis_synthesis_read(&vorbisDsp_, n);
            return RESULT_OK;
        }
        int r = ogg_stream_packetout(&soundStream_, &op);
        if (r < 0)
            return damaged("a sound page is missing");
        if (r == 1) {
            if (skipSoundHeaders_ > 0) {
                skipSoundHeaders_--;
                continue;
            }
            if (vorbis_synthesis(&vorbisBlock_, &op) != 0)
                return damaged("damaged sound packet");
            vorbis_synthesis_blockin(&vorbisDsp_, &vorbisBlock_);
            continue;
        }
        if (soundEnded_ || chained_)
            return RESULT_END;
        if (bytesRead_ - searchStart > OGGFILM_MAX_STREAM_GAP)
            return damaged("no sound packet within 32 MiB");
        Result rr = routeNextPage();
        if (rr != RESULT_OK)
            return rr;
    }
}

bool OggFilm::rewind(std::string *error)
{
    if (!decoder_) {
        *error = "the film is not open";
        return false;
    }
    source_->seek(0);
    ogg_sync_reset(&sync_);
    ogg_stream_reset(&pictureStream_);
    if (soundStreamMade_)
        ogg_stream_reset(&soundStream_);
    pictureEnded_ = soundEnded_ = fileEnded_ = chained_ = nonHeadSeen_ = false;
    broken_.clear();
    readError_.clear();
    pagesRead_ = 0;
    skipPictureHeaders_ = kHeaderPackets;
    skipSoundHeaders_ = soundStreamMade_ ? kHeaderPackets : 0;
    th_decode_free(decoder_);
    decoder_ = th_decode_alloc(&info_, setup_);
    havePicture_ = false;
    if (!decoder_) {
        *error = "the Theora decoder refused to start again";
        return false;
    }
    if (vorbisReady_)
        vorbis_synthesis_restart(&vorbisDsp_);
    return true;
}

} // namespace theoraplayer
