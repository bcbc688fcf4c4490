/*
 * StreamFile.h -- a read-only stream over a file opened through the installed file
 * interface (the whole file is read at Open).
 */
#pragma once

#include "Stream.h"

namespace Rml {

class StreamFile final : public Stream {
public:
    StreamFile();
    ~StreamFile() override;

    /* Opens path through the file interface; false (logged) when it cannot be read. */
    bool Open(const String &path);
    void Close() override;

    size_t Length() const override { return data.size(); }
    size_t Tell() const override { return position; }
    bool Seek(long offset, int origin) const override;
    size_t Read(void *buffer, size_t bytes) const override;
    using Stream::Read;
    size_t Peek(void *buffer, size_t bytes) const override;
    size_t Write(const void *, size_t) override { return 0; }
    using Stream::Write;
    size_t Truncate(size_t) override { return 0; }
    bool IsReadReady() override { return true; }
    bool IsWriteReady() override { return false; }

private:
    String data;
    mutable size_t position = 0;
};

} // namespace Rml
