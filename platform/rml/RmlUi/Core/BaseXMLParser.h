/*
 * BaseXMLParser.h -- the markup tokenizer under documents and the font engine's
 * descriptors. It is tolerant of what our documents hold and strict about the rest:
 *  - the five named entities (&lt; &gt; &amp; &quot; &apos;) and numeric ones are
 *    decoded; an '&' that starts none of them is kept as written (so "a && b" survives);
 *  - inside "{{ ... }}" text nothing is decoded and '<' and '>' do not start tags;
 *  - attribute values may hold '<', '>' and '&&' (data expressions);
 *  - comments, CDATA sections, "<?...?>" and "<!DOCTYPE ...>" are skipped; no DTD and no
 *    external entity is ever read;
 *  - registered CDATA tags (such as "style") keep their content as raw text;
 *  - at most 256 elements deep.
 * Malformed input (a tag left open at the end, a stray end tag, a truncated file, too
 * deep nesting, a bad name or attribute) logs an error with the source URL and line and
 * makes Parse return false; handlers may already have seen the part before the fault.
 *
 * When rewrite_font_sizes is set, Parse first rewrites absolute "font-size:" declarations
 * of the text into dp (ReplaceFontsWithRelative) and parses the rewritten copy.
 */
#pragma once

#include "Types.h"
#include "Variant.h"

namespace Rml {

enum class XMLDataType { Text, CData, InnerXML };

class BaseXMLParser {
public:
    /* Elements nested deeper than this make the parse fail. */
    static constexpr int MaxDepth = 256;

    explicit BaseXMLParser(bool rewrite_font_sizes = false);
    virtual ~BaseXMLParser();

    /* The content of elements with this tag reaches HandleData as raw text (CData). */
    void RegisterCDATATag(const String &tag);

    /* Parses the whole stream, calling the handlers; false (logged) when malformed. */
    bool Parse(Stream *stream);

    /* Line of the parse position and of the last opening tag (1-based). */
    int GetLineNumber() const;
    int GetLineNumberOpenTag() const;

    /* Called for each element (attribute values as string Variants), end tag and text. */
    virtual void HandleElementStart(const String &name, const XMLAttributes &attributes);
    virtual void HandleElementEnd(const String &name);
    virtual void HandleData(const String &data, XMLDataType type);

    /* Copies in to out with every "font-size:<digits><unit>;" in px, in, cm, mm, pt or pc
     * rewritten to dp, later text shifted in place. True when out holds the text, read
     * position at its start. Warnings: "BaseXMLParser::ReplaceFontsWithRelative failed:
     * Invalid arguments.", "... Invalid input stream.", "... Unable to update RML stream." */
    bool ReplaceFontsWithRelative(Stream *in, StreamMemory *out);

    void SetRewriteFontSizes(bool rewrite) { rewrite_font_sizes = rewrite; }
    bool GetRewriteFontSizes() const { return rewrite_font_sizes; }

protected:
    /* The URL of the stream being parsed. */
    const String &GetSourceURL() const { return source_url; }

    /* Whether Parse rewrites font sizes first (false for sheets, inner RML, descriptors). */
    bool rewrite_font_sizes = false;

private:
    bool ParseText(const String &text);

    String source_url;
    UnorderedSet<String> cdata_tags;
    int line_number = 0;
    int line_number_open_tag = 0;
};

} // namespace Rml
