/*
 * theoraplayer.h -- the film-player kit: films (Ogg files with a Theora picture stream
 * and an optional Vorbis sound stream) opened as clips, decoded ahead by worker
 * threads into a small queue of frames, shown by the clip's timer.
 *
 * One manager serves the program: init() makes it with its worker threads, update()
 * advances the timer of every playing clip by the frame time (a negative step moves a
 * timer back, down to 0), and destroy() ends it. A clip's sound is decoded into the
 * audio interface that the installed factory makes for the clip, in step with the
 * clip's timer: a little ahead of it, never the whole film at once.
 *
 * Frames are planar YUV 4:2:0 in one of three plane layouts, chosen when the clip is
 * made: Y, U and V apart (1), or Y and the chroma interleaved as UV (3) or VU (4).
 * A frame's planes sit in five slots by kind (Y, U, V, UV, VU); each has its data and
 * an 8-byte size record whose first word is the row stride.
 *
 * A film is outside data. A file that cannot be opened, or whose headers are damaged,
 * impossible or too large, gives no clip; damage further in ends the clip after the
 * frames decoded before it. Both are logged through the kit's log function.
 *
 * Threads: every call here is for one thread (the main thread), except that the
 * audio interfaces are fed from it and data sources are read from the workers.
 *
 * Platform services: libogg, libtheora (decoder), libvorbis, SDL2 (file streams),
 * the C++ thread library.
 */
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <exception>
#include <memory>
#include <string>

struct SDL_RWops;

namespace theoraplayer {

class AudioInterface;
class AudioInterfaceFactory;
struct ClipDecoding;
class DataSource;
class Manager;
class VideoClip;

/* ---- the kit ---------------------------------------------------------------------- */

/* printf-style log function of the kit. */
typedef void (*LogFunction)(const char *format, ...);

/* The manager, or null outside init() .. destroy(). */
extern Manager *manager;

/* Makes the manager with its decoding workers (at least 1) and registers the Theora
 * decoder for ".ogv" files; a second init() ends the first manager first. */
void init(int workerThreadCount = 1);
/* Ends the manager: its workers stop and every clip it still holds is destroyed. */
void destroy();
/* Sets the log function (null: lines go to stderr). */
void setLogFunction(LogFunction function);
/* Logs through the kit's log function. */
void log(const char *format, ...) __attribute__((format(printf, 1, 2)));

/* Raised where the kit cannot go on (a file that does not open); caught by the manager
 * at clip creation, which then gives null. */
class Exception : public std::exception {
public:
    explicit Exception(const std::string &message) : message_(message) {}
    const char *what() const noexcept override { return message_.c_str(); }
    const std::string &getMessage() const { return message_; }

private:
    std::string message_;
};

/* ---- data sources ----------------------------------------------------------------- */

/* Where a film's bytes come from. Read from the decoding worker of its clip. */
class DataSource {
public:
    virtual ~DataSource() {}
    virtual std::string getFormatName() = 0;
    virtual int64_t getSize() = 0;
    virtual int64_t getPosition() = 0;
    /* Up to bytesCount bytes into output; the count read, 0 at the end. */
    virtual int read(void *output, int bytesCount) = 0;
    virtual void seek(int64_t byteIndex) = 0;
    /* A description for log lines. */
    virtual std::string toString() = 0;
};

/* A data source over an SDL file stream, which it closes at the end. Without a stream
 * the first size, read or seek runs the delayed load, which a derived source supplies;
 * this base's own delayed load logs and ends the program. */
class SDLRWDataSource : public DataSource {
public:
    SDLRWDataSource(SDL_RWops *stream, const std::string &formatName, const std::string &filename);
    ~SDLRWDataSource() override;
    std::string getFormatName() override;
    int64_t getSize() override;
    /* Where the stream stands; 0 before the delayed load (which this does not run). */
    int64_t getPosition() override;
    int read(void *output, int bytesCount) override;
    void seek(int64_t byteIndex) override;
    /* "NAME (format: FORMAT)". */
    std::string toString() override;

protected:
    virtual void _delayLoad();

