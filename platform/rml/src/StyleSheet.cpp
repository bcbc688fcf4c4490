/*
 * StyleSheet.cpp -- the RCSS parser, selector matching and the parsed-sheet cache.
 */
#include "StyleSheet.h"

#include <algorithm>
#include <cstdlib>

#include "DocumentBuilder.h"
#include "ElementInternal.h"
#include "PropertySpecification.h"

namespace Rml {

namespace {

constexpr int max_selector_compounds = 32;   /* longer selectors are refused */
constexpr int max_match_steps = 20000;       /* backtracking budget of one match */
constexpr int max_specificity_count = 99;    /* per specificity column */

void Warn(const String &url, int line, const String &message)
{
    Log::Message(Log::LT_WARNING, "%s:%d: %s", url.c_str(), line, message.c_str());
}

/* The text with comments blanked out (line breaks kept, so line numbers stay right). */
String StripComments(const String &text, const String &url, int first_line)
{
    String out = text;
    int line = first_line;
    for (size_t i = 0; i < out.size(); i++) {
        if (out[i] == '\n')
            line++;
        if (out[i] == '/' && i + 1 < out.size() && out[i + 1] == '*') {
            const int start_line = line;
            size_t end = out.find("*/", i + 2);
            const size_t stop = end == String::npos ? out.size() : end + 2;
            for (size_t j = i; j < stop; j++) {
                if (out[j] == '\n')
                    line++;
                else
                    out[j] = ' ';
            }
            if (end == String::npos)
                Warn(url, start_line, "Unterminated comment; the rest of the sheet is ignored.");
            i = stop - 1;
        }
    }
    return out;
}

/* Reads sheet text as a sequence of "prelude { body }" blocks. */
class BlockReader {
public:
    BlockReader(const String &text_, const String &url_, int first_line)
        : text(text_), url(url_), line(first_line)
    {
    }

    /* The next block; false at the end. Stray ';' and '}' are skipped with a message. */
    bool Next(String &prelude, int &prelude_line, String &body, int &body_line)
    {
        for (;;) {
            SkipWhitespace();
            if (pos >= text.size())
                return false;
            prelude_line = line;
            prelude.clear();
            char quote = 0;
            int parens = 0;
            while (pos < text.size()) {
                const char c = text[pos];
                if (quote) {
                    if (c == quote || c == '\n')
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '(') {
                    parens++;
                } else if (c == ')' && parens > 0) {
                    parens--;
                } else if (parens == 0 && (c == '{' || c == ';' || c == '}')) {
                    break;
                }
                Advance(prelude);
            }
            if (pos >= text.size()) {
                if (!StringUtilities::StripWhitespace(prelude).empty())
                    Warn(url, prelude_line, "Unexpected end of sheet after '" + Clip(prelude) + "'.");
                return false;
            }
            const char c = text[pos];
            pos++;
            if (c != '{') {
                if (c == '\n')
                    line++;
                Warn(url, prelude_line, String("Stray '") + c + "' after '" + Clip(prelude) + "' skipped.");
                continue;
            }
            body_line = line;
            body.clear();
            int depth = 1;
            quote = 0;
            while (pos < text.size()) {
                const char b = text[pos];
                if (quote) {
                    if (b == quote || b == '\n')
                        quote = 0;
                } else if (b == '"' || b == '\'') {
                    quote = b;
                } else if (b == '{') {
                    depth++;
                } else if (b == '}') {
                    if (--depth == 0) {
                        pos++;
                        break;
                    }
                }
                Advance(body);
            }
            if (depth != 0)
                Warn(url, prelude_line, "Block of '" + Clip(prelude) + "' is not closed.");
            return true;
        }
    }

    static String Clip(const String &s)
    {
        String t = StringUtilities::StripWhitespace(s);
        return t.size() > 60 ? t.substr(0, 60) + "..." : t;
    }

private:
    void SkipWhitespace()
    {
        while (pos < text.size() && StringUtilities::IsWhitespace(text[pos])) {
            if (text[pos] == '\n')
                line++;
            pos++;
        }
    }
    void Advance(String &into)
    {
        if (text[pos] == '\n')
            line++;
        into += text[pos++];
    }

