/*
 * ElementImage.h -- the "img" element. Attributes "src" (relative to the document),
 * "width" and "height" (px, scaled by the dp ratio). Its intrinsic size is the texture's
 * size times dimensions_scale unless width or height is given (the ratio is kept).
 *
 * Subclasses may supply their own image source by overriding LoadTexture, which writes
 * the protected members below; it runs from OnUpdate or OnRender while texture_dirty.
 * A failed load draws nothing and the element stays.
 */
#pragma once

#include "Element.h"
#include "Geometry.h"
#include "Texture.h"

namespace Rml {

class ElementImage : public Element {
public:
    explicit ElementImage(const String &tag);
    ~ElementImage() override;

    bool GetIntrinsicDimensions(Vector2f &dimensions, float &ratio) override;

protected:
    void OnUpdate() override;
    void OnRender() override;
    void OnResize() override;
    void OnDpRatioChange() override;
    void OnAttributeChange(const ElementAttributes &changed_attributes) override;
    void OnPropertyChange(const PropertyIdSet &changed_properties) override;

    /* Loads "src" relative to the owner document's source URL and clears texture_dirty;
     * false when there is nothing to load. */
    virtual bool LoadTexture();

    Texture texture;
    bool texture_dirty = true;
    bool geometry_dirty = true;
    float dimensions_scale = 1.f;

private:
    void GenerateGeometry();

    Geometry geometry;
    Vector2i built_texture_size; /* the picture's size when the geometry was built */
    Vector2f dimensions;         /* from the attributes; -1 where not given */
};

} // namespace Rml
