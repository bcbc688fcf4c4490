/*
 * ElementUtilities.cpp -- helpers over elements.
 */
#include "CoreState.h"

namespace Rml {

Element *ElementUtilities::GetElementById(Element *root_element, const String &id)
{
    if (!root_element)
        return nullptr;
    if (root_element->GetId() == id)
        return root_element;
    return root_element->GetElementById(id);
}

void ElementUtilities::GetElementsByTagName(ElementList &elements, Element *root_element, const String &tag)
{
    if (root_element)
        root_element->GetElementsByTagName(elements, tag);
}

void ElementUtilities::GetElementsByClassName(ElementList &elements, Element *root_element, const String &class_name)
{
    if (root_element)
        root_element->GetElementsByClassName(elements, class_name);
}

float ElementUtilities::GetDensityIndependentPixelRatio(Element *element)
{
    Context *context = element ? element->GetContext() : nullptr;
    return context ? context->GetDensityIndependentPixelRatio() : 1.f;
}

int ElementUtilities::GetStringWidth(Element *element, const String &string, Character prior_character)
{
    if (!element)
        return 0;
    FontFaceHandle face = element->GetFontFaceHandle();
    if (!face)
        return 0;
    return GetFontEngineInterface()->GetStringWidth(face, string, element->GetComputedValues().letter_spacing,
                                                    prior_character);
}

} // namespace Rml
