/*
 * Factory.cpp -- element instancers, element and text creation, the style-sheet cache.
 */
#include "CoreState.h"
#include "DocumentBuilder.h"
#include "ElementInternal.h"
#include "PropertySpecification.h"

namespace Rml {

ElementInstancer::~ElementInstancer() = default;

namespace {

ElementInstancerGeneric<Element> default_instancer;
ElementInstancerGeneric<ElementDocument> document_instancer;
ElementInstancerGeneric<ElementImage> image_instancer;
ElementInstancerGeneric<ElementText> text_instancer;

UnorderedMap<String, ElementInstancer *> &Instancers()
{
    static UnorderedMap<String, ElementInstancer *> instancers;
    if (instancers.empty()) {
        instancers["*"] = &default_instancer;
        instancers["body"] = &document_instancer;
        instancers["img"] = &image_instancer;
        instancers["#text"] = &text_instancer;
    }
    return instancers;
}

} // namespace

void ClearElementInstancers()
{
    Instancers().clear();
}

void Factory::RegisterElementInstancer(const String &name, ElementInstancer *instancer)
{
    Instancers()[StringUtilities::ToLower(name)] = instancer;
}

ElementInstancer *Factory::GetElementInstancer(const String &tag)
{
    auto &instancers = Instancers();
    auto it = instancers.find(tag);
    if (it != instancers.end() && it->second)
        return it->second;
    return instancers["*"];
}

ElementPtr Factory::InstanceElement(Element *parent, const String &instancer_name, const String &tag,
                                    const XMLAttributes &attributes)
{
    ElementInstancer *instancer = GetElementInstancer(instancer_name);
    if (!instancer)
        return ElementPtr();
    ElementPtr element = instancer->InstanceElement(parent, tag, attributes);
    if (!element)
        return element;
    ElementInternal::SetInstancer(element.get(), instancer);
    /* Every attribute reaches OnAttributeChange once, before the element is attached. */
    element->SetAttributes(attributes);
    if (attributes.empty())
        ElementInternal::CallOnAttributeChange(element.get(), attributes);
    return element;
}

bool Factory::InstanceElementText(Element *parent, const String &text)
{
    bool only_space = true;
    for (char c : text)
        if (!StringUtilities::IsWhitespace(c)) {
            only_space = false;
            break;
        }
    if (only_space)
        return false;
    /* Text with data bindings is translated after each evaluation instead. */
    String translated = text;
    if (text.find("{{") == String::npos)
        GetSystemInterface()->TranslateString(translated, text);
    ElementPtr element = InstanceElement(parent, "#text", "#text", XMLAttributes());
    auto *text_element = dynamic_cast<ElementText *>(element.get());
    if (!text_element)
        return false;
    text_element->SetText(translated);
    parent->AppendChild(std::move(element));
    return true;
}

bool Factory::InstanceElementStream(Element *parent, Stream *stream)
{
    return DocumentBuilder::ParseInto(parent, stream);
}

void Factory::ClearStyleSheetCache()
{
    ClearStyleSheetCacheInternal();
}

void Factory::ClearTemplateCache() {}

} // namespace Rml
