/*
 * fontengine_bitmap.cpp -- the UI library's font engine, forwarding to the provider and
 * the faces.
 */
#include "ui/fontengine_bitmap.h"

#include <cstdint>

namespace Rml {
namespace BMFont {

namespace {

FontFaceHandleBitmap *Face(FontFaceHandle handle)
{
    return reinterpret_cast<FontFaceHandleBitmap *>(handle);
}

} // namespace

FontEngineInterfaceBitmap::FontEngineInterfaceBitmap() : provider(std::make_unique<FontProvider>()) {}

FontEngineInterfaceBitmap::~FontEngineInterfaceBitmap() = default;

bool FontEngineInterfaceBitmap::LoadFontFace(const byte *data, int data_size, const String &family,
                                             Style::FontStyle style, Style::FontWeight weight, bool fallback_face)
{
    return provider->LoadFontFaceFromMemory(data, data_size, family, uint8_t(style), uint16_t(weight), fallback_face);
}

bool FontEngineInterfaceBitmap::LoadFontFace(const String &file_name, bool, Style::FontWeight)
{
    return provider->RegisterFontFace(file_name);
}

FontFaceHandle FontEngineInterfaceBitmap::GetFontFaceHandle(const String &family, Style::FontStyle style,
                                                            Style::FontWeight weight, int size)
{
    return reinterpret_cast<FontFaceHandle>(
        provider->GetFontFaceHandle(family, uint8_t(style), uint16_t(weight), size));
}

FontEffectsHandle FontEngineInterfaceBitmap::PrepareFontEffects(FontFaceHandle handle,
                                                                const FontEffectList &font_effects)
{
    if (!handle)
        return 0;
    /* The configuration index, sign-extended as the handle. */
    return FontEffectsHandle(intptr_t(Face(handle)->PrepareLayerConfiguration(font_effects)));
}

void FontEngineInterfaceBitmap::UpdateGlyphTextures(FontFaceHandle handle)
{
    if (!handle)
        return;
    Face(handle)->RegenerateIfDirty();
    Face(handle)->LoadLayerTextures();
}

int FontEngineInterfaceBitmap::PreloadGlyphs(FontFaceHandle handle, const String &utf8)
{
    return handle ? Face(handle)->PreloadGlyphs(utf8) : 0;
}

const FontMetrics &FontEngineInterfaceBitmap::GetFontMetrics(FontFaceHandle handle)
{
    static const FontMetrics none;
    return handle ? Face(handle)->GetMetrics() : none;
}

int FontEngineInterfaceBitmap::GetStringWidth(FontFaceHandle handle, const String &string, float letter_spacing,
                                              Character prior_character)
{
    return handle ? Face(handle)->GetStringWidth(string, letter_spacing, uint32_t(prior_character)) : 0;
}

int FontEngineInterfaceBitmap::GenerateString(FontFaceHandle face_handle, FontEffectsHandle font_effects_handle,
                                              const String &string, const Vector2f &position,
                                              const Colourb &colour, float opacity, float letter_spacing,
                                              GeometryList &geometry)
{
    if (!face_handle)
        return 0;
    /* Handles beyond 32 bits are no index this face gave out: the face draws nothing. */
    const intptr_t index = intptr_t(font_effects_handle);
    const int configuration = index < 0 || index > INT32_MAX ? -1 : int(index);
    return Face(face_handle)->GenerateString(geometry, string, position, colour, opacity, letter_spacing,
                                             configuration);
}

int FontEngineInterfaceBitmap::GetVersion(FontFaceHandle handle)
{
    return handle ? Face(handle)->GetVersion() : 0;
}

void FontEngineInterfaceBitmap::ReleaseFontResources()
{
    provider->ReleaseFontResources();
}

} // namespace BMFont
} // namespace Rml
