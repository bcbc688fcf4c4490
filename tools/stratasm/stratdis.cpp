/*
 * stratdis.cpp -- the disassembler: ".BIN" strat programs back to the assembler's text.
 *
 * The code (from byte 4 to the resource table) is read command by command; a command
 * whose operands run past the code, or an opcode byte that starts no readable command,
 * is printed as raw bytes. Expressions that do not form one tree of values are printed
 * as their raw bytes. The resource table is left to the assembler when it is exactly
 * the one the assembler makes for the references found in the code (links first, then
 * the references by position, all unresolved); otherwise it is printed line by line and
 * the references carry their stored values.
 */
#include "tools/stratasm/stratasm.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <set>

#include "tools/stratasm/stratexpr.h"

namespace stratasm {

namespace {

const int kMaxNesting = 32; /* nested play-sound expressions */

struct TableEntry {
    int type;
    std::string name;
    uint32_t position;
};

struct Piece {
    enum Kind { TEXT, TARGET, EXPR, SLOT, LINK, CASE } kind;
    std::string text;
    int64_t value = 0; /* target address, link slot */
    int32_t slot[4] = {0, 0, 0, 0};
    std::shared_ptr<Node> expr;
};

struct Insn {
    uint32_t address = 0;
    uint32_t end = 0;
    int op = -1; /* -1: raw bytes */
    std::vector<Piece> pieces;
};

struct CollectedRef {
    uint32_t position;
    int type;
    bool isDefault;
};

std::string hex4(uint32_t v)
{
    char text[16];
    snprintf(text, sizeof text, "0x%04x", v);
    return text;
}

class Disassembler {
public:
    Disassembler(const uint8_t *body, uint32_t size) : b_(body), size_(size) {}

    bool run(const std::vector<Entry> &entries, const std::string &fileName, std::string *text, std::string *error)
    {
        codeEnd_ = u16at(2);
        if (size_ < 4 || codeEnd_ < 4 || codeEnd_ + 2 > size_) {
            *error = "the resource table offset is outside the program";
            return false;
        }
        if (!readTable(error))
            return false;
        for (uint32_t pc = 4; pc < codeEnd_;) {
            Insn insn;
            if (!decode(pc, &insn)) {
                insn = Insn();
                insn.address = pc;
                insn.end = pc + 1;
            }
            starts_.insert(pc);
            pc = insn.end;
            insns_.push_back(std::move(insn));
        }
        starts_.insert(codeEnd_);
        autoTable_ = tableIsAutomatic();
        print(entries, fileName, text);
        return true;
    }

private:
    const uint8_t *b_;
    uint32_t size_;
    uint32_t codeEnd_ = 0;
    std::vector<TableEntry> table_;
    std::map<uint32_t, int> conditionalAt_; /* name position -> table type 7 or 8 */
    std::vector<Insn> insns_;
    std::set<uint32_t> starts_;
    std::vector<CollectedRef> refs_;
    std::vector<std::string> links_;
    bool autoTable_ = false;
    std::string tableNote_;

    uint32_t u16at(uint32_t p) const { return p + 2 <= size_ ? (uint32_t)(b_[p] | (b_[p + 1] << 8)) : 0; }
    int32_t i32at(uint32_t p) const
    {
        return (int32_t)((uint32_t)b_[p] | ((uint32_t)b_[p + 1] << 8) | ((uint32_t)b_[p + 2] << 16) |
                         ((uint32_t)b_[p + 3] << 24));
    }

    bool readTable(std::string *error)
    {
        uint32_t p = codeEnd_;
        int count = b_[p];
        if (b_[p + 1] != 0)
            tableNote_ += "; the byte after the resource count is " + std::to_string(b_[p + 1]) + " (not shown)\n";
        p += 2;
        for (int k = 0; k < count; k++) {
            if (p >= size_) {
                *error = "the resource table runs past the program";
                return false;
            }
            TableEntry e;
            e.type = b_[p++];
            e.position = 0;
            if (e.type == RES_LINK) {
                if (p >= size_ || p + 1 + b_[p] > size_) {
                    *error = "a link name runs past the program";
                    return false;
                }
                e.name.assign((const char *)b_ + p + 1, b_[p]);
                p += 1 + b_[p];
                links_.push_back(e.name);
            } else if (e.type <= RES_SWIMSOUND) {
                if (p + 2 > size_) {
                    *error = "the resource table runs past the program";
                    return false;
                }
                e.position = u16at(p);
                p += 2;
                if ((e.type == RES_CONDANIM || e.type == RES_CONDSOUND) && !conditionalAt_.count(e.position))
                    conditionalAt_[e.position] = e.type;
            }
            table_.push_back(e);
        }
        if (p < size_)
            tableNote_ += "; " + std::to_string(size_ - p) + " bytes after the resource table (not shown)\n";
        return true;
    }

