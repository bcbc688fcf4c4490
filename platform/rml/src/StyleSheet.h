/*
 * StyleSheet.h -- parsed RCSS: rules (selector, specificity, source order, declarations)
 * and @keyframes blocks; selector matching; the cache of parsed sheets.
 *
 * Sheets are outside data: an unknown property, a bad value or a selector we do not
 * support is skipped with a log line naming the sheet and line, and parsing goes on with
 * the next declaration or rule. No input makes the parser loop or recurse without bound.
 */
#pragma once

#include <RmlUi/Core.h>

namespace Rml {

/* One compound selector: tag (empty for any), id, classes and pseudo-classes. */
struct SelectorCompound {
    String tag;
    String id;
    StringList classes;
    StringList pseudo_classes; /* hover, focus, focus-visible, active, first-child, last-child */
};

struct StyleRule {
    enum class Combinator : uint8_t { Descendant, Child };
    /* Compounds left to right; combinators[i] joins compounds[i] and compounds[i + 1]. */
    Vector<SelectorCompound> compounds;
    Vector<Combinator> combinators;
    int specificity = 0; /* ids x 10000 + classes and pseudo-classes x 100 + tags */
    int order = 0;       /* source order across every sheet of a document */
    PropertyDictionary properties;
};

struct KeyframeBlock {
    float position = 0.f; /* 0 .. 1 */
    PropertyDictionary properties;
};
struct Keyframes {
    Vector<KeyframeBlock> blocks; /* sorted by position */
};

class StyleSheet {
public:
    /* Parses RCSS text; source_url names the sheet in messages and is the base of image
     * paths; first_line is the line of the text's start in that file. Never fails: what
     * cannot be read is skipped with a message. */
    void Parse(const String &text, const String &source_url, int first_line = 1);
    /* Appends another sheet's rules (after this one's in source order) and keyframes. */
    void Merge(const StyleSheet &other);

    const Vector<StyleRule> &GetRules() const { return rules; }
    const Keyframes *GetKeyframes(const String &name) const;

    /* The declarations of every matching rule, applied in specificity and source order. */
    void BuildDefinition(Element *element, PropertyDictionary &definition) const;

    /* Whether a rule's selector matches the element. */
    static bool Matches(const StyleRule &rule, Element *element);

    /* Whether a class (or a pseudo-class) appears in a selector before its last compound:
     * only then can setting it on an element change what its descendants match. */
    bool SelectsDescendantsBy(const String &name, bool pseudo_class) const;
    /* Whether any selector names the class (or pseudo-class) at all. */
    bool SelectsBy(const String &name, bool pseudo_class) const;

private:
    Vector<StyleRule> rules;
    /* Built at the first question: the classes and pseudo-classes of every compound but
     * the last, and of every compound. */
    void LearnSelectorNames() const;
    mutable bool ancestor_names_known = false;
    mutable UnorderedSet<String> ancestor_classes, ancestor_pseudo_classes, all_classes, all_pseudo_classes;
    UnorderedMap<String, Keyframes> keyframes;
};

/* Parsed sheets by URL, read once through the file interface and kept until
 * Factory::ClearStyleSheetCache. Null (logged) when the file cannot be read. */
SharedPtr<const StyleSheet> LoadStyleSheet(const String &url);
/* Forgets every parsed sheet (with the sheet texts, at ClearStyleSheetCache). */
void ClearParsedStyleSheets();

} // namespace Rml
