/*
 * Stream.cpp -- memory and file streams.
 */
#include <cstring>

#include "CoreState.h"

namespace Rml {

size_t Stream::Read(String &buffer, size_t bytes) const
{
    const size_t old = buffer.size();
    buffer.resize(old + bytes);
    const size_t n = Read(buffer.data() + old, bytes);
    buffer.resize(old + n);
    return n;
}

size_t Stream::Read(Stream *stream, size_t bytes) const
{
    byte chunk[4096];
    size_t total = 0;
    while (total < bytes) {
        size_t n = Read(chunk, std::min(sizeof(chunk), bytes - total));
        if (n == 0)
            break;
        stream->Write(chunk, n);
        total += n;
    }
    return total;
}

size_t Stream::Write(const char *string)
{
    return Write(string, strlen(string));
}

size_t Stream::Write(const String &string)
{
    return Write(string.data(), string.size());
}

/* A new position from offset and origin; false when it falls outside [0, length]. */
static bool SeekPosition(size_t &position, size_t length, long offset, int origin)
{
    long long base;
    switch (origin) {
    case 0: base = 0; break;
    case 1: base = (long long)position; break;
    case 2: base = (long long)length; break;
    default: return false;
    }
    const long long target = base + offset;
    if (target < 0 || target > (long long)length)
        return false;
    position = size_t(target);
    return true;
}

/* ---- StreamMemory ---- */

StreamMemory::StreamMemory() = default;

StreamMemory::StreamMemory(size_t initial_size)
{
    data.reserve(initial_size);
}

StreamMemory::StreamMemory(const byte *buffer, size_t buffer_size) : data(buffer, buffer + buffer_size) {}

StreamMemory::~StreamMemory() = default;

bool StreamMemory::Seek(long offset, int origin) const
{
    return SeekPosition(position, data.size(), offset, origin);
}

size_t StreamMemory::Read(void *buffer, size_t bytes) const
{
    const size_t n = Peek(buffer, bytes);
    position += n;
    return n;
}

size_t StreamMemory::Peek(void *buffer, size_t bytes) const
{
    const size_t n = std::min(bytes, data.size() - std::min(position, data.size()));
    if (n)
        memcpy(buffer, data.data() + position, n);
    return n;
}

size_t StreamMemory::Write(const void *buffer, size_t bytes)
{
    if (position + bytes > data.size())
        data.resize(position + bytes);
    if (bytes)
        memcpy(data.data() + position, buffer, bytes);
    position += bytes;
    return bytes;
}

size_t StreamMemory::Truncate(size_t bytes)
{
    if (bytes < data.size())
        data.resize(bytes);
    position = std::min(position, data.size());
    return data.size();
}

size_t StreamMemory::PopFront(size_t bytes)
{
    bytes = std::min(bytes, data.size());
    data.erase(data.begin(), data.begin() + long(bytes));
    position = position > bytes ? position - bytes : 0;
    return bytes;
}

/* ---- StreamFile ---- */

StreamFile::StreamFile() = default;

StreamFile::~StreamFile() = default;

bool StreamFile::Open(const String &path)
{
    Close();
    if (!GetFileInterface()->LoadFile(path, data)) {
        Log::Message(Log::LT_ERROR, "Unable to open file %s.", path.c_str());
        data.clear();
        return false;
    }
    SetSourceURL(path);
    return true;
}

void StreamFile::Close()
{
    data.clear();
    position = 0;
}

bool StreamFile::Seek(long offset, int origin) const
{
    return SeekPosition(position, data.size(), offset, origin);
}

size_t StreamFile::Read(void *buffer, size_t bytes) const
{
    const size_t n = Peek(buffer, bytes);
    position += n;
    return n;
}

size_t StreamFile::Peek(void *buffer, size_t bytes) const
{
    const size_t n = std::min(bytes, data.size() - std::min(position, data.size()));
    if (n)
        memcpy(buffer, data.data() + position, n);
    return n;
}

} // namespace Rml
