/*
 * fileinterface_tarq.cpp -- UI files from the UI folder through SDL file streams.
 */
#include "ui/fileinterface_tarq.h"

#include <SDL.h>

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
