/*
 * Factory.h -- element instancers by tag, element creation, and the caches of parsed
 * style sheets and templates.
 */
#pragma once

#include "ID.h"
#include "Types.h"

namespace Rml {

class Factory {
public:
    /* Registers the instancer for a tag (replacing an earlier one); not owned. */
    static void RegisterElementInstancer(const String &name, ElementInstancer *instancer);
    /* The instancer for a tag, the default one ("*") when none is registered. */
    static ElementInstancer *GetElementInstancer(const String &tag);
    /* Makes an element of the tag through its instancer; OnAttributeChange runs with
     * every attribute before it returns. Empty when the instancer refuses. */
    static ElementPtr InstanceElement(Element *parent, const String &instancer, const String &tag,
                                      const XMLAttributes &attributes);
    /* Appends text to parent as a text element (translated; white space collapsed unless
     * the parent keeps it). False when the text is only white space and dropped. */
    static bool InstanceElementText(Element *parent, const String &text);
    /* Parses markup into parent's children (no font-size rewrite); false when malformed. */
    static bool InstanceElementStream(Element *parent, Stream *stream);

    /* Empties the cache of parsed style sheets: the next load reads them again. */
    static void ClearStyleSheetCache();
    /* Templates are not supported; the cache is always empty. */
    static void ClearTemplateCache();

    /* The event id of a name (new names get new ids). */
    static EventId GetEventId(const String &name);
};

} // namespace Rml
