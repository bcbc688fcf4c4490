/*
 * stratasm.cpp -- the assembler: labelled text to ".BIN" strat programs.
 */
#include "tools/stratasm/stratasm.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <sstream>

#include "tools/stratasm/stratexpr.h"

namespace stratasm {

namespace {

struct Tok {
    enum Type { END, IDENT, NUMBER, STRING, PUNCT } type = END;
    std::string text; /* identifier, punctuation or the string's characters */
    bool hex = false;
    bool fraction = false;
    double number = 0; /* decimal value */
    uint64_t bits = 0; /* hexadecimal value */
};

struct Failure {
    std::string text;
};

[[noreturn]] void fail(const std::string &text)
{
    throw Failure{text};
}

bool identStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '.';
}

bool identChar(char c)
{
    return identStart(c) || (c >= '0' && c <= '9');
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::vector<Tok> tokenize(const std::string &line)
{
    std::vector<Tok> out;
    size_t i = 0, n = line.size();
    while (i < n) {
        char c = line[i];
        if (c == ';')
            break;
        if (c == ' ' || c == '\t' || c == '\r') {
            i++;
            continue;
        }
        Tok t;
        if (identStart(c)) {
            size_t j = i;
            while (j < n && identChar(line[j]))
                j++;
            t.type = Tok::IDENT;
            t.text = line.substr(i, j - i);
            i = j;
        } else if (c >= '0' && c <= '9') {
            t.type = Tok::NUMBER;
            size_t j = i;
            if (c == '0' && i + 1 < n && (line[i + 1] == 'x' || line[i + 1] == 'X')) {
                j = i + 2;
                uint64_t v = 0;
                while (j < n && hexDigit(line[j]) >= 0) {
                    v = v * 16 + (uint64_t)hexDigit(line[j]);
                    if (v > 0xFFFFFFFFull)
                        fail("hexadecimal number too large");
                    j++;
                }
                if (j == i + 2)
                    fail("bad hexadecimal number");
                t.hex = true;
                t.bits = v;
            } else {
                while (j < n && line[j] >= '0' && line[j] <= '9')
                    j++;
                if (j < n && line[j] == '.') {
                    t.fraction = true;
                    j++;
                    while (j < n && line[j] >= '0' && line[j] <= '9')
                        j++;
                }
                t.number = strtod(line.substr(i, j - i).c_str(), nullptr);
            }
            if (j < n && identChar(line[j]))
                fail("bad number \"" + line.substr(i, j - i + 1) + "\"");
            t.text = line.substr(i, j - i);
            i = j;
        } else if (c == '"') {
            t.type = Tok::STRING;
            i++;
            for (;;) {
                if (i >= n)
                    fail("unterminated string");
                char d = line[i++];
                if (d == '"')
                    break;
                if (d != '\\') {
                    t.text += d;
                    continue;
                }
                if (i >= n)
                    fail("unterminated string");
                char e = line[i++];
                if (e == 'n')
                    t.text += '\n';
                else if (e == 't')
                    t.text += '\t';
                else if (e == 'x') {
                    if (i + 1 >= n || hexDigit(line[i]) < 0 || hexDigit(line[i + 1]) < 0)
                        fail("bad \\x escape");
                    t.text += (char)(hexDigit(line[i]) * 16 + hexDigit(line[i + 1]));
                    i += 2;
                } else
                    t.text += e;
            }
        } else {
            static const char *const two[] = {"==", "!=", "<=", ">=", "<<", ">>", "&&"};
            t.type = Tok::PUNCT;
            for (const char *p : two)
                if (line.compare(i, 2, p) == 0)
                    t.text = p;
            if (t.text.empty()) {
                if (!strchr("()[],:+-*/&|!<>@", c))
                    fail(std::string("unexpected character '") + c + "'");
                t.text = std::string(1, c);
            }
            i += t.text.size();
        }
        out.push_back(t);
    }
    out.push_back(Tok{});
    return out;
}

struct TableLine {
    int type = 0;
    std::string name;   /* type 0 */
    std::string label;  /* a position given by label */
    int64_t position = 0;
    int line = 0;
};

class Assembler {
public:
    explicit Assembler(Program *program) : program_(program) {}
    int line() const { return line_; }

    void run(const std::string &text)
    {
        body_.assign(4, 0);
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            line_++;
            toks_ = tokenize(line);
            at_ = 0;
            statement();
        }
        finish();
    }

private:
    Program *program_;
    std::vector<uint8_t> body_;
    std::vector<Tok> toks_;
    size_t at_ = 0;
    int line_ = 0;

    struct Fixup {
        size_t pos;
        std::string label;
        int64_t absolute; /* when label is empty */
        bool skip;
        int line;
    };
    struct LinkFixup {
        size_t pos;
        std::string name;
        int line;
    };
    std::vector<Fixup> fixups_;
    std::vector<LinkFixup> linkFixups_;
    std::map<std::string, uint32_t> labels_;
    std::map<std::string, Tok> defines_;
    std::vector<TableLine> table_;
    std::vector<TableLine> autoRefs_;
    bool explicitTable_ = false;

    /* ---- tokens ---- */

    const Tok &peek(size_t ahead = 0) const { return toks_[std::min(at_ + ahead, toks_.size() - 1)]; }
    Tok next()
    {
        Tok t = peek();
        if (at_ < toks_.size() - 1)
            at_++;
        return t;
    }
    bool isPunct(const char *p, size_t ahead = 0) const
    {
        return peek(ahead).type == Tok::PUNCT && peek(ahead).text == p;
    }
    bool accept(const char *p)
    {
        if (!isPunct(p))
            return false;
        next();
        return true;
    }
    void expect(const char *p)
    {
        if (!accept(p))
            fail(std::string("expected '") + p + "'" + found());
    }
    std::string found() const
    {
        const Tok &t = peek();
        if (t.type == Tok::END)
            return " at the end of the line";
        return " before \"" + t.text + "\"";
    }
    void expectEnd()
    {
        if (peek().type != Tok::END)
            fail("unexpected \"" + peek().text + "\"");
    }
    /* A number token, with a define's value put in its place. */
    bool numberAhead(Tok *out)
    {
        const Tok &t = peek();
        if (t.type == Tok::NUMBER) {
            *out = t;
            return true;
        }
        if (t.type == Tok::IDENT) {
            auto d = defines_.find(t.text);
            if (d != defines_.end()) {
                *out = d->second;
                return true;
            }
        }
        return false;
    }

    int64_t integer(int64_t lo, int64_t hi, const char *what)
    {
        bool negative = accept("-");
        Tok t;
        if (!numberAhead(&t))
            fail(std::string("expected ") + what + found());
        next();
        if (t.fraction)
            fail(std::string(what) + " must be a whole number");
        int64_t v = t.hex ? (int64_t)t.bits : (int64_t)llround(t.number);
        if (t.text.size() && t.text[0] == '-')
            v = -v;
        if (negative)
            v = -v;
        if (v < lo || v > hi)
            fail(std::string(what) + " " + std::to_string(v) + " out of range");
        return v;
    }

    std::string string(const char *what)
    {
        if (peek().type != Tok::STRING)
            fail(std::string("expected ") + what + found());
        std::string s = next().text;
        if (s.size() > 255)
            fail(std::string(what) + " longer than 255 characters");
        return s;
    }

    /* ---- bytes ---- */

    void u8(uint32_t v) { body_.push_back((uint8_t)v); }
    void u16(uint32_t v)
    {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void i32(int32_t v)
    {
        uint32_t u = (uint32_t)v;
        for (int k = 0; k < 4; k++)
            u8((u >> (8 * k)) & 0xFF);
    }
    void counted(const std::string &s)
    {
        u8((uint32_t)s.size());
        body_.insert(body_.end(), s.begin(), s.end());
    }

    /* ---- statements ---- */

    void statement()
    {
        while (peek().type == Tok::IDENT && isPunct(":", 1)) {
            std::string name = next().text;
            next();
            if (labels_.count(name))
                fail("label \"" + name + "\" defined twice");
            if (defines_.count(name))
                fail("\"" + name + "\" is already a define");
            labels_[name] = (uint32_t)body_.size();
        }
        if (peek().type == Tok::END)
            return;
        if (peek().type != Tok::IDENT)
            fail("expected a command" + found());
        std::string word = next().text;
        if (word == ".byte") {
            do
                u8((uint32_t)integer(0, 255, "byte"));
            while (accept(","));
        } else if (word == "file") {
            if (peek().type != Tok::IDENT || peek().text.size() > 8)
                fail("expected a file name of at most 8 characters");
            program_->fileName = next().text;
        } else if (word == "entry") {
            entry();
        } else if (word == "link") {
            TableLine l;
            l.type = RES_LINK;
            l.name = string("link name");
            l.line = line_;
            table_.push_back(l);
        } else if (word == "resource") {
            resource();
        } else if (word == "header") {
            uint32_t v = (uint32_t)integer(0, 0xFFFF, "header");
            body_[0] = v & 0xFF;
            body_[1] = (v >> 8) & 0xFF;
        } else if (word == "define") {
            define();
        } else if (word == "opcode") {
            u8((uint32_t)integer(0, 255, "opcode"));
        } else {
            int op = FindCommand(word.c_str());
            if (op < 0)
                fail("unknown command \"" + word + "\"");
            u8((uint32_t)op);
            operands(kCommands[op].operands);
        }
        expectEnd();
    }

    void entry()
    {
        if (peek().type != Tok::IDENT)
            fail("expected a strat name" + found());
        Entry e;
        e.name = next().text;
        if (e.name.size() > 23)
            fail("strat name \"" + e.name + "\" longer than 23 characters");
        int cls = -1;
        if (peek().type == Tok::IDENT) {
            for (int k = 0; k < 7; k++)
                if (peek().text == kVarClassNames[k])
                    cls = k;
            if (cls < 0)
                fail("unknown variable class \"" + peek().text + "\"");
            next();
        } else {
            cls = (int)integer(0, 255, "variable class");
        }
        if (body_.size() > 0x7FFF)
            fail("entry point beyond 0x7fff");
        e.address = (uint16_t)body_.size();
        e.varClass = (uint8_t)cls;
        program_->entries.push_back(e);
    }

    void resource()
    {
        explicitTable_ = true;
        TableLine l;
        l.line = line_;
        l.type = (int)integer(0, 255, "resource type");
        if (l.type == RES_LINK)
            fail("a resource of type 0 is a link line");
        if (l.type <= RES_SWIMSOUND) {
            expect(",");
            target(&l.label, &l.position);
        }
        table_.push_back(l);
    }

    void define()
    {
        if (peek().type != Tok::IDENT)
            fail("expected a name" + found());
        std::string name = next().text;
        if (labels_.count(name) || defines_.count(name))
            fail("\"" + name + "\" defined twice");
        bool negative = accept("-");
        if (peek().type != Tok::NUMBER)
            fail("expected a number" + found());
        Tok t = next();
        if (negative)
            t.text = "-" + t.text;
        defines_[name] = t;
    }

    /* A jump target: a label, or "@" and an address. */
    void target(std::string *label, int64_t *absolute)
    {
        if (accept("@")) {
            *absolute = integer(0, 0x7FFFFFFF, "address");
            label->clear();
            return;
        }
        if (peek().type != Tok::IDENT || defines_.count(peek().text))
            fail("expected a label" + found());
        *label = next().text;
    }

    void jump(bool skip)
    {
        Fixup f;
        f.pos = body_.size();
        f.skip = skip;
        f.line = line_;
        f.absolute = 0;
        target(&f.label, &f.absolute);
        fixups_.push_back(f);
        u16(0);
    }

    void operands(const char *layout)
    {
        for (const char *p = layout; *p; p++) {
            if (p != layout)
                expect(",");
            operand(*p);
        }
    }

    void operand(char kind)
    {
        switch (kind) {
        case OPND_EXPR: expression(); break;
        case OPND_U8:
        case OPND_RAWBYTE: u8((uint32_t)integer(0, 255, "byte")); break;
        case OPND_U16: u16((uint32_t)integer(0, 0xFFFF, "number")); break;
        case OPND_I16: u16((uint32_t)integer(-32768, 32767, "index")); break;
        case OPND_LINK:
            if (peek().type == Tok::STRING) {
                linkFixups_.push_back({body_.size(), next().text, line_});
                u16(0);
            } else {
                u16((uint32_t)integer(-32768, 0xFFFF, "link slot"));
            }
            break;
        case OPND_SKIP: jump(true); break;
        case OPND_ADDR: jump(false); break;
        case OPND_VAR: variable(); break;
        case OPND_STRING: counted(string("text")); break;
        case OPND_SPAWN: spawn(); break;
        case OPND_TRIGGER: trigger(); break;
        case OPND_SWITCH: switchTable(); break;
        case OPND_SOUND: {
            int form = (int)integer(0, 255, "sound form");
            u8((uint32_t)form);
            for (int k = 0; k < SoundExprCount(form); k++) {
                expect(",");
                expression();
            }
            break;
        }
        case OPND_PARTS: {
            std::vector<int64_t> parts;
            if (peek().type != Tok::END) {
                do
                    parts.push_back(integer(-32768, 32767, "part number"));
                while (accept(","));
            }
            if (parts.size() > 255)
                fail("more than 255 parts");
            u8((uint32_t)parts.size());
            for (int64_t v : parts)
                u16((uint32_t)v);
            break;
        }
        default: fail("bad operand layout");
        }
    }

    void variable()
    {
        if (peek().type != Tok::IDENT)
            fail("expected a variable" + found());
        std::string name = next().text;
        int kind;
        int64_t index;
        if (name == "varref") {
            expect("(");
            kind = (int)integer(0, 255, "variable kind");
            expect(",");
            index = integer(-32768, 0xFFFF, "variable index");
            expect(")");
        } else {
            kind = VarKindByName(name);
            if (kind < 0)
                fail("expected a variable, not \"" + name + "\"");
            expect("[");
            index = integer(-32768, 0xFFFF, "variable index");
            expect("]");
        }
        u8((uint32_t)kind);
        u16((uint32_t)index);
    }

    void spawn()
    {
        int32_t slot[4] = {-1, 0, 0, 0};
        bool explicitSlot = false;
        if (peek().type == Tok::IDENT && peek().text == "slot") {
            next();
            expect("(");
            slot[0] = (int32_t)integer(INT32_MIN, 0xFFFFFFFFll, "file number");
            expect(",");
            slot[1] = (int32_t)integer(0, 0xFFFF, "start address");
            expect(",");
            slot[2] = (int32_t)integer(0, 255, "variable class");
            expect(",");
            slot[3] = (int32_t)integer(0, 255, "slot byte");
            expect(")");
            expect(",");
            explicitSlot = true;
        }
        std::string name = string("strat name");
        std::vector<std::unique_ptr<Node>> params;
        while (accept(","))
            params.push_back(parseWhole());
        if (params.size() > 254)
            fail("more than 254 spawn parameters");
        i32(slot[0]);
        u16((uint32_t)slot[1]);
        u8((uint32_t)slot[2]);
        u8((uint32_t)slot[3]);
        u8((uint32_t)params.size() + 1);
        if (!explicitSlot)
            autoRef(RES_STRAT, body_.size());
        counted(name);
        for (auto &p : params)
            emitWhole(*p);
    }

    void trigger()
    {
        int type = (int)integer(0, 255, "trigger type");
        u8((uint32_t)type);
        if (TriggerHasExpr(type)) {
            expect(",");
            expression();
        }
        if (TriggerHasTarget(type)) {
            expect(",");
            jump(false);
        }
    }

    void switchTable()
    {
        expression();
        expect(",");
        size_t countPos = body_.size();
        u16(0);
        jump(false); /* the default */
        uint32_t count = 0;
        while (accept(",")) {
            Fixup f;
            f.pos = body_.size();
            f.skip = false;
            f.line = line_;
            f.absolute = 0;
            target(&f.label, &f.absolute);
            fixups_.push_back(f);
            u16(0);
            expect(":");
            expression();
            count++;
        }
        if (count > 0xFFFF)
            fail("too many cases");
        body_[countPos] = count & 0xFF;
        body_[countPos + 1] = (count >> 8) & 0xFF;
    }

    void autoRef(int type, size_t position)
    {
        TableLine l;
        l.type = type;
        l.position = (int64_t)position;
        l.line = line_;
        autoRefs_.push_back(l);
    }

    /* ---- expressions ---- */

    void expression() { emitWhole(*parseWhole()); }

    std::unique_ptr<Node> parseWhole()
    {
        std::unique_ptr<Node> root = parseExpr(1);
        checkNested(*root, true);
        return root;
    }

    /* ret0, bytes() and conditional resources stand only as a whole expression (the
     * nested expressions of a play-sound reference are whole expressions too). */
    static void checkNested(const Node &n, bool root)
    {
        if (!root && (n.kind == Node::RET0 || n.kind == Node::RAW))
            fail(n.kind == Node::RET0 ? "ret0 must be the whole expression" : "bytes() must be the whole expression");
        if (!root && n.kind == Node::REF && !n.kids.empty())
            fail("a conditional resource must be the whole expression");
        for (const auto &k : n.kids)
            checkNested(*k, n.kind == Node::PLAY);
    }

    static int binaryToken(const std::string &symbol)
    {
        static const int tokens[] = {TOK_LAND, TOK_OR, TOK_AND, TOK_EQ, TOK_NE,  TOK_LT,  TOK_GT, TOK_LE,
                                     TOK_GE,   TOK_SHL, TOK_SHR, TOK_ADD, TOK_SUB, TOK_MUL, TOK_DIV};
        for (int t : tokens)
            if (symbol == BinarySymbol(t))
                return t;
        return -1;
    }

    std::unique_ptr<Node> parseExpr(int minPrecedence)
    {
        std::unique_ptr<Node> left = parseUnary();
        for (;;) {
            if (peek().type != Tok::PUNCT)
                break;
            int token = binaryToken(peek().text);
            if (token < 0)
                break;
            int p = BinaryPrecedence(token);
            if (p < minPrecedence)
                break;
            next();
            auto n = std::make_unique<Node>();
            n->kind = Node::BINARY;
            n->token = token;
            n->kids.push_back(std::move(left));
            n->kids.push_back(parseExpr(p + 1));
            left = std::move(n);
        }
        return left;
    }

    static int32_t fixedValue(const Tok &t, bool negative)
    {
        bool minus = negative != (!t.text.empty() && t.text[0] == '-');
        int64_t v;
        if (t.hex) {
            v = (int64_t)t.bits;
            if (minus)
                v = -v;
            if (v < INT32_MIN || v > 0xFFFFFFFFll)
                fail("number out of range");
            return (int32_t)(uint32_t)(uint64_t)v;
        }
        double d = t.number * 65536.0;
        if (minus)
            d = -d;
        if (d < -2147483648.5 || d >= 2147483647.5)
            fail("number " + t.text + " out of the 16.16 range");
        return (int32_t)llround(d);
    }

    std::unique_ptr<Node> constant(int32_t v)
    {
        auto n = std::make_unique<Node>();
        n->kind = Node::CONST;
        n->token = TOK_CONST;
        n->value = v;
        return n;
    }

    std::unique_ptr<Node> parseUnary()
    {
        Tok t;
        if (isPunct("-")) {
            next();
            if (numberAhead(&t)) {
                next();
                return constant(fixedValue(t, true));
            }
            auto n = std::make_unique<Node>();
            n->kind = Node::UNARY;
            n->token = TOK_NEG;
            n->kids.push_back(parseUnary());
            return n;
        }
        if (accept("!")) {
            auto n = std::make_unique<Node>();
            n->kind = Node::UNARY;
            n->token = TOK_NOT;
            n->kids.push_back(parseUnary());
            return n;
        }
        return parsePrimary();
    }

    std::unique_ptr<Node> parsePrimary()
    {
        Tok t;
        if (numberAhead(&t)) {
            next();
            return constant(fixedValue(t, false));
        }
        if (accept("(")) {
            std::unique_ptr<Node> e = parseExpr(1);
            expect(")");
            return e;
        }
        if (peek().type != Tok::IDENT)
            fail("expected an expression" + found());
        std::string name = next().text;
        auto n = std::make_unique<Node>();
        if (name == "ret0") {
            n->kind = Node::RET0;
            n->token = TOK_RET0;
            return n;
        }
        if (name == "bytes") {
            n->kind = Node::RAW;
            expect("(");
            if (!isPunct(")")) {
                do
                    n->raw.push_back((uint8_t)integer(0, 255, "byte"));
                while (accept(","));
            }
            expect(")");
            if (n->raw.empty())
                fail("bytes() needs at least its end token");
            return n;
        }
        int leaf = LeafToken(name);
        if (leaf >= 0) {
            n->kind = Node::LEAF;
            n->token = leaf;
            expect("[");
            n->value = (int32_t)(leaf == TOK_ALIEN ? integer(0, 0xFFFF, "alien variable")
                                                   : integer(-32768, 32767, "variable index"));
            expect("]");
            return n;
        }
        int fn = FunctionToken(name);
        if (fn >= 0) {
            int args = fn == TOK_DIST ? 3 : fn == TOK_DISCARD ? 2 : 1;
            n->kind = args == 1 ? Node::UNARY : Node::CALL;
            n->token = fn;
            expect("(");
            for (int k = 0; k < args; k++) {
                if (k)
                    expect(",");
                n->kids.push_back(parseExpr(1));
            }
            expect(")");
            return n;
        }
        int sub = RefSub(name);
        if (sub >= 0)
            return reference(sub);
        fail("unknown name \"" + name + "\"");
    }

    std::unique_ptr<Node> reference(int sub)
    {
        auto n = std::make_unique<Node>();
        n->kind = sub == REF_PLAY ? Node::PLAY : Node::REF;
        n->token = TOK_RES;
        n->sub = sub;
        expect("(");
        if (sub == REF_PLAY) {
            n->value = (int32_t)integer(0, 255, "sound form");
            for (int k = 0; k < SoundExprCount(n->value); k++) {
                expect(",");
                n->kids.push_back(parseWhole());
            }
        } else if (!RefHasName(sub)) {
            if (!isPunct(")")) {
                n->explicitValue = true;
                n->refValue = (int32_t)integer(INT32_MIN, 0xFFFFFFFFll, "reference");
            }
        } else {
            if (peek().type != Tok::STRING) {
                n->explicitValue = true;
                n->refValue = (int32_t)integer(INT32_MIN, 0xFFFFFFFFll, "reference");
                expect(",");
            }
            n->name = string("resource name");
            if (accept(",")) {
                if (RefTableType(sub, true) < 0)
                    fail(std::string(RefName(sub)) + " references cannot be conditional");
                n->kids.push_back(parseExpr(1));
                checkNested(*n->kids[0], false);
            }
        }
        expect(")");
        return n;
    }

    void emitWhole(const Node &n)
    {
        if (n.kind == Node::RET0) {
            u8(TOK_RET0);
            return;
        }
        if (n.kind == Node::RAW) {
            body_.insert(body_.end(), n.raw.begin(), n.raw.end());
            return;
        }
        emit(n);
        u8(TOK_END);
    }

    void emit(const Node &n)
    {
        switch (n.kind) {
        case Node::CONST:
            u8(TOK_CONST);
            i32(n.value);
            break;
        case Node::LEAF:
            u8((uint32_t)n.token);
            u16((uint32_t)n.value);
            break;
        case Node::UNARY:
        case Node::BINARY:
        case Node::CALL:
            for (auto &k : n.kids)
                emit(*k);
            u8((uint32_t)n.token);
            break;
        case Node::PLAY:
            u8(TOK_RES);
            u8(REF_PLAY);
            u8((uint32_t)n.value);
            for (auto &k : n.kids)
                emitWhole(*k);
            break;
        case Node::REF: {
            u8(TOK_RES);
            u8((uint32_t)n.sub);
            size_t valuePos = body_.size();
            i32(n.explicitValue ? n.refValue : 0);
            bool conditional = !n.kids.empty();
            if (RefHasName(n.sub)) {
                /* The entry goes in before the condition's own references: the table
                 * lists references by position. */
                if (!n.explicitValue)
                    autoRef(RefTableType(n.sub, conditional), body_.size());
                counted(n.name);
                if (conditional) {
                    emit(*n.kids[0]);
                    u8(TOK_DISCARD);
                }
            } else if (!n.explicitValue) {
                autoRef(RefTableType(n.sub, false), valuePos + 5);
            }
            break;
        }
        default: fail("ret0 and bytes() must be the whole expression");
        }
    }

    /* ---- the end ---- */

    uint32_t labelAddress(const std::string &label, int line)
    {
        auto l = labels_.find(label);
        if (l == labels_.end()) {
            line_ = line;
            fail("unknown label \"" + label + "\"");
        }
        return l->second;
    }

    void finish()
    {
        for (const Fixup &f : fixups_) {
            int64_t addr = f.label.empty() ? f.absolute : labelAddress(f.label, f.line);
            int64_t v = f.skip ? addr - (int64_t)(f.pos + 2) : addr;
            if (v < 0 || v > 0xFFFF) {
                line_ = f.line;
                fail(f.skip ? "skip target is behind the skip or too far ahead" : "jump target beyond 0xffff");
            }
            body_[f.pos] = v & 0xFF;
            body_[f.pos + 1] = (v >> 8) & 0xFF;
        }
        std::vector<std::string> links;
        for (const TableLine &l : table_)
            if (l.type == RES_LINK)
                links.push_back(l.name);
        for (const LinkFixup &f : linkFixups_) {
            size_t k = 0;
            while (k < links.size() && links[k] != f.name)
                k++;
            if (k == links.size()) {
                line_ = f.line;
                fail("unknown link \"" + f.name + "\"");
            }
            body_[f.pos] = (uint8_t)k;
            body_[f.pos + 1] = 0;
        }
        std::vector<TableLine> table = table_;
        if (explicitTable_) {
            if (!autoRefs_.empty()) {
                line_ = autoRefs_[0].line;
                fail("with resource lines every reference gives its stored value");
            }
        } else {
            table.insert(table.end(), autoRefs_.begin(), autoRefs_.end());
        }
        size_t tableAt = body_.size();
        if (tableAt > 0xFFFF)
            fail("program longer than 65535 bytes");
        if (table.size() > 255)
            fail("more than 255 resources");
        body_[2] = tableAt & 0xFF;
        body_[3] = (tableAt >> 8) & 0xFF;
        u8((uint32_t)table.size());
        u8(0);
        for (const TableLine &l : table) {
            u8((uint32_t)l.type);
            if (l.type == RES_LINK) {
                counted(l.name);
            } else if (l.type <= RES_SWIMSOUND) {
                int64_t p = l.label.empty() ? l.position : labelAddress(l.label, l.line);
                if (p < 0 || p > 0xFFFF) {
                    line_ = l.line;
                    fail("resource position beyond 0xffff");
                }
                u16((uint32_t)p);
            }
        }
        std::vector<uint8_t> &file = program_->bytes;
        file.clear();
        uint32_t size = (uint32_t)body_.size();
        for (int k = 0; k < 4; k++)
            file.push_back((size >> (8 * k)) & 0xFF);
        file.insert(file.end(), body_.begin(), body_.end());
    }
};

} // namespace

bool Assemble(const std::string &text, Program *out, std::string *error)
{
    *out = Program();
    Assembler a(out);
    try {
        a.run(text);
        return true;
    } catch (const Failure &f) {
        if (error)
            *error = "line " + std::to_string(a.line()) + ": " + f.text;
        *out = Program();
        return false;
    }
}

std::vector<uint8_t> Body(const Program &program)
{
    if (program.bytes.size() < 4)
        return {};
    return std::vector<uint8_t>(program.bytes.begin() + 4, program.bytes.end());
}

static std::string sqlText(const std::string &s)
{
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + "'";
}

std::string IndexSql(const Program &program, const std::string &fileName)
{
    std::string file = program.fileName.empty() ? fileName : program.fileName;
    std::string out;
    for (const Entry &e : program.entries)
        out += "INSERT INTO StratIndex (name, file_name, pc, dummy, var_size) VALUES (" + sqlText(e.name) + ", " +
               sqlText(file) + ", " + std::to_string(e.address) + ", 0, " + std::to_string(e.varClass) + ");\n";
    return out;
}

} // namespace stratasm
