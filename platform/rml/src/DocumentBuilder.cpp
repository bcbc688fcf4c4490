/*
 * DocumentBuilder.cpp -- RML to element trees.
 */
#include "DocumentBuilder.h"

#include "ContextInternal.h"
#include "CoreState.h"
#include "ElementInternal.h"
#include "PropertySpecification.h"
#include "StyleSheet.h"

namespace Rml {

/* ---- Style-sheet source cache ---- */

static UnorderedMap<String, String> &SheetCache()
{
    static UnorderedMap<String, String> cache;
    return cache;
}

const String *StyleSheetCache::Load(const String &url)
{
    auto &cache = SheetCache();
    auto it = cache.find(url);
    if (it != cache.end())
        return &it->second;
    String text;
    if (!GetFileInterface()->LoadFile(url, text)) {
        Log::Message(Log::LT_ERROR, "Failed to load style sheet %s.", url.c_str());
        return nullptr;
    }
    return &(cache[url] = std::move(text));
}

bool StyleSheetCache::IsCached(const String &url)
{
    return SheetCache().count(url) != 0;
}

void ClearStyleSheetCacheInternal()
{
    SheetCache().clear();
    ClearParsedStyleSheets();
}

/* ---- The parser ---- */

namespace {

class DocumentParser final : public BaseXMLParser {
public:
    /* document: a whole document (head and body); otherwise a fragment under parent. */
    DocumentParser(ElementDocument *document_, Element *parent, bool rewrite)
        : BaseXMLParser(rewrite), document(document_)
    {
        RegisterCDATATag("style");
        RegisterCDATATag("script");
        if (!document)
            stack.push_back(parent);
    }

    void HandleElementStart(const String &name_in, const XMLAttributes &attributes) override
    {
        const String name = StringUtilities::ToLower(name_in);
        if (document && !in_body) {
            if (name == "rml")
                return;
            if (name == "head") {
                in_head = true;
                return;
            }
            if (name == "body") {
                in_body = true;
                body_seen = true;
                XMLAttributes body_attributes = attributes;
                WarnTemplate(body_attributes);
                document->SetAttributes(body_attributes);
                stack.push_back(document);
                return;
            }
            if (in_head) {
                head_element = name;
                if (name == "link") {
                    const String type = StringUtilities::ToLower(Attribute(attributes, "type"));
                    const String href = Attribute(attributes, "href");
                    if ((type == "text/rcss" || type == "text/css") && !href.empty()) {
                        String url;
                        GetSystemInterface()->JoinPath(url, GetSourceURL(), href);
                        DocumentHeader::Sheet sheet;
                        sheet.url = url;
                        if (const String *source = StyleSheetCache::Load(url))
                            sheet.source = *source;
                        Header().sheets.push_back(sheet);
                    }
                }
                return;
            }
            Log::Message(Log::LT_WARNING, "%s:%d: <%s> outside the document's head and body is ignored.",
                         GetSourceURL().c_str(), GetLineNumber(), name.c_str());
            skip_depth++;
            return;
        }
        if (skip_depth > 0) {
            skip_depth++;
            return;
        }
        Element *parent = stack.empty() ? nullptr : stack.back();
        if (!parent) {
            stack.push_back(nullptr);
            return;
        }
        XMLAttributes element_attributes = attributes;
        WarnTemplate(element_attributes);
        ElementPtr element = Factory::InstanceElement(parent, name, name, element_attributes);
        if (!element) {
            Log::Message(Log::LT_ERROR, "%s:%d: Failed to instance element <%s>; its content is skipped.",
                         GetSourceURL().c_str(), GetLineNumber(), name.c_str());
            stack.push_back(nullptr);
            return;
        }
        WarnUnsupported(name);
        stack.push_back(parent->AppendChild(std::move(element)));
    }

    void HandleElementEnd(const String &name_in) override
    {
        const String name = StringUtilities::ToLower(name_in);
        if (skip_depth > 0) {
            skip_depth--;
            return;
        }
        if (document && !in_body) {
            if (name == "head")
                in_head = false;
            head_element.clear();
            return;
        }
        if (!stack.empty())
            stack.pop_back();
        if (document && stack.empty())
            in_body = false;
    }

    void HandleData(const String &data, XMLDataType type) override
    {
        if (skip_depth > 0)
            return;
        if (document && !in_body) {
            if (head_element == "title") {
                String title;
                GetSystemInterface()->TranslateString(title, StringUtilities::StripWhitespace(data));
                document->SetTitle(title);
            } else if (head_element == "style") {
                DocumentHeader::Sheet sheet;
                sheet.source = data;
                sheet.line = GetLineNumber(); /* where the block's text starts */
                Header().sheets.push_back(sheet);
            }
            return;
        }
        Element *parent = stack.empty() ? nullptr : stack.back();
        if (!parent)
            return;
        if (type == XMLDataType::CData && (parent->GetTagName() == "script" || parent->GetTagName() == "style"))
            return;
        Factory::InstanceElementText(parent, data);
    }