    const String &text;
    const String &url;
    size_t pos = 0;
    int line;
};

/* Parses "name: value; ..." into dictionary, skipping (with a message) what is not valid. */
void ParseDeclarations(const String &body, int first_line, const String &url, PropertyDictionary &dictionary)
{
    int line = first_line;
    size_t pos = 0;
    while (pos < body.size()) {
        /* One declaration up to ';' outside quotes, parentheses and nested blocks. */
        String declaration;
        int declaration_line = -1;
        char quote = 0;
        int parens = 0, braces = 0;
        for (; pos < body.size(); pos++) {
            const char c = body[pos];
            if (declaration_line < 0 && !StringUtilities::IsWhitespace(c))
                declaration_line = line;
            if (c == '\n')
                line++;
            if (quote) {
                if (c == quote || c == '\n')
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '(') {
                parens++;
            } else if (c == ')' && parens > 0) {
                parens--;
            } else if (c == '{') {
                braces++;
            } else if (c == '}' && braces > 0) {
                braces--;
            } else if (c == ';' && parens == 0 && braces == 0) {
                pos++;
                break;
            }
            declaration += c;
        }
        declaration = StringUtilities::StripWhitespace(declaration);
        if (declaration.empty())
            continue;
        if (declaration.find('{') != String::npos) {
            Warn(url, declaration_line, "Nested block '" + BlockReader::Clip(declaration) + "' skipped.");
            continue;
        }
        const size_t colon = declaration.find(':');
        if (colon == String::npos) {
            Warn(url, declaration_line, "Declaration '" + BlockReader::Clip(declaration) + "' has no value; skipped.");
            continue;
        }
        const String name = StringUtilities::ToLower(StringUtilities::StripWhitespace(declaration.substr(0, colon)));
        const String value = StringUtilities::StripWhitespace(declaration.substr(colon + 1));
        PropertySpecification &spec = PropertySpecification::Get();
        if (spec.GetPropertyId(name) == PropertyId::Invalid && spec.GetShorthandId(name) == ShorthandId::Invalid) {
            Warn(url, declaration_line, "Unknown property '" + BlockReader::Clip(name) + "' skipped.");
            continue;
        }
        PropertyDictionary parsed;
        if (!spec.ParsePropertyDeclaration(parsed, name, value)) {
            Warn(url, declaration_line,
                 "Invalid value '" + BlockReader::Clip(value) + "' for property '" + name + "' skipped.");
            continue;
        }
        auto source = MakeShared<const PropertySource>(url, declaration_line, name);
        for (const auto &entry : parsed.GetProperties()) {
            Property p = entry.second;
            p.source = source;
            /* Image paths are relative to the sheet that names them. */
            if (p.unit == Unit::DECORATOR) {
                if (DecoratorsPtr list = p.value.Get<DecoratorsPtr>()) {
                    auto copy = MakeShared<DecoratorDeclarationList>(*list);
                    for (auto &d : copy->list)
                        d.image_source_url = url;
                    p.value = Variant(DecoratorsPtr(copy));
                }
            }
            dictionary.SetProperty(entry.first, p);
        }
    }
}

bool IsNameChar(char c)
{
    return std::isalnum((unsigned char)c) || c == '-' || c == '_' || (unsigned char)c >= 0x80;
}

/* Parses one selector (no commas); false when it uses what we do not support. */
bool ParseSelector(const String &text, StyleRule &rule, String &problem)
{
    size_t pos = 0;
    const size_t n = text.size();
    StyleRule::Combinator pending = StyleRule::Combinator::Descendant;
    bool have_pending = false;
    int ids = 0, classes = 0, tags = 0;
    while (pos < n) {
        bool saw_space = false;
        while (pos < n && StringUtilities::IsWhitespace(text[pos])) {
            pos++;
            saw_space = true;
        }
        if (pos >= n)
            break;
        if (text[pos] == '>') {
            if (rule.compounds.empty() || (have_pending && pending == StyleRule::Combinator::Child)) {
                problem = "misplaced '>'";
                return false;
            }
            pending = StyleRule::Combinator::Child;
            have_pending = true;
            pos++;
            continue;
        }
        if (!rule.compounds.empty()) {
            if (!have_pending && !saw_space) {
                problem = "unexpected character";
                return false;
            }
            rule.combinators.push_back(have_pending ? pending : StyleRule::Combinator::Descendant);
        }
        have_pending = false;
        SelectorCompound compound;
        bool any = false;
        while (pos < n && !StringUtilities::IsWhitespace(text[pos]) && text[pos] != '>') {
            const char c = text[pos];
            if (c == '*' && !any) {
                pos++;
                any = true;
                continue;
            }
            char kind = 0;
            if (c == '#' || c == '.' || c == ':') {
                kind = c;
                pos++;
                if (kind == ':' && pos < n && text[pos] == ':') {
                    problem = "pseudo-elements";
                    return false;
                }
            } else if (!any && IsNameChar(c)) {
                kind = 't';
            } else {
                problem = String("'") + c + "'";
                return false;
            }
            const size_t start = pos;
            while (pos < n && IsNameChar(text[pos]))
                pos++;
            if (pos == start) {
                problem = "an empty name";
                return false;
            }
            if (pos < n && text[pos] == '(') {
                problem = "functional pseudo-classes";
                return false;
            }
            const String name = text.substr(start, pos - start);
            switch (kind) {
            case 't': compound.tag = StringUtilities::ToLower(name); tags++; break;
            case '#': compound.id = name; ids++; break;
            case '.': compound.classes.push_back(name); classes++; break;
            case ':': compound.pseudo_classes.push_back(StringUtilities::ToLower(name)); classes++; break;
            }
            any = true;
        }
        rule.compounds.push_back(std::move(compound));
        if (int(rule.compounds.size()) > max_selector_compounds) {
            problem = "too many parts";
            return false;
        }
    }
    if (rule.compounds.empty() || have_pending) {
        problem = rule.compounds.empty() ? "nothing to match" : "a trailing '>'";
        return false;
    }
    rule.specificity = std::min(ids, max_specificity_count) * 10000 +
                       std::min(classes, max_specificity_count) * 100 + std::min(tags, max_specificity_count);
    return true;
}

bool ParseKeyframeSelector(const String &text, float &position)
{
    const String s = StringUtilities::ToLower(StringUtilities::StripWhitespace(text));
    if (s == "from") {
        position = 0.f;
        return true;
    }
    if (s == "to") {
        position = 1.f;
        return true;
    }
    if (s.size() < 2 || s.back() != '%')
        return false;
    char *end = nullptr;
    const String number = s.substr(0, s.size() - 1);
    const double v = strtod(number.c_str(), &end);
    if (end != number.c_str() + number.size() || !(v >= 0.0 && v <= 100.0))
        return false;
    position = float(v / 100.0);
    return true;
}

bool MatchCompound(const SelectorCompound &c, Element *e)
{
    if (!c.tag.empty() && c.tag != e->GetTagName())
        return false;
    if (!c.id.empty() && c.id != e->GetId())
        return false;
    for (const String &name : c.classes)
        if (!e->IsClassSet(name))
            return false;
    for (const String &name : c.pseudo_classes) {
        if (name == "first-child" || name == "last-child") {
            Element *parent = e->GetParentNode();
            if (!parent)
                return false;
            Element *edge = name == "first-child" ? parent->GetFirstChild() : parent->GetLastChild();
            /* Text runs do not count as children here, nor the hidden template a data-for
             * keeps beside its items. */
            auto counts = [](Element *child) {
                return !dynamic_cast<ElementText *>(child) && !(child->HasAttribute("data-for") && child->GetDataModel());
            };
            if (name == "first-child") {
                for (int i = 0, n = parent->GetNumChildren(); i < n; i++)
                    if (counts(parent->GetChild(i))) {
                        edge = parent->GetChild(i);
                        break;
                    }
            } else {
                for (int i = parent->GetNumChildren(); i-- > 0;)
                    if (counts(parent->GetChild(i))) {
                        edge = parent->GetChild(i);
                        break;
                    }
            }
            if (edge != e)
                return false;
        } else if (!e->IsPseudoClassSet(name)) {
            return false;
        }
    }
    return true;
}

bool MatchFrom(const StyleRule &rule, int index, Element *e, int &budget)
{
    if (--budget < 0)
        return false;
    if (!MatchCompound(rule.compounds[size_t(index)], e))
        return false;
    if (index == 0)
        return true;
    Element *parent = e->GetParentNode();
    if (rule.combinators[size_t(index - 1)] == StyleRule::Combinator::Child)
        return parent && MatchFrom(rule, index - 1, parent, budget);
    for (Element *p = parent; p && budget > 0; p = p->GetParentNode())
        if (MatchFrom(rule, index - 1, p, budget))
            return true;
    return false;
}

UnorderedMap<String, SharedPtr<const StyleSheet>> &ParsedSheets()
{
    static UnorderedMap<String, SharedPtr<const StyleSheet>> sheets;
    return sheets;
}

} // namespace

void StyleSheet::Parse(const String &raw_text, const String &source_url, int first_line)
{
    ancestor_names_known = false;
    index_built = false;
    definitions.clear();
    transition_mask = -1;
    const String text = StripComments(raw_text, source_url, first_line);
    BlockReader reader(text, source_url, first_line);
    String prelude, body;
    int prelude_line = 0, body_line = 0;
    while (reader.Next(prelude, prelude_line, body, body_line)) {
        const String head = StringUtilities::StripWhitespace(prelude);
        if (!head.empty() && head[0] == '@') {
            const String lower = StringUtilities::ToLower(head);
            if (!StringUtilities::StartsWith(lower, "@keyframes")) {
                Warn(source_url, prelude_line, "Unsupported rule '" + BlockReader::Clip(head) + "' skipped.");
                continue;
            }
            const String name = StringUtilities::StripWhitespace(head.substr(10));
            if (name.empty() || name.find_first_of(" \t\r\n") != String::npos) {
                Warn(source_url, prelude_line, "@keyframes without a single name skipped.");
                continue;
            }
            Keyframes frames;
            BlockReader inner(body, source_url, body_line);
            String frame_prelude, frame_body;
            int frame_line = 0, frame_body_line = 0;
            while (inner.Next(frame_prelude, frame_line, frame_body, frame_body_line)) {
                StringList selectors;
                StringUtilities::ExpandString(selectors, frame_prelude, ',');
                PropertyDictionary properties;
                ParseDeclarations(frame_body, frame_body_line, source_url, properties);
                for (const String &s : selectors) {
                    KeyframeBlock block;
                    if (!ParseKeyframeSelector(s, block.position)) {
                        Warn(source_url, frame_line, "Keyframe selector '" + BlockReader::Clip(s) + "' skipped.");
                        continue;
                    }
                    block.properties = properties;
                    auto at = std::find_if(frames.blocks.begin(), frames.blocks.end(),
                                           [&](const KeyframeBlock &b) { return b.position == block.position; });
                    if (at != frames.blocks.end())
                        at->properties.Import(block.properties);
                    else
                        frames.blocks.push_back(std::move(block));
                }
            }
            std::stable_sort(frames.blocks.begin(), frames.blocks.end(),
                             [](const KeyframeBlock &a, const KeyframeBlock &b) { return a.position < b.position; });
            keyframes[name] = std::move(frames);
            continue;
        }
        StringList selectors;
        StringUtilities::ExpandString(selectors, head, ',');
        Vector<StyleRule> parsed_rules;
        for (const String &s : selectors) {
            StyleRule rule;
            String problem;
            if (!ParseSelector(s, rule, problem)) {
                Warn(source_url, prelude_line,
                     "Selector '" + BlockReader::Clip(s) + "' skipped (" + problem + " not supported).");
                continue;
            }
            parsed_rules.push_back(std::move(rule));
        }
        if (selectors.empty())
            Warn(source_url, prelude_line, "Rule without a selector skipped.");
        if (parsed_rules.empty())
            continue;
        PropertyDictionary properties;
        ParseDeclarations(body, body_line, source_url, properties);
        for (StyleRule &rule : parsed_rules) {
            rule.properties = properties;
            rule.order = int(rules.size());
            rules.push_back(std::move(rule));
        }
    }
}

void StyleSheet::Merge(const StyleSheet &other)
{
    ancestor_names_known = false;
    index_built = false;
    definitions.clear();
    transition_mask = -1;
    for (const StyleRule &rule : other.rules) {
        rules.push_back(rule);
        rules.back().order = int(rules.size()) - 1;
    }
    for (const auto &entry : other.keyframes)
        keyframes[entry.first] = entry.second;
}

void StyleSheet::LearnSelectorNames() const
{
    if (ancestor_names_known)
        return;
    ancestor_classes.clear();
    ancestor_pseudo_classes.clear();
    all_classes.clear();
    all_pseudo_classes.clear();
    for (const StyleRule &rule : rules)
        for (size_t i = 0; i < rule.compounds.size(); i++) {
            const bool above = i + 1 < rule.compounds.size();
            const SelectorCompound &compound = rule.compounds[i];
            for (const String &c : compound.classes) {
                all_classes.insert(c);
                if (above)
                    ancestor_classes[c].push_back(&compound);
            }
            for (const String &c : compound.pseudo_classes) {
                all_pseudo_classes.insert(c);
                if (above)
                    ancestor_pseudo_classes[c].push_back(&compound);
            }
        }
    ancestor_names_known = true;
}

bool StyleSheet::SelectsDescendantsBy(Element *element, const String &name, bool pseudo_class) const
{
    LearnSelectorNames();
    const auto &by_name = pseudo_class ? ancestor_pseudo_classes : ancestor_classes;
    auto found = by_name.find(name);
    if (found == by_name.end())
        return false;
    /* Pseudo-classes come and go: only the compound's tag, id and classes (the one that
     * changes aside) rule an element out. */
    for (const SelectorCompound *compound : found->second) {
        if (!compound->tag.empty() && compound->tag != element->GetTagName())
            continue;
        if (!compound->id.empty() && compound->id != element->GetId())
            continue;
        bool classes = true;
        for (const String &c : compound->classes)
            if ((pseudo_class || c != name) && !element->IsClassSet(c))
                classes = false;
        if (classes)
            return true;
    }
    return false;
}

bool StyleSheet::SelectsBy(const String &name, bool pseudo_class) const
{
    LearnSelectorNames();
    return (pseudo_class ? all_pseudo_classes : all_classes).count(name) != 0;
}

const Keyframes *StyleSheet::GetKeyframes(const String &name) const
{
    auto it = keyframes.find(name);
    return it == keyframes.end() ? nullptr : &it->second;
}

bool StyleSheet::Matches(const StyleRule &rule, Element *element)
{
    if (rule.compounds.empty())
        return false;
    int budget = max_match_steps;
    return MatchFrom(rule, int(rule.compounds.size()) - 1, element, budget);
}

bool StyleSheet::MatchesPartOf(const StyleRule &rule, Element *parent, const String &tag)
{
    if (rule.compounds.empty() || !parent)
        return false;
    const SelectorCompound &last = rule.compounds.back();
    if (last.tag != tag || !last.id.empty() || !last.classes.empty() || !last.pseudo_classes.empty())
        return false;
    const int index = int(rule.compounds.size()) - 1;
    if (index == 0)
        return true;
    int budget = max_match_steps;
    if (rule.combinators[size_t(index - 1)] == StyleRule::Combinator::Child)
        return MatchFrom(rule, index - 1, parent, budget);
    for (Element *p = parent; p && budget > 0; p = p->GetParentNode())
        if (MatchFrom(rule, index - 1, p, budget))
            return true;
    return false;
}

SharedPtr<const StyleSheet> LoadStyleSheet(const String &url)
{
    auto &sheets = ParsedSheets();
    auto it = sheets.find(url);
    if (it != sheets.end())
        return it->second;
    const String *source = StyleSheetCache::Load(url);
    if (!source)
        return nullptr;
    auto sheet = MakeShared<StyleSheet>();
    sheet->Parse(*source, url, 1);
    sheets[url] = sheet;
    return sheet;
}

void ClearParsedStyleSheets()
{
    ParsedSheets().clear();
}

} // namespace Rml