    /* ---- expressions ---- */

    /* Steps over one expression to just past its end token; false when it runs past
     * limit or nests too deeply. */
    bool skipExpr(uint32_t *pc, uint32_t limit, int depth) const
    {
        if (depth > kMaxNesting)
            return false;
        uint32_t p = *pc;
        for (;;) {
            if (p >= limit)
                return false;
            int t = b_[p++];
            switch (t) {
            case TOK_PVAR:
            case TOK_VAR:
            case TOK_ALIEN:
            case TOK_GVAR:
            case TOK_PARAM:
            case TOK_PPARAM: p += 2; break;
            case TOK_CONST: p += 4; break;
            case TOK_END:
            case TOK_RET0: *pc = p; return true;
            case TOK_RES: {
                if (p >= limit)
                    return false;
                int sub = b_[p++];
                if (RefHasName(sub)) {
                    p += 4;
                    if (p >= limit)
                        return false;
                    p += 1 + b_[p];
                } else if (sub == REF_SLOTNUM || sub == REF_NUMBER) {
                    p += 4;
                } else if (sub == REF_PLAY) {
                    if (p >= limit)
                        return false;
                    int form = b_[p++];
                    for (int k = 0; k < SoundExprCount(form); k++)
                        if (!skipExpr(&p, limit, depth + 1))
                            return false;
                }
                break;
            }
            default: break;
            }
            if (p > limit)
                return false;
        }
    }

    static bool isUnaryToken(int t)
    {
        return FunctionName(t) && t != TOK_DISCARD && t != TOK_DIST;
    }

    /* Rebuilds the tree of the expression [start, end); null when the tokens do not form
     * one (the caller then prints the raw bytes). */
    std::unique_ptr<Node> tree(uint32_t start, uint32_t end, int depth) const
    {
        std::vector<std::unique_ptr<Node>> stack;
        std::set<const Node *> pending; /* conditional references still waiting for token 35 */
        uint32_t p = start;
        while (p < end) {
            int t = b_[p++];
            auto n = std::make_unique<Node>();
            n->token = t;
            if (LeafName(t)) {
                n->kind = Node::LEAF;
                uint32_t v = u16at(p);
                n->value = t == TOK_ALIEN ? (int32_t)v : (int32_t)(int16_t)v;
                p += 2;
            } else if (t == TOK_CONST) {
                n->kind = Node::CONST;
                n->value = i32at(p);
                p += 4;
            } else if (BinaryPrecedence(t)) {
                if (stack.size() < 2 || pending.count(stack.back().get()))
                    return nullptr;
                n->kind = Node::BINARY;
                n->kids.resize(2);
                n->kids[1] = std::move(stack.back());
                stack.pop_back();
                n->kids[0] = std::move(stack.back());
                stack.pop_back();
                if (pending.count(n->kids[0].get()))
                    return nullptr;
            } else if (isUnaryToken(t) || t == TOK_NEG || t == TOK_NOT) {
                if (stack.empty() || pending.count(stack.back().get()))
                    return nullptr;
                n->kind = Node::UNARY;
                n->kids.push_back(std::move(stack.back()));
                stack.pop_back();
            } else if (t == TOK_DIST) {
                if (stack.size() < 3)
                    return nullptr;
                n->kind = Node::CALL;
                n->kids.resize(3);
                for (int k = 2; k >= 0; k--) {
                    if (pending.count(stack.back().get()))
                        return nullptr;
                    n->kids[k] = std::move(stack.back());
                    stack.pop_back();
                }
            } else if (t == TOK_DISCARD) {
                if (stack.size() < 2 || pending.count(stack.back().get()))
                    return nullptr;
                Node *below = stack[stack.size() - 2].get();
                if (pending.count(below)) {
                    /* The condition of a conditional resource. */
                    pending.erase(below);
                    below->kids.push_back(std::move(stack.back()));
                    stack.pop_back();
                    continue;
                }
                n->kind = Node::CALL;
                n->kids.resize(2);
                n->kids[1] = std::move(stack.back());
                stack.pop_back();
                n->kids[0] = std::move(stack.back());
                stack.pop_back();
            } else if (t == TOK_RES) {
                int sub = b_[p++];
                n->sub = sub;
                if (RefHasName(sub)) {
                    n->kind = Node::REF;
                    n->refValue = i32at(p);
                    p += 4;
                    n->value = (int32_t)p; /* the name's position */
                    n->name.assign((const char *)b_ + p + 1, b_[p]);
                    p += 1 + b_[p];
                    auto c = conditionalAt_.find((uint32_t)n->value);
                    if (c != conditionalAt_.end() && RefTableType(sub, true) == c->second)
                        pending.insert(n.get());
                } else if (sub == REF_SLOTNUM || sub == REF_NUMBER) {
                    n->kind = Node::REF;
                    n->refValue = i32at(p);
                    n->value = (int32_t)(p + 5);
                    p += 4;
                } else if (sub == REF_PLAY) {
                    n->kind = Node::PLAY;
                    n->value = b_[p++];
                    for (int k = 0; k < SoundExprCount(n->value); k++) {
                        uint32_t s = p;
                        if (!skipExpr(&p, end, depth + 1))
                            return nullptr;
                        n->kids.push_back(whole(s, p, depth + 1));
                    }
                } else {
                    return nullptr;
                }
            } else if (t == TOK_END) {
                if (p != end || stack.size() != 1 || !pending.empty())
                    return nullptr;
                /* A conditional resource stands only as a whole expression. */
                if (!conditionalsAtRootOnly(*stack[0], true))
                    return nullptr;
                return std::move(stack[0]);
            } else if (t == TOK_RET0) {
                if (p != end || !stack.empty())
                    return nullptr;
                n->kind = Node::RET0;
                return n;
            } else {
                return nullptr;
            }
            stack.push_back(std::move(n));
        }
        return nullptr;
    }