    bool BodySeen() const { return body_seen; }

private:
    static String Attribute(const XMLAttributes &attributes, const char *name)
    {
        auto it = attributes.find(name);
        return it == attributes.end() ? String() : it->second.Get<String>();
    }

    void WarnTemplate(XMLAttributes &attributes)
    {
        auto it = attributes.find("template");
        if (it != attributes.end()) {
            Log::Message(Log::LT_WARNING, "%s:%d: Templates are not supported; template '%s' is ignored.",
                         GetSourceURL().c_str(), GetLineNumber(), it->second.Get<String>().c_str());
            attributes.erase(it);
        }
    }

    /* Form controls have no behaviour here: they become empty boxes. Saying so once per
     * tag is enough to tell a document's author why a control does not show. */
    void WarnUnsupported(const String &name)
    {
        static const char *const controls[] = {"input", "textarea", "select", "progress"};
        for (const char *control : controls)
            if (name == control && GetCoreState().unsupported_tags_reported.insert(name).second)
                Log::Message(Log::LT_WARNING, "%s:%d: Form control <%s> is not supported; it is laid out as an empty box.",
                             GetSourceURL().c_str(), GetLineNumber(), name.c_str());
    }

    DocumentHeader &Header() { return DocumentBuilder::EnsureHeader(document); }
    ElementDocument *document;
    Vector<Element *> stack;
    String head_element;
    bool in_head = false;
    bool in_body = false;
    bool body_seen = false;
    int skip_depth = 0;
};

} // namespace

bool DocumentBuilder::BuildDocument(ElementDocument *document, Stream *stream, bool rewrite_font_sizes)
{
    document->header = MakeUnique<DocumentHeader>();
    DocumentParser parser(document, nullptr, rewrite_font_sizes);
    if (!parser.Parse(stream))
        return false;
    if (!parser.BodySeen()) {
        Log::Message(Log::LT_ERROR, "%s: The document has no body.", stream->GetSourceURL().c_str());
        return false;
    }
    auto sheet = MakeShared<StyleSheet>();
    for (const DocumentHeader::Sheet &s : document->header->sheets) {
        if (!s.url.empty()) {
            if (SharedPtr<const StyleSheet> linked = LoadStyleSheet(s.url))
                sheet->Merge(*linked);
        } else {
            StyleSheet block;
            block.Parse(s.source, stream->GetSourceURL(), s.line);
            sheet->Merge(block);
        }
    }
    document->header->style_sheet = sheet;
    ElementInternal::Walk(document, [](Element *e) { ElementInternal::DirtyDefinition(e); });
    return true;
}

bool DocumentBuilder::ParseInto(Element *parent, Stream *stream)
{
    DocumentParser parser(nullptr, parent, false);
    return parser.Parse(stream);
}

bool DocumentBuilder::ParseInnerRml(Element *parent, const String &rml)
{
    StreamMemory stream(reinterpret_cast<const byte *>(rml.data()), rml.size());
    if (ElementDocument *document = parent->GetOwnerDocument())
        stream.SetSourceURL(document->GetSourceURL());
    if (ParseInto(parent, &stream))
        return true;
    /* A malformed fragment leaves the element empty rather than half built. */
    while (parent->GetNumChildren(true) > 0) {
        ElementPtr taken = parent->RemoveChild(parent->GetChild(parent->GetNumChildren(true) - 1));
        ContextInternal::DeferRelease(parent->GetContext(), std::move(taken));
    }
    return false;
}

/* Text encoded for markup, data expressions ("{{ }}") kept as written, as the parser
 * reads them. */
static String EncodeText(const String &text)
{
    String out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t open = text.find("{{", pos);
        size_t close = open == String::npos ? String::npos : text.find("}}", open + 2);
        if (close == String::npos) {
            out += StringUtilities::EncodeRml(text.substr(pos));
            break;
        }
        out += StringUtilities::EncodeRml(text.substr(pos, open - pos));
        out.append(text, open, close + 2 - open);
        pos = close + 2;
    }
    return out;
}

String DocumentBuilder::SerialiseElement(Element *element)
{
    if (auto *text = dynamic_cast<ElementText *>(element))
        return EncodeText(text->GetText());
    String out = "<" + element->GetTagName();
    std::map<String, String> sorted;
    for (const auto &a : element->GetAttributes())
        sorted[a.first] = a.second.Get<String>();
    for (const auto &a : sorted)
        out += " " + a.first + "=\"" + StringUtilities::EncodeRml(a.second) + "\"";
    if (!element->HasChildNodes())
        return out + "/>";
    out += ">";
    for (int i = 0, n = element->GetNumChildren(true); i < n; i++)
        out += SerialiseElement(element->GetChild(i));
    return out + "</" + element->GetTagName() + ">";
}

const DocumentHeader *DocumentBuilder::GetHeader(const ElementDocument *document)
{
    return document->header.get();
}

} // namespace Rml

namespace Rml {

DocumentHeader &DocumentBuilder::EnsureHeader(ElementDocument *document)
{
    if (!document->header)
        document->header = MakeUnique<DocumentHeader>();
    return *document->header;
}

} // namespace Rml
