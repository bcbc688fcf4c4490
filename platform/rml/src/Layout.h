/*
 * Layout.h -- lays out a document: boxes, offsets and content sizes of its elements.
 */
#pragma once

#include <RmlUi/Core.h>

namespace Rml {

class LayoutEngine {
public:
    /* Lays the document out in a viewport of the given size. */
    static void FormatDocument(ElementDocument *document, Vector2f viewport);
};

} // namespace Rml
