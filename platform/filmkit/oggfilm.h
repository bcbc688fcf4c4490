/*
 * oggfilm.h -- the kit's Theora decoder: one Ogg file read from a data source, its
 * first Theora stream decoded into pictures and its first Vorbis stream (when sound is
 * wanted) into interleaved floats. Other streams are skipped.
 *
 * Everything read is checked before it is used: the picture header's sizes, offsets,
 * frame rate and pixel format before the decoder allocates anything, the sound
 * header's channels and rate, every packet's result. Damage is reported, never
 * decoded past; the caller ends the film there.
 *
 * Used by one thread at a time (the clip's creator, then its worker).
 *
 * Platform services: libogg, libtheoradec, libvorbis.
 */
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

namespace theoraplayer {

class DataSource;

#define OGGFILM_READ_CHUNK 4096                  /* bytes read from the source at a time */
#define OGGFILM_MAX_HEADER_SCAN (4 << 20)        /* bytes read looking for the headers */
#define OGGFILM_MAX_STREAM_GAP (32 << 20)        /* bytes read looking for one packet */

class OggFilm {
public:
    enum Result { RESULT_OK, RESULT_END, RESULT_DAMAGED };

    /* Picture and sound as the headers give them. */
    struct Header {
        int width = 0, height = 0;     /* the picture */
        int picX = 0, picY = 0;        /* its offset in the coded frame, from the top left */
        int pixelFormat = TH_PF_420;
        int fpsNumerator = 0, fpsDenominator = 1;
        bool hasSound = false;
        int channels = 0, frequency = 0;
    };

    explicit OggFilm(DataSource *source);
    ~OggFilm();
    OggFilm(const OggFilm &) = delete;
    OggFilm &operator=(const OggFilm &) = delete;

    /* Reads the headers of both streams; false with the cause. */
    bool open(std::string *error);
    const Header &header() const { return header_; }
    /* Without sound wanted, the sound stream's pages are skipped unread. */
    void setSoundWanted(bool wanted) { soundWanted_ = wanted && header_.hasSound; }

    /* The next picture: RESULT_OK with picture() holding it (a repeated picture when the
     * stream says the frame did not change), RESULT_END after the last one, or
     * RESULT_DAMAGED with error() saying what. */
    Result decodePicture();
    const th_ycbcr_buffer &picture() const { return picture_; }

    /* The next block of sound, appended to out as interleaved floats (clamped to
     * -1..1); same results as decodePicture. */
    Result decodeSound(std::vector<float> *out);

    /* Back to the first data packet of both streams; false when the source cannot. */
    bool rewind(std::string *error);

    const std::string &error() const { return error_; }
    /* Whether reading stopped at damage in the file (or its early end), as opposed to
     * damage inside one stream's packet. */
    bool readingStopped() const { return !broken_.empty(); }

private:
    enum PullResult { PULL_PAGE, PULL_END, PULL_DAMAGED };
    PullResult pullPage(ogg_page *og);
    /* Reads one page and hands it to its stream; RESULT_OK or why not. */
    Result routeNextPage();
    bool readChunk();
    bool checkPictureHeader(std::string *error);
    Result damaged(const std::string &what);

    DataSource *source_;
    Header header_;
    bool soundWanted_ = false;

    ogg_sync_state sync_;
    ogg_stream_state pictureStream_, soundStream_;
    bool pictureStreamMade_ = false, soundStreamMade_ = false;
    int pictureSerial_ = 0, soundSerial_ = 0;
    bool pictureEnded_ = false, soundEnded_ = false; /* their last page was read */
    bool fileEnded_ = false;                         /* the source has no more bytes */
    bool chained_ = false;                           /* a new stream head after the data */
    bool nonHeadSeen_ = false;                       /* a page other than a stream head was read */
    int64_t pagesRead_ = 0;
    int64_t bytesRead_ = 0;
    int skipPictureHeaders_ = 0, skipSoundHeaders_ = 0; /* header packets to pass over after a rewind */

    th_info info_;
    th_comment comment_;
    th_setup_info *setup_ = nullptr;
    th_dec_ctx *decoder_ = nullptr;
    th_ycbcr_buffer picture_;
    bool havePicture_ = false;

    vorbis_info vorbisInfo_;
    vorbis_comment vorbisComment_;
    vorbis_dsp_state vorbisDsp_;
    vorbis_block vorbisBlock_;
    bool vorbisReady_ = false;

    std::string error_;
    std::string broken_; /* why reading stopped (damage or a cut file); empty while it goes on */
    std::string readError_; /* why the source failed, when it did */
};

} // namespace theoraplayer
