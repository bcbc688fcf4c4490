/*
 * Stream.h -- a readable, seekable byte source with the name of where it came from
 * (documents and sheets resolve relative paths against it).
 */
#pragma once

#include "Types.h"

namespace Rml {

class Stream {
public:
    Stream() = default;
    virtual ~Stream() = default;
    Stream(const Stream &) = delete;
    Stream &operator=(const Stream &) = delete;

    virtual void Close() {}

    const String &GetSourceURL() const { return url; }
    void SetSourceURL(const String &source_url) { url = source_url; }

    virtual size_t Length() const = 0;
    virtual size_t Tell() const = 0;
    /* origin: 0 from the start, 1 from the current position, 2 from the end. */
    virtual bool Seek(long offset, int origin) const = 0;
    virtual size_t Read(void *buffer, size_t bytes) const = 0;
    /* Reads up to bytes into buffer (appending); the number read. */
    size_t Read(String &buffer, size_t bytes) const;
    /* Reads into another stream. */
    size_t Read(Stream *stream, size_t bytes) const;
    virtual size_t Peek(void *buffer, size_t bytes) const = 0;
    virtual bool IsEOS() const { return Tell() >= Length(); }

    virtual size_t Write(const void *buffer, size_t bytes) = 0;
    size_t Write(const char *string);
    size_t Write(const String &string);
    /* Cuts the stream to bytes; the new length. */
    virtual size_t Truncate(size_t bytes) = 0;

    virtual bool IsReadReady() = 0;
    virtual bool IsWriteReady() = 0;

private:
    String url;
};

} // namespace Rml
