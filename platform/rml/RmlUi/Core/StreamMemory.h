/*
 * StreamMemory.h -- a stream over a growable byte buffer.
 */
#pragma once

#include "Stream.h"

namespace Rml {

class StreamMemory final : public Stream {
public:
    StreamMemory();
    explicit StreamMemory(size_t initial_size);
    /* A copy of the bytes, positioned at the start. */
    StreamMemory(const byte *buffer, size_t buffer_size);
    ~StreamMemory() override;

    size_t Length() const override { return data.size(); }
    size_t Tell() const override { return position; }
    bool Seek(long offset, int origin) const override;
    size_t Read(void *buffer, size_t bytes) const override;
    using Stream::Read;
    size_t Peek(void *buffer, size_t bytes) const override;
    size_t Write(const void *buffer, size_t bytes) override;
    using Stream::Write;
    size_t Truncate(size_t bytes) override;
    bool IsReadReady() override { return true; }
    bool IsWriteReady() override { return true; }

    /* The whole buffer. */
    const byte *RawStream() const { return data.data(); }
    /* Removes bytes from the front; the number removed. */
    size_t PopFront(size_t bytes);

private:
    Vector<byte> data;
    mutable size_t position = 0;
};

} // namespace Rml
