/*
 * jsonread.h -- the JSON reading the tools share: a source file parsed into a RapidJSON
 * document by the game's own parser (formats/jsonparse.h; comments and trailing commas
 * allowed), and typed fields that throw an Error naming the field's path
 * ("models[2].vertices[0]") and what was expected.
 */
#pragma once

#include <rapidjson/document.h>

#include <stdexcept>
#include <string>

namespace jsonread {

using rapidjson::Value;

struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/* The path of a member ("a.key") and of an array element ("a[3]"); control characters
 * of a key (a NUL among them) are written as JSON escapes, so a message is never cut. */
std::string At(const std::string &path, const char *key);
std::string At(const std::string &path, const std::string &key);
std::string At(const std::string &path, size_t index);

/* Text as a message shows it: in double quotes, with quotes, backslashes and control
 * characters written as JSON escapes ("a\u0000b"). */
std::string Quote(const std::string &text);

/* The member named key of an object; null when missing or not an object. */
const Value *Find(const Value &object, const char *key);

double Number(const Value &v, const std::string &path);
/* A whole number within lo..hi. */
long long Integer(const Value &v, const std::string &path, long long lo, long long hi);
std::string Text(const Value &v, const std::string &path);

/* The member's value, or dflt when the member is missing. */
double NumberOr(const Value &object, const char *key, const std::string &path, double dflt);
long long IntegerOr(const Value &object, const char *key, const std::string &path, long long lo, long long hi,
                    long long dflt);
/* The member as an array; a missing one is an error when required, else an empty array. */
const Value &Array(const Value &object, const char *key, const std::string &path, bool required = true);

/* The file's document, nested at most JSON_MAX_DEPTH deep: Error("cannot read it"),
 * Error("JSON error at byte N: ...") or, for an object holding a key twice (which of the
 * two its author meant is unknown), Error("PATH.KEY: given more than once"). */
rapidjson::Document ReadFile(const std::string &name);

} // namespace jsonread
