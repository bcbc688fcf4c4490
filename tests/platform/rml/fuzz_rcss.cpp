/*
 * fuzz_rcss -- seeded mutation of style sheets, built with AddressSanitizer and
 * UndefinedBehaviorSanitizer even in the ordinary build, so CI runs it under the
 * sanitizers. Each mutated sheet is parsed alone and then styles and lays out a small
 * document. Usage: fuzz_rcss [rounds] [seed]: every round runs, whatever the machine's
 * speed, so a seed covers the same sheets everywhere. First checks that the limits on
 * selector parts and list entries and the budget of one selector match still refuse
 * what is over them. Prints what it ran;
 * exits 1 when a known refusal is gone, and otherwise non-zero only through a sanitizer
 * report or a crash.
 */
#include <RmlUi/Core.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "platform/rml/src/StyleSheet.h"

namespace {

class QuietSystem : public Rml::SystemInterface {
public:
    double GetElapsedTime() override { return 0.0; }
    bool LogMessage(Rml::Log::Type, const Rml::String &) override
    {
        messages++;
        return true;
    }
    long messages = 0;
};

const char *const seeds[] = {
    "/* menu */\nbody { font-family: Cell; font-size: 12dp; }\n"
    "ul.menuitems > li:focus, li:hover { color: #ff0c; font-effect: outline(1px black), shadow(2px 2px red); }\n"
    "@keyframes pulse { from { opacity: 0; } 50% { opacity: .5 } to { opacity: 1; transform: scale(1.1); } }\n"
    "#panel .x, body * { margin: 0 auto; transform: translateX(10px) rotate(5deg) matrix(1,0,0,1,2,3); }\n",
    "div { display: block; decorator: image(a.tga contain), gradient(vertical #f00 rgba(0,0,255,50%));"
    " animation: 1s 200ms cubic-in-out 3 alternate pulse; transition: opacity top 0.5s linear 0.2; }\n"
    ".a { position: absolute; right: 10%; width: 40%; top: 1em; bottom: 2vh; z-index: 3; overflow: auto; }\n"
    "span { display: inline-block; white-space: pre-line; text-align: center; line-height: 1.5; }\n",
};

const char body[] = "<div id='panel' class='a x'><ul class='menuitems'><li id='i' class='x'>Item one two</li>"
                    "<li>three <span>four</span></li></ul><p>text   with\nbreaks</p><img src='x.tga'/></div>";

/* A sheet of one rule: `compounds` tags in a row, then `entries` decorators. */
std::string KnownSheet(int compounds, int entries)
{
    std::string text;
    for (int i = 0; i < compounds; i++)
        text += i ? " div" : "div";
    text += " { color: red; decorator: ";
    for (int i = 0; i < entries; i++)
        text += i ? ", image(a.tga)" : "image(a.tga)";
    return text + "; }\n";
}

/* The limits the reader is known to hold still hold, just under and just over each: a
 * selector of too many parts is refused as a whole, and a value list that is too long
 * loses its declaration but not its rule. The mutants are only watched for crashes, so a
 * refusal that went away would otherwise pass unseen. Returns the number of failures. */
int KnownRefusals()
{
    const struct {
        const char *what;
        int compounds, entries;
        size_t rules;
        bool decorator;
    } known[] = {
        {"a selector of 32 parts", 32, 1, 1, true},
        {"a selector of 33 parts (too deep)", 33, 1, 0, false},
        {"a list of 64 decorators", 1, 64, 1, true},
        {"a list of 65 decorators (oversized)", 1, 65, 1, false},
    };
    int failures = 0;
    for (const auto &k : known) {
        Rml::StyleSheet sheet;
        sheet.Parse(KnownSheet(k.compounds, k.entries), "known.rcss");
        const size_t rules = sheet.GetRules().size();
        const bool decorator = rules == 1 && sheet.GetRules()[0].properties.GetProperty(Rml::PropertyId::Decorator);
        if (rules != k.rules || decorator != k.decorator) {
            std::fprintf(stderr, "fuzz_rcss: %s gave %zu rules (%s a decorator), expected %zu (%s)\n", k.what, rules,
                         decorator ? "with" : "without", k.rules, k.decorator ? "with" : "without");
            failures++;
        }
    }
    return failures;
}

/* The budget of one selector match holds: a match whose search takes more steps than
 * the budget is refused even where the selector would match. The selector is "#top",
 * then 30 compounds "> div", then " span", against a span at the bottom of a chain of
 * nested divs under #top: each div the last compound tries climbs 31 steps before it
 * fails, so a chain of `depth` divs costs about (depth - 30) x 31 steps. A short chain
 * matches within the budget; a long one (some 30,000 steps) is refused, while a budget
 * raised far enough would match it. Returns the number of failures. */
int KnownMatchBudget(Rml::Context *context)
{
    std::string selector = "#top";
    for (int i = 0; i < 30; i++)
        selector += " > div";
    Rml::StyleSheet sheet;
    sheet.Parse(selector + " span { color: red; }\n", "known.rcss");
    if (sheet.GetRules().size() != 1) {
        std::fprintf(stderr, "fuzz_rcss: the budget's selector of 32 parts gave %zu rules\n", sheet.GetRules().size());
        return 1;
    }
    const struct {
        const char *what;
        int depth;
        bool matches;
    } known[] = {
        {"a match of some 1,000 steps", 60, true},
        {"a match of some 30,000 steps (over the budget)", 1000, false},
    };
    int failures = 0;
    for (const auto &k : known) {
        Rml::ElementDocument *doc = context->CreateDocument();
        Rml::Element *at = doc->AppendChild(doc->CreateElement("div"));
        at->SetId("top");
        for (int i = 0; i < k.depth; i++)
            at = at->AppendChild(doc->CreateElement("div"));
        Rml::Element *leaf = at->AppendChild(doc->CreateElement("span"));
        const bool matched = Rml::StyleSheet::Matches(sheet.GetRules()[0], leaf);
        if (matched != k.matches) {
            std::fprintf(stderr, "fuzz_rcss: %s was %s\n", k.what, matched ? "matched, not refused" : "refused");
            failures++;
        }
        context->UnloadDocument(doc);
        context->ReleaseUnloadedDocuments();
    }
    return failures;
}

} // namespace

