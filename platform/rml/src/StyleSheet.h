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

/* The declarations that apply to an element: those of one set of matching rules, in
 * cascade order, as one table by property id. Elements that match the same rules share
 * one (most elements of a list do). */
struct StyleDefinition {
    Vector<Property> values;   /* one per property set */
    Vector<PropertyId> ids;    /* the id of each value */
    Vector<int> slots;         /* by property id: the index in values, -1 for none */
    const Property *Get(PropertyId id) const
    {
        const size_t i = size_t(id);
        return i < slots.size() && slots[i] >= 0 ? &values[size_t(slots[i])] : nullptr;
    }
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

    /* The declarations of every matching rule, applied in specificity and source order,
     * as a shared table: the rules that can match are found through an index of their
     * last compound's id, classes and tag, and each set of matching rules is made into a
     * table once. */
    SharedPtr<const StyleDefinition> GetDefinition(Element *element) const;
    /* The properties some transition of the sheet names, as a mask over the properties a
     * transition can follow (bit i: TransitionableProperties()[i]); all of them for
     * "transition: all". */
    uint32_t GetTransitionMask() const;

    /* Whether a rule's selector matches the element. */
    static bool Matches(const StyleRule &rule, Element *element);
    /* Whether a rule's selector, ending in a bare tag, selects a child of parent of that tag
     * that is no element of the tree (a scrollbar the layout makes room for). */
    static bool MatchesPartOf(const StyleRule &rule, Element *parent, const String &tag);

    /* Whether a class (or a pseudo-class) appears in a selector before its last compound,
     * in a compound whose tag, id and other classes element has: only then can setting it
     * on element change what its descendants match. */
    bool SelectsDescendantsBy(Element *element, const String &name, bool pseudo_class) const;
    /* Whether any selector names the class (or pseudo-class) at all. */
    bool SelectsBy(const String &name, bool pseudo_class) const;

private:
    Vector<StyleRule> rules;
    /* Built at the first question: the classes and pseudo-classes of every compound but
     * the last, and of every compound. */
    void LearnSelectorNames() const;
    mutable bool ancestor_names_known = false;
    mutable UnorderedSet<String> all_classes, all_pseudo_classes;
    /* The compounds before the last, by each class and pseudo-class they name. */
    mutable UnorderedMap<String, Vector<const SelectorCompound *>> ancestor_classes, ancestor_pseudo_classes;
    UnorderedMap<String, Keyframes> keyframes;
    /* Built at the first match: rule indices by their last compound's id, by one of its
     * classes, by its tag, and those that name none of these. */
    void BuildIndex() const;
    mutable bool index_built = false;
    mutable UnorderedMap<String, Vector<int>> rules_by_id, rules_by_class, rules_by_tag;
    mutable Vector<int> universal_rules;
    /* Definitions made, by the indices of the rules they come from. */
    mutable UnorderedMap<String, SharedPtr<const StyleDefinition>> definitions;
    mutable int transition_mask = -1;
};

/* The properties a transition can follow, in the order of StyleSheet::GetTransitionMask's bits. */
const Vector<PropertyId> &TransitionableProperties();
/* The mask of the properties a transition list names. */
uint32_t TransitionMaskOf(const TransitionList &list);

/* Parsed sheets by URL, read once through the file interface and kept until
 * Factory::ClearStyleSheetCache. Null (logged) when the file cannot be read. */
SharedPtr<const StyleSheet> LoadStyleSheet(const String &url);
/* Forgets every parsed sheet (with the sheet texts, at ClearStyleSheetCache). */
void ClearParsedStyleSheets();

} // namespace Rml
