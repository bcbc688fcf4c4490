/*
 * fontengine_bitmap.h -- the game's font engine for the UI library: every font request,
 * measurement and text geometry of the menus goes to the bitmap-font provider and its
 * faces. A face handle is the address of a FontFaceHandleBitmap (0 = none); an effects
 * handle is the face's layer-configuration index. Handles of 0 are answered with nothing.
 *
 * Platform services: those of the provider.
 */
#pragma once

#include <RmlUi/Core/FontEngineInterface.h>

#include <memory>

#include "ui/fontprovider.h"

namespace Rml {
namespace BMFont {

class FontEngineInterfaceBitmap : public FontEngineInterface {
public:
    /* Starts the provider; the destructor destroys it with its registrations and faces. */
    FontEngineInterfaceBitmap();
    ~FontEngineInterfaceBitmap() override;

    bool LoadFontFace(const byte *data, int data_size, const String &family, Style::FontStyle style,
                      Style::FontWeight weight, bool fallback_face) override;
    /* Registers the descriptor; the fallback flag and weight are not used. */
    bool LoadFontFace(const String &file_name, bool fallback_face, Style::FontWeight weight) override;
    FontFaceHandle GetFontFaceHandle(const String &family, Style::FontStyle style, Style::FontWeight weight,
                                     int size) override;
    FontEffectsHandle PrepareFontEffects(FontFaceHandle handle, const FontEffectList &font_effects) override;
    void UpdateGlyphTextures(FontFaceHandle handle) override;
    int PreloadGlyphs(FontFaceHandle handle, const String &utf8) override;
    const FontMetrics &GetFontMetrics(FontFaceHandle handle) override;
    int GetStringWidth(FontFaceHandle handle, const String &string, float letter_spacing,
                       Character prior_character = Character::Null) override;
    int GenerateString(FontFaceHandle face_handle, FontEffectsHandle font_effects_handle, const String &string,
                       const Vector2f &position, const Colourb &colour, float opacity, float letter_spacing,
                       GeometryList &geometry) override;
    int GetVersion(FontFaceHandle handle) override;
    void ReleaseFontResources() override;

    FontProvider &GetProvider() { return *provider; }

private:
    std::unique_ptr<FontProvider> provider;
};

} // namespace BMFont
} // namespace Rml
