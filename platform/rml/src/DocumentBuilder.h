/*
 * DocumentBuilder.h -- builds element trees from RML: whole documents (head: title,
 * linked sheets, style blocks; body through the instancers; text translated) and inner
 * RML fragments. Also the style-sheet source cache and markup serialisation.
 */
#pragma once

#include <RmlUi/Core.h>

namespace Rml {

class StyleSheet;

/* What a document's head declared: linked sheets (joined URLs) and style blocks, in
 * order; the style module parses them. */
struct DocumentHeader {
    struct Sheet {
        String url;       /* linked sheet; empty for a style block */
        String source;    /* the sheet's text */
        int line = 0;     /* line of a style block */
    };
    Vector<Sheet> sheets;
    /* Every sheet above parsed and merged in order (linked ones from the cache). */
    SharedPtr<const StyleSheet> style_sheet;
    /* Text with no font-family is not drawn; the document says so once. */
    bool reported_missing_font_family = false;
};

class DocumentBuilder {
public:
    /* Parses a whole document into document; false (logged) when malformed. */
    static bool BuildDocument(ElementDocument *document, Stream *stream, bool rewrite_font_sizes);
    /* Parses markup as children of parent; false (logged) when malformed. */
    static bool ParseInto(Element *parent, Stream *stream);
    static bool ParseInnerRml(Element *parent, const String &rml);
    /* The element as markup. */
    static String SerialiseElement(Element *element);
    /* The document's head (null before it is built). */
    static const DocumentHeader *GetHeader(const ElementDocument *document);
    static DocumentHeader &EnsureHeader(ElementDocument *document);
};

/* Sheet sources read once and kept until ClearStyleSheetCache. */
class StyleSheetCache {
public:
    /* The text of the sheet at url (read through the file interface); null (logged) when
     * it cannot be read. */
    static const String *Load(const String &url);
    static bool IsCached(const String &url);
};

} // namespace Rml
