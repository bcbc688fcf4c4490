/*
 * Layout.cpp -- document layout. The document fills the viewport; block formatting of its
 * content comes with the style module, until then the other elements keep empty boxes.
 */
#include "Layout.h"

#include "ElementInternal.h"

namespace Rml {

void LayoutEngine::FormatDocument(ElementDocument *document, Vector2f viewport)
{
    ElementInternal::SetBox(document, Box(viewport), Vector2f(0, 0), viewport);
    for (int i = 0, n = document->GetNumChildren(true); i < n; i++)
        ElementInternal::Walk(document->GetChild(i), [](Element *e) {
            ElementInternal::SetBox(e, e->GetBox(), ElementInternal::GetRelativeOffset(e), Vector2f(0, 0));
            ElementInternal::CallOnLayout(e);
        });
}

} // namespace Rml