    std::string filename;
    std::string formatName;
    SDL_RWops *stream;
};

/* A film file, opened through SDL on first use. A file that cannot be opened is logged
 * ("Can't open or find video file: " and the name) and raises the kit's Exception. */
class FileDataSource : public SDLRWDataSource {
public:
    explicit FileDataSource(const std::string &filename);
    /* The file's size as found when it opened (-1 before). */
    int64_t getFileSize() const { return fileSize; }

protected:
    void _delayLoad() override;

    int64_t fileSize;
};

/* The format name the kit registers for a file name's extension ("Theora" for
 * ".ogv"), or "" when it has no decoder for it. */
std::string formatNameForFile(const std::string &filename);

/* ---- sound ------------------------------------------------------------------------ */

/* Receives a clip's decoded sound: interleaved floats, channelsCount per frame. */
class AudioInterface {
public:
    AudioInterface(VideoClip *clip, int channelsCount, int frequency)
        : clip(clip), channelsCount(channelsCount), frequency(frequency) {}
    virtual ~AudioInterface() {}
    /* samplesCount floats (a whole number of frames when the kit calls it). */
    virtual void insertData(float *data, int samplesCount) = 0;
    VideoClip *getClip() const { return clip; }
    int getChannelsCount() const { return channelsCount; }
    int getFrequency() const { return frequency; }

protected:
    VideoClip *clip;
    int channelsCount;
    int frequency;
};

/* Makes the audio interface of each clip that has sound; null: the clip plays silent.
 * The clip owns what it returns and deletes it when the clip is destroyed. */
class AudioInterfaceFactory {
public:
    virtual ~AudioInterfaceFactory() {}
    virtual AudioInterface *createInstance(VideoClip *clip, int channelsCount, int frequency) = 0;
};

/* ---- frames and clips ------------------------------------------------------------- */

enum PlaneLayout {
    PLANE_LAYOUT_DEFAULT = 0, /* at clip creation: the kit's choice, PLANE_LAYOUT_Y_U_V */
    PLANE_LAYOUT_Y_U_V = 1,   /* planes PLANE_Y, PLANE_U, PLANE_V */
    PLANE_LAYOUT_Y_UV = 3,    /* planes PLANE_Y, PLANE_UV */
    PLANE_LAYOUT_Y_VU = 4,    /* planes PLANE_Y, PLANE_VU */
};

enum PlaneSlot { PLANE_Y = 0, PLANE_U = 1, PLANE_V = 2, PLANE_UV = 3, PLANE_VU = 4, PLANE_SLOTS = 5 };

/* The size record of a plane. */
struct PlaneSize {
    uint32_t stride; /* bytes from one row to the next */
    uint32_t rows;
};
static_assert(sizeof(PlaneSize) == 8, "a plane's size record is 8 bytes");

/* One decoded picture. Y is width x height; the chroma planes (width + 1) / 2 by
 * (height + 1) / 2 samples (UV and VU: two bytes a sample). Slots the layout does not
 * use have no data and a zero size. */
class VideoFrame {
public:
    int getLayout() const { return layout; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    /* The frame's number in the film (0 first) and the time at which it shows. */
    int64_t getFrameNumber() const { return frameNumber; }
    double getTimeToDisplay() const { return time; }
    unsigned char *getPlaneData(int slot) const { return slot >= 0 && slot < PLANE_SLOTS ? planes[slot] : nullptr; }
    const PlaneSize &getPlaneSize(int slot) const { return sizes[slot >= 0 && slot < PLANE_SLOTS ? slot : 0]; }

private:
    friend class Manager;
    friend class VideoClip;
    friend struct ClipDecoding;
    VideoFrame(int layout, int width, int height);

    int layout;
    int width, height;
    int64_t frameNumber = 0;
    double time = 0.0;
    /* The planes' bytes, left as allocated: every frame is decoded into before it is
     * handed out, so clearing them would only cost the start of a film. */
    std::unique_ptr<unsigned char[]> storage;
    unsigned char *planes[PLANE_SLOTS] = {};
    PlaneSize sizes[PLANE_SLOTS] = {};
};

/* A clip's clock in seconds: advanced by the manager's update while it plays. */
class Timer {
public:
    float getTime() const { return (float)time; }
    double getTimePrecise() const { return time; }
    /* Moves the time by timeDelta (either way) unless paused; never below 0. */
    void update(float timeDelta);
    void pause() { paused = true; }
    void play() { paused = false; }
    bool isPaused() const { return paused; }
    void seek(double t) { time = t < 0 ? 0 : t; }

private:
    double time = 0.0;
    bool paused = false;
};

class VideoClip {
public:
    const std::string &getName() const { return name; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    double getFps() const { return fps; }
    int getLayout() const { return layout; }
    int getPrecachedFramesCount() const { return precached; }
    Timer *getTimer() { return &timer; }
    /* The clip's audio interface, or null when it is silent. */
    AudioInterface *getAudioInterface() const { return audioInterface; }
    int getAudioChannelsCount() const { return audioChannels; }
    int getAudioFrequency() const { return audioFrequency; }

    void play();
    void pause();
    /* Pauses and goes back to the start: the next play shows the film from frame 0. */
    void stop();
    bool isPaused() const;
    /* The film has ended (last frame shown and its time passed, or damage met) and
     * every decoded frame has been popped. */
    bool isDone();

    /* The frame due at the timer's time, or null when none is due yet. Frames whose
     * successor is also due are dropped. The frame stays the clip's until popFrame. */
    VideoFrame *fetchNextFrame();
    /* Releases the frame fetchNextFrame gave, so the worker can decode into it. */
    void popFrame();
    /* Decoded frames waiting (for tests and diagnostics). */
    int getReadyFramesCount();
    /* Decoded sound blocks not yet handed to the audio interface (for tests and
     * diagnostics). */
    int getWaitingSoundBlocksCount();

private:
    friend class Manager;
    friend struct ClipDecoding;
    VideoClip();
    ~VideoClip();
    void update(float timeDelta);

    std::string name;
    int width = 0, height = 0;
    double fps = 0.0;
    int layout = PLANE_LAYOUT_Y_U_V;
    int precached = 0;
    int audioChannels = 0, audioFrequency = 0;
    Timer timer;
    AudioInterface *audioInterface = nullptr;
    ClipDecoding *decoding = nullptr;
    std::atomic<bool> busy{false}; /* a worker is decoding it */
};

/* ---- the manager ------------------------------------------------------------------ */

#define THEORAPLAYER_MAX_SIDE 8192   /* largest picture width or height accepted */
#define THEORAPLAYER_MAX_CHANNELS 8  /* most sound channels accepted */
#define THEORAPLAYER_MAX_FREQUENCY 192000
#define THEORAPLAYER_DEFAULT_PRECACHE 4 /* decoded frames kept ready per clip */

class Manager {
public:
    ~Manager();
    /* A clip of a film file opened through FileDataSource; null (logged) when the file
     * cannot be opened, has no decoder or is damaged. layout: a PlaneLayout. */
    VideoClip *createVideoClip(const std::string &filename, int layout = PLANE_LAYOUT_DEFAULT,
                               int precachedFramesCount = THEORAPLAYER_DEFAULT_PRECACHE);
    /* The same from a data source, which the clip then owns (deleted on failure too). */
    VideoClip *createVideoClip(DataSource *source, int layout = PLANE_LAYOUT_DEFAULT,
                               int precachedFramesCount = THEORAPLAYER_DEFAULT_PRECACHE);
    /* Stops decoding it, deletes it with its audio interface and data source. */
    void destroyVideoClip(VideoClip *clip);
    /* Advances every playing clip's timer and feeds the sound now due to its audio
     * interface. */
    void update(float timeDelta);

    void setAudioInterfaceFactory(AudioInterfaceFactory *factory) { audioFactory = factory; }
    AudioInterfaceFactory *getAudioInterfaceFactory() const { return audioFactory; }
    int getWorkerThreadsCount() const;
    int getVideoClipsCount() const;

private:
    friend void init(int);
    explicit Manager(int workerThreadCount);
    struct Workers;

    AudioInterfaceFactory *audioFactory = nullptr;
    Workers *workers;
};

} // namespace theoraplayer
