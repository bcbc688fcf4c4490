/*
 * jsonread.cpp -- the tools' shared JSON reading.
 */
#include "tools/jsonread/jsonread.h"

#include "formats/jsonparse.h"

#include <stdio.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string_view>

namespace jsonread {

namespace {

/* Control characters, quotes and backslashes as JSON writes them; quote: whether '"' is
 * escaped. */
std::string Escaped(const std::string &text, bool quote)
{
    std::string out;
    for (unsigned char c : text) {
        if (c == '\\' || (quote && c == '"')) {
            out += '\\';
            out += (char)c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char code[8];
            snprintf(code, sizeof code, "\\u%04x", c);
            out += code;
        } else {
            out += (char)c;
        }
    }
    return out;
}

/* Whether an object in v holds a key twice; *where then says where, built only on the
 * way out (".models[2].file"), so a large document's walk makes no paths. */
bool RepeatsAKey(const Value &v, std::string *where)
{
    if (v.IsArray()) {
        for (rapidjson::SizeType i = 0; i < v.Size(); ++i)
            if (RepeatsAKey(v[i], where)) {
                *where = "[" + std::to_string(i) + "]" + *where;
                return true;
            }
    } else if (v.IsObject()) {
        std::set<std::string_view> keys;
        for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it) {
            const std::string_view key(it->name.GetString(), it->name.GetStringLength());
            if (!keys.insert(key).second) {
                *where = "." + Escaped(std::string(key), false);
                return true;
            }
            if (RepeatsAKey(it->value, where)) {
                *where = "." + Escaped(std::string(key), false) + *where;
                return true;
            }
        }
    }
    return false;
}

} // namespace

std::string At(const std::string &path, const std::string &key)
{
    const std::string shown = Escaped(key, false);
    return path.empty() ? shown : path + "." + shown;
}

std::string At(const std::string &path, const char *key)
{
    return At(path, std::string(key));
}

std::string Quote(const std::string &text)
{
    return "\"" + Escaped(text, true) + "\"";
}

std::string At(const std::string &path, size_t index)
{
    return path + "[" + std::to_string(index) + "]";
}

const Value *Find(const Value &object, const char *key)
{
    if (!object.IsObject())
        return nullptr;
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

double Number(const Value &v, const std::string &path)
{
    if (!v.IsNumber())
        throw Error(path + ": a number is expected");
    return v.GetDouble();
}

long long Integer(const Value &v, const std::string &path, long long lo, long long hi)
{
    if (!v.IsInt64() && !v.IsUint64())
        throw Error(path + ": a whole number is expected");
    if (!v.IsInt64() || v.GetInt64() < lo || v.GetInt64() > hi) {
        std::string shown = v.IsInt64() ? std::to_string(v.GetInt64()) : std::to_string(v.GetUint64());
        throw Error(path + ": " + shown + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
    }
    return v.GetInt64();
}

std::string Text(const Value &v, const std::string &path)
{
    if (!v.IsString())
        throw Error(path + ": a string is expected");
    return std::string(v.GetString(), v.GetStringLength());
}

double NumberOr(const Value &object, const char *key, const std::string &path, double dflt)
{
    const Value *v = Find(object, key);
    return v ? Number(*v, At(path, key)) : dflt;
}

long long IntegerOr(const Value &object, const char *key, const std::string &path, long long lo, long long hi,
                    long long dflt)
{
    const Value *v = Find(object, key);
    return v ? Integer(*v, At(path, key), lo, hi) : dflt;
}

const Value &Array(const Value &object, const char *key, const std::string &path, bool required)
{
    static const Value empty(rapidjson::kArrayType);
    const Value *v = Find(object, key);
    if (!v) {
        if (required)
            throw Error(At(path, key) + ": missing");
        return empty;
    }
    if (!v->IsArray())
        throw Error(At(path, key) + ": an array is expected");
    return *v;
}

rapidjson::Document ReadFile(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    if (!in)
        throw Error("cannot read it");
    std::stringstream ss;
    ss << in.rdbuf();
    if (in.bad())
        throw Error("cannot read it");
    std::string body = ss.str();
    rapidjson::Document doc;
    JsonFault fault;
    if (!JSON_ParseText<rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>(body.c_str(), body.size(),
                                                                                            &doc, &fault))
        throw Error("JSON error at byte " + std::to_string(fault.offset) + ": " + fault.what);
    std::string where;
    if (RepeatsAKey(doc, &where))
        throw Error(where.substr(where[0] == '.' ? 1 : 0) + ": given more than once");
    return doc;
}

} // namespace jsonread
