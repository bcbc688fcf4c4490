/*
 * fontprovider.h -- the bitmap-font engine's store: every registered descriptor and every
 * loaded face. A face is chosen by score (family first, then style, weight and the
 * nearest size); when no loaded face is close enough the matching registration is built
 * into a face (descriptor, TGA page, glyphs) and chosen again. Faces live until
 * ReleaseFontResources; registrations until the provider goes.
 *
 * Platform services: the UI library's file interface, system interface (JoinPath) and log.
 */
#pragma once

#include <RmlUi/Core/Types.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "ui/fontface.h"
#include "ui/fontparser.h"

namespace Rml {
namespace BMFont {

/* The family the UI library's debugger asks for, and the family that serves it. */
#define BMFONT_DEBUGGER_FAMILY "rmlui-debugger-font"
#define BMFONT_DEBUGGER_STANDIN "Lithos Pro Regular"

class FontProvider {
public:
    FontProvider();
    ~FontProvider();

    /* The best face for the request, loading a registered descriptor when no loaded face
     * has the same family and style and the same size (or the same weight and a size one
     * off). A registration is loaded at most once between releases, so one whose header
     * disagrees with its contents (or that fails) is not read again at every request.
     * Null when nothing is loaded and nothing can be. */
    FontFaceHandleBitmap *GetFontFaceHandle(const String &family, uint8_t style, uint16_t weight, int size);
    /* Reads the descriptor at path through the UI file interface and, when its header holds
     * the four attributes, appends a registration. Registering a file twice gives two
     * records. "Failed to load font face from %s, could not open file." when it cannot be
     * opened. */
    bool RegisterFontFace(const String &path);
    /* Builds a face from a descriptor file (style and weight come from the descriptor). */
    bool LoadFontFace(const String &path, uint8_t style, uint16_t weight);
    /* Builds a face from descriptor bytes (source name "memory"); true without building for
     * the debugger's family. */
    bool LoadFontFaceFromMemory(const byte *data, int length, const String &family, uint8_t style, uint16_t weight,
                                bool fallback);
    /* The face builder: descriptor, page (joined to source), glyphs. False without a face
     * when the descriptor lacks family, characters, page or size, or the page cannot be
     * read or differs in size from the descriptor ("Texture dimension mismatch."). */
    bool BuildFontFace(const byte *data, size_t length, const String &source, const String &family);
    /* Destroys every face; the registrations stay, so faces load again on demand. */
    void ReleaseFontResources();

    const std::vector<BMFontRegistration> &GetRegistrations() const { return registrations; }
    int GetNumFaces() const { return int(faces.size()); }
    FontFaceHandleBitmap *GetFace(int index) const { return faces[size_t(index)].get(); }

private:
    std::vector<std::unique_ptr<FontFaceHandleBitmap>> faces;
    std::vector<BMFontRegistration> registrations;
    std::set<size_t> loaded_registrations; /* indices tried since the last release */
};

} // namespace BMFont
} // namespace Rml
