/*
 * fileinterface_tarq.h -- the game's file interface of the UI: every document, style
 * sheet, font and image the UI library asks for is read from the UI folder (the platform
 * path "remaster", then "ui"; UI::GetAssetPath) through SDL's file streams. A handle is
 * the SDL_RWops of the open file.
 *
 * Paths come from documents, which are outside data: a path is made relative to the UI
 * folder and never leaves it (UI_ContainPath); one that would is refused with a line in
 * SDL's error log.
 *
 * Every UI file is read whole into memory (documents, style sheets, texts, font
 * descriptors and pages, pictures), so a file larger than UI_FILE_MAX_BYTES is refused
 * at its opening with a line, before anything is read or allocated for it; a whole read
 * that still finds no memory is refused the same way.
 *
 * Platform services: SDL file streams; the host file open of the Vorlex framework (plain
 * files only, names matched without regard to case when the exact case is missing).
 */
#pragma once

#include <RmlUi/Core.h>

/* Larger than any UI file (a 4K gallery picture is 33 MB): bigger ones are refused. */
#define UI_FILE_MAX_BYTES (256u << 20)

class FileInterface_Tarq : public Rml::FileInterface {
public:
    /* 0 when the path is refused or the file cannot be opened. */
    Rml::FileHandle Open(const Rml::String &path) override;
    void Close(Rml::FileHandle file) override;
    size_t Read(void *buffer, size_t size, Rml::FileHandle file) override;
    /* origin 0 start, 1 current, 2 end; false for another origin (nothing moves) and when
     * the new position would be negative. */
    bool Seek(Rml::FileHandle file, long offset, int origin) override;
    size_t Tell(Rml::FileHandle file) override;
    size_t Length(Rml::FileHandle file) override;
    /* The whole file; false (out empty) when it cannot be opened or read whole or no
     * memory holds it. */
    bool LoadFile(const Rml::String &path, Rml::String &out_data) override;
};
