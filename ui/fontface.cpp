/*
 * fontface.cpp -- bitmap-font faces: page images, glyph activation, layers and their
 * configurations, string widths and text geometry.
 */
#include "ui/fontface.h"

#include <RmlUi/Core.h>
#include <RmlUi/Core/FileInterface.h>
#include <RmlUi/Core/Log.h>
#include <RmlUi/Core/StringUtilities.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace Rml {
namespace BMFont {

bool GlyphLoadLogEnabled = false;

namespace {

/* TGA header fields the pages use. */
constexpr size_t TgaHeaderBytes = 18;
constexpr int TgaTypeTrueColour = 2; /* uncompressed true colour */
constexpr int TgaTypeGrey = 3;       /* uncompressed black and white */
constexpr int TgaDescTopDown = 0x20; /* image descriptor bit: the first stored row is the top */

/* Letter spacing is applied in whole pixels, truncated toward zero. */
int WholeSpacing(float letter_spacing)
{
    if (!(letter_spacing > float(INT_MIN / 2)) || !(letter_spacing < float(INT_MAX / 2)))
        return 0;
    return int(letter_spacing);
}

/* A run's width as the UI library takes it: never below 0. */
int ClampWidth(long long width)
{
    return int(std::clamp(width, 0LL, (long long)INT_MAX));
}

} // namespace

bool LoadTGA(const String &path, TGAPage &page)
{
    page = TGAPage();
    FileInterface *files = GetFileInterface();
    String data;
    if (!files || !files->LoadFile(path, data) || data.size() <= TgaHeaderBytes)
        return false;
    const auto *bytes = reinterpret_cast<const uint8_t *>(data.data());
    const int type = bytes[2];
    const int width = int16_t(uint16_t(bytes[12] | bytes[13] << 8));
    const int height = int16_t(uint16_t(bytes[14] | bytes[15] << 8));
    const int bits = bytes[16];
    const bool top_down = (bytes[17] & TgaDescTopDown) != 0;
    if (type != TgaTypeTrueColour && type != TgaTypeGrey) {
        Log::Message(Log::LT_ERROR, "Only 24/32bit, or B&W uncompressed TGAs are supported.");
        return false;
    }
    const int depth = bits & ~7;
    /* The depth must match the type: a grey page of 24 bits or a true-colour page of 8
     * would be read with the wrong pixel size. */
    const bool grey = type == TgaTypeGrey;
    if (grey ? depth != 8 : depth != 24 && depth != 32) {
        Log::Message(Log::LT_ERROR, "Unsupported colour mode");
        return false;
    }
    if (width <= 0 || height <= 0) {
        Log::Message(Log::LT_ERROR, "Font page %s has no pixels (%d x %d).", path.c_str(), width, height);
        return false;
    }
    const size_t file_pixel = size_t(bits / 8);
    const size_t count = size_t(width) * size_t(height);
    if (data.size() - TgaHeaderBytes < count * file_pixel) {
        Log::Message(Log::LT_ERROR, "Font page %s is shorter than its %d x %d pixels.", path.c_str(), width, height);
        return false;
    }
    const uint8_t *src = bytes + TgaHeaderBytes;
    page.width = width;
    page.height = height;
    if (grey) {
        /* Grey pages keep the file's row order. */
        page.pixels.assign(src, src + count);
        page.format = ColorFormat::A8;
        return true;
    }
    page.pixels.resize(count * 4);
    page.format = ColorFormat::RGBA8;
    for (int i = 0; i < height; ++i) {
        byte *row = &page.pixels[size_t(top_down ? i : height - 1 - i) * size_t(width) * 4];
        for (int x = 0; x < width; ++x, src += file_pixel) {
            row[x * 4 + 0] = src[2];
            row[x * 4 + 1] = src[1];
            row[x * 4 + 2] = src[0];
            row[x * 4 + 3] = depth == 32 ? src[3] : 255;
        }
    }
    return true;
}

FontFaceHandleBitmap::FontFaceHandleBitmap(String family_, uint8_t style_, uint16_t weight_,
                                           const FontMetrics &metrics_, FontGlyphMap glyphs, BMFontKerning kerning_)
    : family(std::move(family_)), style(style_), weight(weight_), kerning(std::move(kerning_)), metrics(metrics_),
      all_glyphs(std::move(glyphs))
{
    base_layer = FindOrCreateLayer(nullptr);
    configurations.push_back({base_layer});
    dirty = false;
}

FontFaceHandleBitmap::~FontFaceHandleBitmap() = default;

const FontGlyph *FontFaceHandleBitmap::GetGlyph(uint32_t code_point)
{
    if (code_point < 32)
        return nullptr;
    auto active = active_glyphs.find(code_point);
    if (active != active_glyphs.end())
        return &active->second;
    auto all = all_glyphs.find(code_point);
    if (all == all_glyphs.end())
        return nullptr;
    /* The copy shares the bitmap of the entry in all_glyphs. */
    auto inserted = active_glyphs.emplace(code_point, all->second).first;
    dirty = true;
    if (GlyphLoadLogEnabled)
        Log::Message(Log::LT_DEBUG, "New glyph loaded, Font: %s, %d, Char: %s", family.c_str(), metrics.size,
                     StringUtilities::ToUTF8(Character(code_point)).c_str());
    return &inserted->second;
}

int FontFaceHandleBitmap::PreloadGlyphs(const String &utf8)
{
    /* A preload is what keeps a glyph from being late: it never reports itself, also when
     * a screen preloads the items it shows only now. */
    const bool report = GlyphLoadLogEnabled;
    GlyphLoadLogEnabled = false;
    const size_t before = active_glyphs.size();
    for (StringIteratorU8 it(utf8); it; ++it)
        GetGlyph(uint32_t(*it));
    GlyphLoadLogEnabled = report;
    return int(active_glyphs.size() - before);
}

int FontFaceHandleBitmap::GetKerning(uint32_t previous, uint32_t code_point) const
{
    if (kerning.empty())
        return 0;
    auto it = kerning.find({previous, code_point});
    return it == kerning.end() ? 0 : it->second;
}

int FontFaceHandleBitmap::PrepareLayerConfiguration(const FontEffectList &effects)
{
    if (effects.empty())
        return 0;
    for (size_t index = 1; index < configurations.size(); ++index) {
        const std::vector<FontFaceLayer *> &configuration = configurations[index];
        if (configuration.size() != effects.size() + 1)
            continue;
        size_t next = 0;
        bool same = true;
        for (FontFaceLayer *layer : configuration) {
            if (!layer->GetFontEffect())
                continue;
            if (next >= effects.size() || layer->GetFontEffect() != effects[next].get()) {
                same = false;
                break;
            }
            ++next;
        }
        if (same && next == effects.size())
            return int(index);
    }
    std::vector<FontFaceLayer *> configuration;
    bool base_added = false;
    for (const SharedPtr<const FontEffect> &effect : effects) {
        if (!base_added && effect->GetLayer() == FontEffect::Layer::Front) {
            configuration.push_back(base_layer);
            base_added = true;
        }
        configuration.push_back(FindOrCreateLayer(effect));
    }
    if (!base_added)
        configuration.push_back(base_layer);
    configurations.push_back(std::move(configuration));
    return int(configurations.size()) - 1;
}

FontFaceLayer *FontFaceHandleBitmap::FindOrCreateLayer(const SharedPtr<const FontEffect> &effect)
{
    for (auto &[layer_effect, layer] : layers)
        if (layer_effect.get() == effect.get())
            return layer.get();
    layers.emplace_back(effect, std::make_unique<FontFaceLayer>(effect));
    FontFaceLayer *layer = layers.back().second.get();
    RegenerateLayer(layer);
    return layer;
}

bool FontFaceHandleBitmap::RegenerateLayer(FontFaceLayer *layer)
{
    const FontEffect *effect = layer->GetFontEffect();
    if (!effect)
        return layer->Generate(*this, nullptr, false);
    const size_t fingerprint = effect->GetFingerprint();
    const FontFaceLayer *share = nullptr;
    bool keep_origins = false;
    if (!effect->HasUniqueTexture()) {
        share = base_layer;
    } else {
        auto cached = layer_cache.find(fingerprint);
        if (cached != layer_cache.end() && cached->second != layer) {
            share = cached->second;
            keep_origins = true;
        }
    }
    const bool generated = layer->Generate(*this, share, keep_origins);
    if (!share)
        layer_cache[fingerprint] = layer;
    return generated;
}

bool FontFaceHandleBitmap::RegenerateIfDirty()
{
    if (!dirty || !base_layer)
        return false;
    dirty = false;
    ++version;
    /* In creation order: the base layer first, so layers sharing its pages see the new. */
    for (auto &pair : layers)
        RegenerateLayer(pair.second.get());
    return true;
}

void FontFaceHandleBitmap::LoadLayerTextures()
{
    for (auto &pair : layers)
        for (int i = 0; i < pair.second->GetNumTextures(); ++i)
            pair.second->GetTexture(i)->GetHandle();
}

bool FontFaceHandleBitmap::FillLayerTexture(UniquePtr<byte[]> &pixels, Vector2i &size, const FontEffect *effect,
                                            int page, int texture_version)
{
    if (texture_version != version)
        return false;
    for (auto &pair : layers)
        if (pair.first.get() == effect)
            return pair.second->FillTexture(pixels, size, page, all_glyphs);
    return false;
}

int FontFaceHandleBitmap::GetStringWidth(const String &text, float letter_spacing, uint32_t previous)
{
    const long long spacing = WholeSpacing(letter_spacing);
    long long width = 0; /* wide: long runs of wide spacing must not overflow */
    for (StringIteratorU8 it(text); it; ++it) {
        const uint32_t code_point = uint32_t(*it);
        const FontGlyph *glyph = GetGlyph(code_point);
        if (!glyph)
            continue;
        width += spacing + GetKerning(previous, code_point) + glyph->advance;
        previous = code_point;
    }
    return ClampWidth(width);
}

int FontFaceHandleBitmap::GenerateString(GeometryList &geometry, const String &text, Vector2f position,
                                         Colourb colour, float opacity, float letter_spacing, int configuration)
{
    RegenerateIfDirty();
    /* The configuration index comes back from the UI library as a handle; one this face
     * never gave out draws nothing. */
    if (configuration < 0 || configuration >= int(configurations.size()))
        return 0;
    const std::vector<FontFaceLayer *> &layer_list = configurations[size_t(configuration)];
    geometry.reserve(geometry.size() + layer_list.size());
    const int spacing = WholeSpacing(letter_spacing);

    size_t slot = 0;
    long long width = 0;
    for (FontFaceLayer *layer : layer_list) {
        const bool base = layer == base_layer;
        Colourb layer_colour = base ? colour : layer->GetColour();
        if (!base && opacity < 1.f)
            layer_colour.alpha = uint8_t(float(layer_colour.alpha) * std::max(opacity, 0.f));
        const size_t pages = size_t(layer->GetNumTextures());
        if (pages == 0)
            continue;
        if (geometry.size() < slot + pages)
            geometry.resize(slot + pages);
        for (size_t j = 0; j < pages; ++j)
            geometry[slot + j].SetTexture(layer->GetTexture(int(j)));
        geometry[slot].GetVertices().reserve(geometry[slot].GetVertices().size() + text.size() * 4);
        geometry[slot].GetIndices().reserve(geometry[slot].GetIndices().size() + text.size() * 6);

        long long x = 0;
        uint32_t previous = 0;
        for (StringIteratorU8 it(text); it; ++it) {
            const uint32_t code_point = uint32_t(*it);
            const FontGlyph *glyph = GetGlyph(code_point);
            if (!glyph)
                continue;
            const long long kern = GetKerning(previous, code_point);
            Colourb vertex_colour = layer_colour;
            if (base && glyph->color_format == ColorFormat::RGBA8)
                vertex_colour = Colourb(255, 255, 255, layer_colour.alpha);
            layer->AddGlyphQuad(&geometry[slot], code_point, Vector2f(position.x + float(x + kern), position.y),
                                vertex_colour);
            x += kern + spacing + glyph->advance;
            previous = code_point;
        }
        width = x;
        slot += pages;
    }
    geometry.resize(slot);
    return ClampWidth(width);
}

} // namespace BMFont
} // namespace Rml
