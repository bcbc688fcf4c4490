/*
 * FileInterface.h -- how the library reads files: documents, style sheets, images (and
 * the program's font engine reads its files through it too). The default implementation
 * reads from the process's working folder with stdio.
 */
#pragma once

#include "Types.h"

namespace Rml {

class FileInterface {
public:
    FileInterface();
    virtual ~FileInterface();

    /* 0 when the file cannot be opened. */
    virtual FileHandle Open(const String &path) = 0;
    virtual void Close(FileHandle file) = 0;
    virtual size_t Read(void *buffer, size_t size, FileHandle file) = 0;
    /* origin: 0 from the start, 1 from the current position, 2 from the end. */
    virtual bool Seek(FileHandle file, long offset, int origin) = 0;
    virtual size_t Tell(FileHandle file) = 0;
    /* Default: seek to the end, tell, seek back. */
    virtual size_t Length(FileHandle file);
    /* The whole file into out_data; false when it cannot be opened or read whole.
     * Default: built on the six operations above. */
    virtual bool LoadFile(const String &path, String &out_data);
};

} // namespace Rml
