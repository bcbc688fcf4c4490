/*
 * fileinterface_tarq.cpp -- UI files from the UI folder through SDL file streams.
 */
#include "ui/fileinterface_tarq.h"

#include <SDL.h>
#include <sys/stat.h>

#include <new>

#include "ui/uilink.h"
#include "vorlex/core/fw/vxfile.h"

static SDL_RWops *Stream(Rml::FileHandle file)
{
    return reinterpret_cast<SDL_RWops *>(file);
}

Rml::FileHandle FileInterface_Tarq::Open(const Rml::String &path)
{
    std::string relative;
    if (!UI_ContainPath(path, relative)) {
        SDL_LogError(SDL_LOG_CATEGORY_ERROR, "UI: refused the file path \"%s\" (outside the UI folder)", path.c_str());
        return 0;
    }
    const std::string full = UI::GetAssetPath(relative);
    if (full.empty())
        return 0;
    FILE *fp = VxHostFileOpen(full.c_str(), "rb");
    if (!fp)
        return 0;
    struct stat st;
    if (fstat(fileno(fp), &st) == 0 && st.st_size > (off_t)UI_FILE_MAX_BYTES) {
        SDL_LogError(SDL_LOG_CATEGORY_ERROR, "UI: refused the file \"%s\" (%lld bytes; no UI file is larger than %u)",
                     path.c_str(), (long long)st.st_size, UI_FILE_MAX_BYTES);
        fclose(fp);
        return 0;
    }
    SDL_RWops *rw = SDL_RWFromFP(fp, SDL_TRUE);
    if (!rw) {
        fclose(fp);
        return 0;
    }
    return reinterpret_cast<Rml::FileHandle>(rw);
}

void FileInterface_Tarq::Close(Rml::FileHandle file)
{
    if (file)
        SDL_RWclose(Stream(file));
}

size_t FileInterface_Tarq::Read(void *buffer, size_t size, Rml::FileHandle file)
{
    if (!file)
        return 0;
    return SDL_RWread(Stream(file), buffer, 1, size);
}

bool FileInterface_Tarq::Seek(Rml::FileHandle file, long offset, int origin)
{
    if (!file || origin < RW_SEEK_SET || origin > RW_SEEK_END)
        return false;
    return SDL_RWseek(Stream(file), offset, origin) >= 0;
}

size_t FileInterface_Tarq::Tell(Rml::FileHandle file)
{
    if (!file)
        return 0;
    const Sint64 position = SDL_RWtell(Stream(file));
    return position < 0 ? 0 : size_t(position);
}

size_t FileInterface_Tarq::Length(Rml::FileHandle file)
{
    if (!file)
        return 0;
    const Sint64 size = SDL_RWsize(Stream(file));
    return size < 0 ? 0 : size_t(size);
}

bool FileInterface_Tarq::LoadFile(const Rml::String &path, Rml::String &out_data)
{
    out_data.clear();
    Rml::FileHandle file = Open(path);
    if (!file)
        return false;
    const size_t length = Length(file);
    size_t total = 0;
    try {
        out_data.resize(length);
        while (total < length) {
            const size_t n = Read(out_data.data() + total, length - total, file);
            if (n == 0)
                break;
            total += n;
        }
    } catch (const std::bad_alloc &) {
        SDL_LogError(SDL_LOG_CATEGORY_ERROR, "UI: no memory to read the file \"%s\" (%zu bytes)", path.c_str(), length);
        Close(file);
        out_data = Rml::String();
        return false;
    }
    Close(file);
    if (total != length) {
        out_data.clear();
        return false;
    }
    return true;
}