    static bool conditionalsAtRootOnly(const Node &n, bool root)
    {
        if (n.kind == Node::REF && !n.kids.empty() && !root)
            return false;
        if (n.kind == Node::PLAY)
            return true; /* its nested expressions were checked on their own */
        for (const auto &k : n.kids)
            if (!conditionalsAtRootOnly(*k, false))
                return false;
        return true;
    }

    /* The whole expression [start, end) as a tree, or as its raw bytes. */
    std::unique_ptr<Node> whole(uint32_t start, uint32_t end, int depth) const
    {
        std::unique_ptr<Node> n = tree(start, end, depth);
        if (n)
            return n;
        n = std::make_unique<Node>();
        n->kind = Node::RAW;
        n->raw.assign(b_ + start, b_ + end);
        return n;
    }

    void collectRefs(const Node &n, std::vector<CollectedRef> *out) const
    {
        if (n.kind == Node::REF) {
            int type = RefTableType(n.sub, !n.kids.empty());
            out->push_back({(uint32_t)n.value, type, n.refValue == 0});
        }
        for (const auto &k : n.kids)
            collectRefs(*k, out);
    }

    /* ---- commands ---- */

    bool expression(uint32_t *pc, std::vector<Piece> *pieces)
    {
        uint32_t start = *pc;
        if (!skipExpr(pc, codeEnd_, 0))
            return false;
        Piece piece;
        piece.kind = Piece::EXPR;
        piece.expr = whole(start, *pc, 0);
        pieces->push_back(piece);
        return true;
    }

    static Piece textPiece(const std::string &text)
    {
        Piece p;
        p.kind = Piece::TEXT;
        p.text = text;
        return p;
    }

    static Piece targetPiece(int64_t address)
    {
        Piece p;
        p.kind = Piece::TARGET;
        p.value = address;
        return p;
    }

