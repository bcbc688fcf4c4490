/*
 * ElementImage.cpp -- the image element: texture from "src", intrinsic size, geometry.
 */
#include <cmath>

#include "CoreState.h"

namespace Rml {

ElementImage::ElementImage(const String &tag_) : Element(tag_), dimensions(-1.f, -1.f) {}

ElementImage::~ElementImage() = default;

bool ElementImage::GetIntrinsicDimensions(Vector2f &out_dimensions, float &ratio)
{
    if (texture_dirty)
        LoadTexture();
    const Vector2f texture_size = Vector2f(texture.GetDimensions()) * dimensions_scale;
    out_dimensions = texture_size;
    const float dp = ElementUtilities::GetDensityIndependentPixelRatio(this);
    /* Given sizes win; the other follows the texture's ratio. */
    if (dimensions.x >= 0.f && dimensions.y >= 0.f)
        out_dimensions = Vector2f(dimensions.x * dp, dimensions.y * dp);
    else if (dimensions.x >= 0.f) {
        out_dimensions.x = dimensions.x * dp;
        out_dimensions.y = texture_size.x > 0.f ? out_dimensions.x * texture_size.y / texture_size.x : 0.f;
    } else if (dimensions.y >= 0.f) {
        out_dimensions.y = dimensions.y * dp;
        out_dimensions.x = texture_size.y > 0.f ? out_dimensions.y * texture_size.x / texture_size.y : 0.f;
    }
    ratio = out_dimensions.y > 0.f ? out_dimensions.x / out_dimensions.y : 0.f;
    return true;
}

bool ElementImage::LoadTexture()
{
    texture_dirty = false;
    geometry_dirty = true;
    dimensions_scale = 1.f;
    const String source = GetAttribute<String>("src", "");
    if (source.empty()) {
        texture = Texture();
        return false;
    }
    String url;
    if (ElementDocument *document = GetOwnerDocument())
        url = document->GetSourceURL();
    texture.Set(source, url);
    dimensions_scale = ElementUtilities::GetDensityIndependentPixelRatio(this);
    return true;
}

void ElementImage::OnUpdate()
{
    if (texture_dirty)
        LoadTexture();
}

void ElementImage::GenerateGeometry()
{
    geometry.Release(true);
    geometry_dirty = false;
    /* A picture that failed to load draws nothing (not an untextured box); should it load
     * later (after ReleaseTexture), its new size builds the geometry again. */
    built_texture_size = texture ? texture.GetDimensions() : Vector2i(0, 0);
    const Vector2f size = GetBox().GetSize(BoxArea::Content);
    if (built_texture_size.x <= 0 || built_texture_size.y <= 0 || size.x <= 0.f || size.y <= 0.f)
        return;
    auto &vertices = geometry.GetVertices();
    auto &indices = geometry.GetIndices();
    vertices.resize(4);
    indices.resize(6);
    const ComputedValues &cv = GetComputedValues();
    Colourb colour = cv.image_color;
    colour.alpha = uint8_t(std::lround(float(colour.alpha) * cv.opacity));
    GeometryUtilities::GenerateQuad(vertices.data(), indices.data(), Vector2f(0, 0), size, colour);
    geometry.SetTexture(&texture);
}

void ElementImage::OnRender()
{
    if (texture_dirty)
        LoadTexture();
    if (!geometry_dirty && (texture ? texture.GetDimensions() : Vector2i(0, 0)) != built_texture_size)
        geometry_dirty = true;
    if (geometry_dirty)
        GenerateGeometry();
    geometry.Render(GetAbsoluteOffset(BoxArea::Content));
}

void ElementImage::OnResize()
{
    geometry_dirty = true;
}

void ElementImage::OnDpRatioChange()
{
    texture_dirty = true;
    DirtyLayout();
}

void ElementImage::OnAttributeChange(const ElementAttributes &changed_attributes)
{
    Element::OnAttributeChange(changed_attributes);
    auto number = [](const Variant &v) {
        float f = -1.f;
        if (v.GetType() == Variant::NONE || !v.GetInto(f) || f < 0.f)
            return -1.f;
        return f;
    };
    if (changed_attributes.count("src")) {
        texture_dirty = true;
        DirtyLayout();
    }
    auto it = changed_attributes.find("width");
    if (it != changed_attributes.end()) {
        dimensions.x = number(it->second);
        DirtyLayout();
    }
    it = changed_attributes.find("height");
    if (it != changed_attributes.end()) {
        dimensions.y = number(it->second);
        DirtyLayout();
    }
}

void ElementImage::OnPropertyChange(const PropertyIdSet &)
{
    geometry_dirty = true;
}

} // namespace Rml