int main(int argc, char **argv)
{
    const long rounds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1500;
    const unsigned seed = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : 29u;
    QuietSystem system;
    Rml::SetSystemInterface(&system);
    if (!Rml::Initialise())
        return 2;
    if (KnownRefusals() != 0) {
        Rml::Shutdown();
        return 1;
    }
    Rml::Context *context = Rml::CreateContext("fuzz", Rml::Vector2i(640, 480));
    if (KnownMatchBudget(context) != 0) {
        Rml::Shutdown();
        return 1;
    }
    std::mt19937 rng(seed);
    const std::string alphabet = "{}();:,.#>*@/\"'\\ \n\t-+%!abcdefghijklmnopqrstuvwxyz0123456789\x80\xff";
    long done = 0, rules = 0;
    for (; done < rounds; done++) {
        std::string text = seeds[rng() % (sizeof(seeds) / sizeof(seeds[0]))];
        const int edits = 1 + int(rng() % 12);
        for (int e = 0; e < edits; e++) {
            const size_t at = text.empty() ? 0 : rng() % text.size();
            switch (rng() % 6) {
            case 0: if (!text.empty()) text.erase(at, 1 + rng() % 8); break;
            case 1: text.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
            case 2: if (!text.empty()) text[at] = alphabet[rng() % alphabet.size()]; break;
            case 3: text = text.substr(0, at); break;
            case 4: text.insert(at, text.substr(rng() % (text.size() + 1), rng() % 40)); break;
            case 5: text.insert(at, std::string(1 + rng() % 64, "{(:>"[rng() % 4])); break;
            }
        }
        Rml::StyleSheet sheet;
        sheet.Parse(text, "fuzz.rcss");
        rules += long(sheet.GetRules().size());
        /* The same sheet styles and lays out a document. */
        std::string escaped;
        for (char c : text)
            escaped += c == '<' ? std::string("&lt;") : c == '&' ? std::string("&amp;") : std::string(1, c);
        const std::string rml = "<rml><head><style>" + escaped + "</style></head><body>" + body + "</body></rml>";
        if (Rml::ElementDocument *doc = context->LoadDocumentFromMemory(rml, "fuzz.rml")) {
            doc->Show();
            context->ProcessMouseMove(int(rng() % 640), int(rng() % 480), 0);
            context->Update();
            doc->Close();
        }
        context->Update();
    }
    Rml::Shutdown();
    std::printf("fuzz_rcss: %ld sheets (seed %u), %ld rules kept, %ld messages\n", done, seed, rules, system.messages);
    return 0;
}
