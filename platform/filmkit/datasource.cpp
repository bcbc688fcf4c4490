/*
 * datasource.cpp -- data sources over SDL file streams: the stream-backed source and
 * the film file that opens on first use.
 */
#include <SDL.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/filmkit/theoraplayer/theoraplayer.h"

namespace theoraplayer {

SDLRWDataSource::SDLRWDataSource(SDL_RWops *stream, const std::string &formatName, const std::string &filename)
    : filename(filename), formatName(formatName), stream(stream)
{
}

SDLRWDataSource::~SDLRWDataSource()
{
    if (stream)
        SDL_RWclose(stream);
}

std::string SDLRWDataSource::getFormatName()
{
    return formatName;
}

int64_t SDLRWDataSource::getSize()
{
    if (!stream)
        _delayLoad();
    return SDL_RWsize(stream);
}

int64_t SDLRWDataSource::getPosition()
{
    return stream ? SDL_RWtell(stream) : 0;
}

int SDLRWDataSource::read(void *output, int bytesCount)
{
    if (!stream)
        _delayLoad();
    if (bytesCount <= 0)
        return 0;
    return (int)SDL_RWread(stream, output, 1, (size_t)bytesCount);
}

void SDLRWDataSource::seek(int64_t byteIndex)
{
    if (!stream)
        _delayLoad();
    SDL_RWseek(stream, byteIndex, RW_SEEK_SET);
}

std::string SDLRWDataSource::toString()
{
    return filename + " (format: " + formatName + ")";
}

void SDLRWDataSource::_delayLoad()
{
    /* A source without a stream must come from a derived class that opens one. */
    log("_delayLoad() called in SDLRWDataSource");
    abort();
}

FileDataSource::FileDataSource(const std::string &filename)
    : SDLRWDataSource(nullptr, formatNameForFile(filename), filename), fileSize(-1)
{
}

/* A stream over a plain file only: a FIFO would hold the decoding worker until a
 * writer came, and a device such as /dev/zero never ends. The open does not block, so a
 * FIFO is seen for what it is before anything waits on it. */
static SDL_RWops *open_plain(const std::string &filename, bool *notAFile)
{
    *notAFile = false;
    int fd = open(filename.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *notAFile = true;
        close(fd);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE *fp = fdopen(fd, "rb");
    if (!fp) {
        close(fd);
        return nullptr;
    }
    SDL_RWops *rw = SDL_RWFromFP(fp, SDL_TRUE);
    if (!rw)
        fclose(fp);
    return rw;
}

void FileDataSource::_delayLoad()
{
    bool notAFile = false;
    stream = open_plain(filename, &notAFile);
    if (!stream && notAFile) {
        log("Video file is not a file: %s", filename.c_str());
        throw Exception("Video file is not a file: " + filename);
    }
    if (!stream) {
        log("Can't open or find video file: %s", filename.c_str());
        throw Exception("Can't open or find video file: " + filename);
    }
    formatName = formatNameForFile(filename);
    fileSize = SDL_RWsize(stream);
}

} // namespace theoraplayer
