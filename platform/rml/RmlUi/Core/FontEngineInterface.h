/*
 * FontEngineInterface.h -- how the library gets fonts: face handles for a family, style,
 * weight and pixel size, effect preparation, metrics, string widths and text geometry.
 * The base class's operations do nothing (0, false or empty metrics).
 *
 * The library asks for faces with the family lower-cased and the size in whole pixels
 * (rounded to nearest); it empties a text element's geometry list once and then calls
 * GenerateString for every line with the same list; before drawing it compares
 * GetVersion with the version it built with and rebuilds on a difference. It keeps no
 * face handles of its own across ReleaseFontResources.
 */
#pragma once

#include "FontMetrics.h"
#include "Geometry.h"
#include "StyleTypes.h"
#include "Types.h"

namespace Rml {

class FontEngineInterface {
public:
    FontEngineInterface();
    virtual ~FontEngineInterface();

    virtual bool LoadFontFace(const byte *data, int data_size, const String &family, Style::FontStyle style,
                              Style::FontWeight weight, bool fallback_face);
    virtual bool LoadFontFace(const String &file_name, bool fallback_face, Style::FontWeight weight);
    virtual FontFaceHandle GetFontFaceHandle(const String &family, Style::FontStyle style, Style::FontWeight weight,
                                             int size);
    virtual FontEffectsHandle PrepareFontEffects(FontFaceHandle handle, const FontEffectList &font_effects);
    /* Makes the glyph pages of a face current now. */
    virtual void UpdateGlyphTextures(FontFaceHandle handle);
    /* Activates the glyphs of a UTF-8 text; the number newly activated. */
    virtual int PreloadGlyphs(FontFaceHandle handle, const String &utf8);
    virtual const FontMetrics &GetFontMetrics(FontFaceHandle handle);
    virtual int GetStringWidth(FontFaceHandle handle, const String &string, float letter_spacing,
                               Character prior_character = Character::Null);
    virtual int GenerateString(FontFaceHandle face_handle, FontEffectsHandle font_effects_handle, const String &string,
                               const Vector2f &position, const Colourb &colour, float opacity, float letter_spacing,
                               GeometryList &geometry);
    virtual int GetVersion(FontFaceHandle handle);
    virtual void ReleaseFontResources();
};

} // namespace Rml
