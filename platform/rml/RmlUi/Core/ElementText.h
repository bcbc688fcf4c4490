/*
 * ElementText.h -- a run of text in a document (tag "#text"). Its text was translated
 * through the system interface when parsed. Its geometry is built through the font
 * engine (one list for all its lines) and rebuilt when the engine's face version changes.
 */
#pragma once

#include "Element.h"
#include "Geometry.h"

namespace Rml {

class ElementText : public Element {
public:
    explicit ElementText(const String &tag);
    ~ElementText() override;

    void SetText(const String &text);
    const String &GetText() const { return text; }

    /* Whether the geometry must be built again before drawing. */
    bool IsGeometryDirty() const { return geometry_dirty; }
    /* Builds the text's geometry now through the font engine. */
    void GenerateGeometry();

    /* The lines of text as laid out (position relative to the element, text). */
    struct Line {
        String text;
        Vector2f position;
        int width = 0;
    };
    const Vector<Line> &GetLines() const { return lines; }

protected:
    void OnRender() override;
    void OnPropertyChange(const PropertyIdSet &changed_properties) override;

private:
    friend class ElementInternal;

    String text;
    String data_source; /* the "{{ }}" text a data view fills in, kept should it bind again */
    Vector<Line> lines;
    GeometryList geometry;
    FontEffectsHandle font_effects_handle = 0;
    int font_handle_version = 0;
    bool geometry_dirty = true;
};

} // namespace Rml