    bool decode(uint32_t address, Insn *insn)
    {
        uint32_t pc = address;
        int op = b_[pc++];
        insn->address = address;
        insn->op = op;
        const char *layout = kCommands[op].operands;
        auto need = [&](uint32_t n) { return pc + n <= codeEnd_; };
        for (const char *l = layout; *l; l++) {
            switch (*l) {
            case OPND_EXPR:
                if (!expression(&pc, &insn->pieces))
                    return false;
                break;
            case OPND_U8:
            case OPND_RAWBYTE:
                if (!need(1))
                    return false;
                insn->pieces.push_back(textPiece(std::to_string(b_[pc])));
                pc++;
                break;
            case OPND_U16:
                if (!need(2))
                    return false;
                insn->pieces.push_back(textPiece(std::to_string(u16at(pc))));
                pc += 2;
                break;
            case OPND_I16:
                if (!need(2))
                    return false;
                insn->pieces.push_back(textPiece(std::to_string((int16_t)u16at(pc))));
                pc += 2;
                break;
            case OPND_LINK: {
                if (!need(2))
                    return false;
                Piece p;
                p.kind = Piece::LINK;
                p.value = u16at(pc);
                insn->pieces.push_back(p);
                pc += 2;
                break;
            }
            case OPND_SKIP:
                if (!need(2))
                    return false;
                insn->pieces.push_back(targetPiece((int64_t)pc + 2 + u16at(pc)));
                pc += 2;
                break;
            case OPND_ADDR:
                if (!need(2))
                    return false;
                insn->pieces.push_back(targetPiece(u16at(pc)));
                pc += 2;
                break;
            case OPND_VAR: {
                if (!need(3))
                    return false;
                int kind = b_[pc];
                int index = (int16_t)u16at(pc + 1);
                const char *name = VarKindName(kind);
                insn->pieces.push_back(textPiece(name ? std::string(name) + "[" + std::to_string(index) + "]"
                                                      : "varref(" + std::to_string(kind) + ", " +
                                                            std::to_string(index) + ")"));
                pc += 3;
                break;
            }
            case OPND_STRING:
                if (!need(1) || !need(1u + b_[pc]))
                    return false;
                insn->pieces.push_back(textPiece(Quote(std::string((const char *)b_ + pc + 1, b_[pc]))));
                pc += 1 + b_[pc];
                break;
            case OPND_SPAWN: {
                if (!need(10))
                    return false;
                Piece slot;
                slot.kind = Piece::SLOT;
                slot.slot[0] = i32at(pc);
                slot.slot[1] = (int32_t)u16at(pc + 4);
                slot.slot[2] = b_[pc + 6];
                slot.slot[3] = b_[pc + 7];
                int k = b_[pc + 8];
                pc += 9;
                uint32_t namePos = pc;
                if (k == 0 || !need(1u + b_[pc]))
                    return false;
                insn->pieces.push_back(slot);
                insn->pieces.push_back(textPiece(Quote(std::string((const char *)b_ + pc + 1, b_[pc]))));
                pc += 1 + b_[pc];
                for (int e = 0; e < k - 1; e++)
                    if (!expression(&pc, &insn->pieces))
                        return false;
                refs_.push_back({namePos, RES_STRAT,
                                 slot.slot[0] == -1 && slot.slot[1] == 0 && slot.slot[2] == 0 && slot.slot[3] == 0});
                break;
            }
            case OPND_TRIGGER: {
                if (!need(1))
                    return false;
                int type = b_[pc++];
                insn->pieces.push_back(textPiece(std::to_string(type)));
                if (TriggerHasExpr(type) && !expression(&pc, &insn->pieces))
                    return false;
                if (TriggerHasTarget(type)) {
                    if (!need(2))
                        return false;
                    insn->pieces.push_back(targetPiece(u16at(pc)));
                    pc += 2;
                }
                break;
            }
            case OPND_SWITCH: {
                if (!expression(&pc, &insn->pieces) || !need(4))
                    return false;
                uint32_t count = u16at(pc);
                insn->pieces.push_back(targetPiece(u16at(pc + 2)));
                pc += 4;
                for (uint32_t c = 0; c < count; c++) {
                    if (!need(2))
                        return false;
                    Piece casePiece;
                    casePiece.kind = Piece::CASE;
                    casePiece.value = u16at(pc);
                    pc += 2;
                    std::vector<Piece> e;
                    if (!expression(&pc, &e))
                        return false;
                    casePiece.expr = e[0].expr;
                    insn->pieces.push_back(casePiece);
                }
                break;
            }
            case OPND_SOUND: {
                if (!need(1))
                    return false;
                int form = b_[pc++];
                insn->pieces.push_back(textPiece(std::to_string(form)));
                for (int e = 0; e < SoundExprCount(form); e++)
                    if (!expression(&pc, &insn->pieces))
                        return false;
                break;
            }
            case OPND_PARTS: {
                if (!need(1))
                    return false;
                int n = b_[pc++];
                if (!need(2u * (uint32_t)n))
                    return false;
                for (int k = 0; k < n; k++, pc += 2)
                    insn->pieces.push_back(textPiece(std::to_string((int16_t)u16at(pc))));
                break;
            }
            default: return false;
            }
        }
        insn->end = pc;
        for (const Piece &p : insn->pieces)
            if (p.expr)
                collectRefs(*p.expr, &refs_);
        return true;
    }

