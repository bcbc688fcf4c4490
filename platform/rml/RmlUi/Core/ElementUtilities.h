/*
 * ElementUtilities.h -- helpers over elements.
 */
#pragma once

#include "Types.h"

namespace Rml {

class ElementUtilities {
public:
    /* The first element with the id under root (root included). */
    static Element *GetElementById(Element *root_element, const String &id);
    static void GetElementsByTagName(ElementList &elements, Element *root_element, const String &tag);
    static void GetElementsByClassName(ElementList &elements, Element *root_element, const String &class_name);
    /* The dp ratio of the element's context (1 without one). */
    static float GetDensityIndependentPixelRatio(Element *element);
    /* Width in pixels of a string in the element's font. */
    static int GetStringWidth(Element *element, const String &string, Character prior_character = Character::Null);
};

} // namespace Rml
