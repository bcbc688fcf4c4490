/*
 * jsonparse.h -- the one way every JSON file of the game and of its tools is parsed:
 * preload.json and volume_info.json of the high-definition assets, the achievements
 * configuration and GalaxyConfig.json of the Application core, and every description
 * the tools read (through tools/jsonread).
 *
 * JSON files are outside data. RapidJSON's default parser recurses once per nested
 * array or object, so a file of a few hundred thousand '[' overflows the stack; here the
 * parser is the iterative one (its stack is on the heap), and a document nested deeper
 * than JSON_MAX_DEPTH is refused as a parse error, so whatever walks the document
 * afterwards never meets a depth it could not handle either. No file of ours nests
 * beyond a handful of levels.
 *
 * Header only: the game's libraries and the tools include it without linking anything
 * but RapidJSON's headers.
 *
 * Platform services: the C library's streams (JSON_ParseFile).
 */
#pragma once

#include <stdio.h>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/filereadstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <string>

#define JSON_MAX_DEPTH 256         /* arrays and objects inside each other */
#define JSON_FILE_STREAM_BUFFER 2048 /* bytes of JSON_ParseFile's stream buffer */

namespace jsonparse_detail {

/* Hands the reader's events on to the document, refusing to open an array or object
 * JSON_MAX_DEPTH deep. */
class DepthLimit {
public:
    explicit DepthLimit(rapidjson::Document &doc) : doc_(doc) {}
    bool Null() { return doc_.Null(); }
    bool Bool(bool b) { return doc_.Bool(b); }
    bool Int(int i) { return doc_.Int(i); }
    bool Uint(unsigned u) { return doc_.Uint(u); }
    bool Int64(int64_t i) { return doc_.Int64(i); }
    bool Uint64(uint64_t u) { return doc_.Uint64(u); }
    bool Double(double d) { return doc_.Double(d); }
    bool RawNumber(const char *s, rapidjson::SizeType n, bool copy) { return doc_.RawNumber(s, n, copy); }
    bool String(const char *s, rapidjson::SizeType n, bool copy) { return doc_.String(s, n, copy); }
    bool Key(const char *s, rapidjson::SizeType n, bool copy) { return doc_.Key(s, n, copy); }
    bool StartObject() { return Enter() && doc_.StartObject(); }
    bool EndObject(rapidjson::SizeType members) { return Leave() && doc_.EndObject(members); }
    bool StartArray() { return Enter() && doc_.StartArray(); }
    bool EndArray(rapidjson::SizeType elements) { return Leave() && doc_.EndArray(elements); }
    bool TooDeep() const { return tooDeep_; }

private:
    bool Enter()
    {
        if (depth_ >= JSON_MAX_DEPTH) {
            tooDeep_ = true;
            return false;
        }
        depth_++;
        return true;
    }
    bool Leave()
    {
        depth_--;
        return true;
    }
    rapidjson::Document &doc_;
    unsigned depth_ = 0;
    bool tooDeep_ = false;
};

} // namespace jsonparse_detail

/* Why a text was refused: "nested deeper than 256" or RapidJSON's text of the fault
 * ("Invalid value."), and the byte where it was found. */
struct JsonFault {
    std::string what;
    size_t offset = 0;
};

/* Parses the stream into doc (replacing what it held; null when refused). False, with
 * *fault set when given, when the text is not one whole JSON value within the depth.
 * Flags are RapidJSON's parse flags (comments, trailing commas); the parser is always
 * the iterative one. */
template <unsigned Flags = rapidjson::kParseDefaultFlags, typename Stream>
bool JSON_ParseStream(Stream &stream, rapidjson::Document *doc, JsonFault *fault)
{
    rapidjson::Reader reader;
    bool tooDeep = false;
    auto generate = [&](rapidjson::Document &target) {
        jsonparse_detail::DepthLimit limit(target);
        bool ok = !reader.Parse<Flags | rapidjson::kParseIterativeFlag>(stream, limit).IsError();
        tooDeep = limit.TooDeep();
        return ok;
    };
    doc->SetNull();
    doc->Populate(generate);
    if (!reader.HasParseError())
        return true;
    doc->SetNull();
    if (fault) {
        fault->what = tooDeep ? "nested deeper than " + std::to_string(JSON_MAX_DEPTH)
                              : rapidjson::GetParseError_En(reader.GetParseErrorCode());
        fault->offset = reader.GetErrorOffset();
    }
    return false;
}

/* JSON_ParseStream over text of length bytes. */
template <unsigned Flags = rapidjson::kParseDefaultFlags>
bool JSON_ParseText(const char *text, size_t length, rapidjson::Document *doc, JsonFault *fault)
{
    rapidjson::MemoryStream memory(text, length);
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(memory);
    return JSON_ParseStream<Flags>(stream, doc, fault);
}

/* JSON_ParseStream over an open file, read through a buffer of JSON_FILE_STREAM_BUFFER
 * bytes from its position (the file is not closed). */
template <unsigned Flags = rapidjson::kParseDefaultFlags>
bool JSON_ParseFile(FILE *file, rapidjson::Document *doc, JsonFault *fault)
{
    char buffer[JSON_FILE_STREAM_BUFFER];
    rapidjson::FileReadStream stream(file, buffer, sizeof buffer);
    return JSON_ParseStream<Flags>(stream, doc, fault);
}