    /* Whether the table is the one the assembler makes from the references in the code. */
    bool tableIsAutomatic()
    {
        std::sort(refs_.begin(), refs_.end(),
                  [](const CollectedRef &a, const CollectedRef &b) { return a.position < b.position; });
        size_t k = 0;
        while (k < table_.size() && table_[k].type == RES_LINK)
            k++;
        if (table_.size() - k != refs_.size())
            return false;
        for (size_t r = 0; r < refs_.size(); r++, k++)
            if (table_[k].type != refs_[r].type || table_[k].position != refs_[r].position || !refs_[r].isDefault)
                return false;
        return true;
    }

    /* ---- printing ---- */

    std::string targetText(int64_t address) const
    {
        if (address >= 4 && address <= codeEnd_ && starts_.count((uint32_t)address))
            return label((uint32_t)address);
        return "@" + hex4((uint32_t)address);
    }

    static std::string label(uint32_t address)
    {
        char text[16];
        snprintf(text, sizeof text, "L%04x", address);
        return text;
    }

    std::string linkText(int64_t slot) const
    {
        if (autoTable_ && slot >= 0 && (size_t)slot < links_.size() &&
            std::find(links_.begin(), links_.end(), links_[(size_t)slot]) - links_.begin() == slot)
            return Quote(links_[(size_t)slot]);
        return std::to_string(slot);
    }

    std::string exprText(const Node &n) const
    {
        switch (n.kind) {
        case Node::CONST: return FormatFixed(n.value);
        case Node::LEAF: return std::string(LeafName(n.token)) + "[" + std::to_string(n.value) + "]";
        case Node::UNARY: {
            const Node &k = *n.kids[0];
            if (n.token == TOK_NEG || n.token == TOK_NOT) {
                std::string inner = exprText(k);
                bool wrap = k.kind == Node::BINARY || (n.token == TOK_NEG && k.kind == Node::CONST);
                return std::string(n.token == TOK_NEG ? "-" : "!") + (wrap ? "(" + inner + ")" : inner);
            }
            return std::string(FunctionName(n.token)) + "(" + exprText(k) + ")";
        }
        case Node::BINARY: {
            int p = BinaryPrecedence(n.token);
            const Node &l = *n.kids[0], &r = *n.kids[1];
            std::string lt = exprText(l), rt = exprText(r);
            if (l.kind == Node::BINARY && BinaryPrecedence(l.token) < p)
                lt = "(" + lt + ")";
            if (r.kind == Node::BINARY && BinaryPrecedence(r.token) <= p)
                rt = "(" + rt + ")";
            return lt + " " + BinarySymbol(n.token) + " " + rt;
        }
        case Node::CALL: {
            std::string out = std::string(FunctionName(n.token)) + "(";
            for (size_t k = 0; k < n.kids.size(); k++)
                out += (k ? ", " : "") + exprText(*n.kids[k]);
            return out + ")";
        }
        case Node::REF: {
            std::string out = std::string(RefName(n.sub)) + "(";
            std::vector<std::string> args;
            if (!autoTable_)
                args.push_back(std::to_string(n.refValue));
            if (RefHasName(n.sub))
                args.push_back(Quote(n.name));
            if (!n.kids.empty())
                args.push_back(exprText(*n.kids[0]));
            for (size_t k = 0; k < args.size(); k++)
                out += (k ? ", " : "") + args[k];
            return out + ")";
        }
        case Node::PLAY: {
            std::string out = "sfx(" + std::to_string(n.value);
            for (const auto &k : n.kids)
                out += ", " + exprText(*k);
            return out + ")";
        }
        case Node::RET0: return "ret0";
        case Node::RAW: {
            std::string out = "bytes(";
            for (size_t k = 0; k < n.raw.size(); k++) {
                char hex[8];
                snprintf(hex, sizeof hex, "%s0x%02x", k ? ", " : "", n.raw[k]);
                out += hex;
            }
            return out + ")";
        }
        }
        return "";
    }