namespace Rml {

const Vector<PropertyId> &TransitionableProperties()
{
    static const Vector<PropertyId> ids = {
        PropertyId::Opacity,        PropertyId::Color,          PropertyId::BackgroundColor,
        PropertyId::ImageColor,     PropertyId::BorderTopColor, PropertyId::BorderRightColor,
        PropertyId::BorderBottomColor, PropertyId::BorderLeftColor, PropertyId::Transform,
        PropertyId::Left,           PropertyId::Top,            PropertyId::Right,
        PropertyId::Bottom,         PropertyId::Width,          PropertyId::Height,
        PropertyId::MarginTop,      PropertyId::MarginRight,    PropertyId::MarginBottom,
        PropertyId::MarginLeft,     PropertyId::PaddingTop,     PropertyId::PaddingRight,
        PropertyId::PaddingBottom,  PropertyId::PaddingLeft,    PropertyId::LetterSpacing,
    };
    return ids;
}

uint32_t TransitionMaskOf(const TransitionList &list)
{
    if (list.none || list.transitions.empty())
        return 0;
    const Vector<PropertyId> &ids = TransitionableProperties();
    if (list.all)
        return uint32_t((uint64_t(1) << ids.size()) - 1);
    uint32_t mask = 0;
    for (const Transition &t : list.transitions)
        for (size_t i = 0; i < ids.size(); i++)
            if (ids[i] == t.id)
                mask |= uint32_t(1) << i;
    return mask;
}

uint32_t StyleSheet::GetTransitionMask() const
{
    if (transition_mask < 0) {
        uint32_t mask = 0;
        for (const StyleRule &rule : rules)
            if (const Property *p = rule.properties.GetProperty(PropertyId::Transition))
                if (p->unit == Unit::TRANSITION)
                    mask |= TransitionMaskOf(p->value.Get<TransitionList>());
        transition_mask = int(mask);
    }
    return uint32_t(transition_mask);
}

void StyleSheet::BuildIndex() const
{
    if (index_built)
        return;
    rules_by_id.clear();
    rules_by_class.clear();
    rules_by_tag.clear();
    universal_rules.clear();
    for (size_t i = 0; i < rules.size(); i++) {
        if (rules[i].compounds.empty())
            continue;
        const SelectorCompound &last = rules[i].compounds.back();
        /* Any one of the names the element must have will do: the id picks fewest. */
        if (!last.id.empty())
            rules_by_id[last.id].push_back(int(i));
        else if (!last.classes.empty())
            rules_by_class[last.classes.front()].push_back(int(i));
        else if (!last.tag.empty())
            rules_by_tag[last.tag].push_back(int(i));
        else
            universal_rules.push_back(int(i));
    }
    index_built = true;
}

SharedPtr<const StyleDefinition> StyleSheet::GetDefinition(Element *element) const
{
    BuildIndex();
    Vector<int> candidates = universal_rules;
    auto add = [&candidates](const UnorderedMap<String, Vector<int>> &map, const String &key) {
        auto it = map.find(key);
        if (it != map.end())
            candidates.insert(candidates.end(), it->second.begin(), it->second.end());
    };
    if (!element->GetId().empty())
        add(rules_by_id, element->GetId());
    add(rules_by_tag, element->GetTagName());
    if (!rules_by_class.empty())
        for (const String &c : ElementInternal::GetClasses(element))
            add(rules_by_class, c);
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    Vector<int> matched;
    for (int i : candidates)
        if (Matches(rules[size_t(i)], element))
            matched.push_back(i);
    std::stable_sort(matched.begin(), matched.end(), [this](int a, int b) {
        const StyleRule &ra = rules[size_t(a)], &rb = rules[size_t(b)];
        return ra.specificity != rb.specificity ? ra.specificity < rb.specificity : ra.order < rb.order;
    });
    const String key(reinterpret_cast<const char *>(matched.data()), matched.size() * sizeof(int));
    auto found = definitions.find(key);
    if (found != definitions.end())
        return found->second;
    auto definition = MakeShared<StyleDefinition>();
    for (int i : matched) {
        const StyleRule &rule = rules[size_t(i)];
        for (const auto &entry : rule.properties.GetProperties()) {
            const size_t slot = size_t(entry.first);
            if (slot >= definition->slots.size())
                definition->slots.resize(slot + 1, -1);
            Property p = entry.second;
            p.specificity = rule.specificity;
            if (definition->slots[slot] >= 0) {
                definition->values[size_t(definition->slots[slot])] = std::move(p);
            } else {
                definition->slots[slot] = int(definition->values.size());
                definition->values.push_back(std::move(p));
                definition->ids.push_back(entry.first);
            }
        }
    }
    definitions.emplace(key, definition);
    return definition;
}

} // namespace Rml