    std::string insnText(const Insn &insn) const
    {
        const Command &c = kCommands[insn.op];
        if (insn.op != 0 && strcmp(c.name, "stCommandError") == 0) {
            char text[32];
            snprintf(text, sizeof text, "opcode 0x%02x", insn.op);
            return text;
        }
        std::string out = c.name;
        bool first = true;
        for (const Piece &p : insn.pieces) {
            std::string t;
            switch (p.kind) {
            case Piece::TEXT: t = p.text; break;
            case Piece::TARGET: t = targetText(p.value); break;
            case Piece::EXPR: t = exprText(*p.expr); break;
            case Piece::LINK: t = linkText(p.value); break;
            case Piece::CASE: t = targetText(p.value) + ": " + exprText(*p.expr); break;
            case Piece::SLOT:
                if (autoTable_)
                    continue;
                t = "slot(" + std::to_string(p.slot[0]) + ", " + std::to_string(p.slot[1]) + ", " +
                    std::to_string(p.slot[2]) + ", " + std::to_string(p.slot[3]) + ")";
                break;
            }
            out += (first ? " " : ", ") + t;
            first = false;
        }
        return out;
    }

    void print(const std::vector<Entry> &entries, const std::string &fileName, std::string *text)
    {
        std::string &out = *text;
        out.clear();
        std::set<uint32_t> targets;
        for (const Insn &insn : insns_)
            for (const Piece &p : insn.pieces)
                if ((p.kind == Piece::TARGET || p.kind == Piece::CASE) && p.value >= 4 && p.value <= codeEnd_ &&
                    starts_.count((uint32_t)p.value))
                    targets.insert((uint32_t)p.value);
        if (!fileName.empty())
            out += "file " + fileName + "\n";
        if (uint32_t header = u16at(0))
            out += "header " + hex4(header) + "\n";
        if (autoTable_)
            for (const std::string &l : links_)
                out += "link " + Quote(l) + "\n";
        if (!out.empty())
            out += "\n";
        std::string bytes;
        auto flush = [&]() {
            if (!bytes.empty())
                out += "    .byte " + bytes + "\n";
            bytes.clear();
        };
        auto marks = [&](uint32_t address) {
            bool any = false;
            for (const Entry &e : entries)
                if (e.address == address) {
                    if (!any)
                        flush();
                    any = true;
                    out += "entry " + e.name + " " +
                           (e.varClass < 7 ? kVarClassNames[e.varClass] : std::to_string(e.varClass)) + "\n";
                }
            if (targets.count(address)) {
                flush();
                out += label(address) + ":\n";
            }
        };
        for (const Insn &insn : insns_) {
            marks(insn.address);
            if (insn.op < 0) {
                if (bytes.size() >= 16 * 6)
                    flush();
                char hex[8];
                snprintf(hex, sizeof hex, "%s0x%02x", bytes.empty() ? "" : ", ", b_[insn.address]);
                bytes += hex;
                continue;
            }
            flush();
            out += "    " + insnText(insn) + "\n";
        }
        marks(codeEnd_);
        flush();
        for (const Entry &e : entries)
            if (!starts_.count(e.address))
                out += "; entry " + e.name + " at " + hex4(e.address) + " is not at a command\n";
        if (!autoTable_) {
            out += "\n";
            for (const TableEntry &t : table_) {
                if (t.type == RES_LINK)
                    out += "link " + Quote(t.name) + "\n";
                else if (t.type <= RES_SWIMSOUND)
                    out += "resource " + std::to_string(t.type) + ", @" + hex4(t.position) + "\n";
                else
                    out += "resource " + std::to_string(t.type) + "\n";
            }
        }
        out += tableNote_;
    }
};

} // namespace

bool Disassemble(const std::vector<uint8_t> &file, const std::vector<Entry> &entries, const std::string &fileName,
                 std::string *text, std::string *error)
{
    std::string scratch;
    if (!error)
        error = &scratch;
    if (file.size() < 8) {
        *error = "too short for a strat program";
        return false;
    }
    uint32_t size = (uint32_t)file[0] | ((uint32_t)file[1] << 8) | ((uint32_t)file[2] << 16) |
                    ((uint32_t)file[3] << 24);
    if (size != file.size() - 4) {
        *error = "the size word says " + std::to_string(size) + " bytes, the file holds " +
                 std::to_string(file.size() - 4);
        return false;
    }
    if (size > 0x10000 + 0x10000) {
        *error = "longer than a strat program can be";
        return false;
    }
    Disassembler d(file.data() + 4, size);
    return d.run(entries, fileName, text, error);
}

} // namespace stratasm
