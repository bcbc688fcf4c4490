/*
 * Markup: the tokenizer on well-formed and malformed input, the document builder, inner
 * RML, the font-size rewrite, and a seeded mutation run over documents.
 */
#include "tests/platform/rml/support/rml_test_support.h"

#include "platform/rml/src/DocumentBuilder.h"
#include "tests/support/corrupt_cases.h"

#include <random>

using namespace RmlTest;

namespace {

/* Records the handler calls as one string: <name a=v>, </name>, [text], {raw text}. */
class TraceParser : public Rml::BaseXMLParser {
public:
    explicit TraceParser(bool rewrite = false) : Rml::BaseXMLParser(rewrite) { RegisterCDATATag("style"); }
    void HandleElementStart(const Rml::String &name, const Rml::XMLAttributes &attributes) override
    {
        std::map<std::string, std::string> sorted;
        for (auto &a : attributes) {
            EXPECT_EQ(a.second.GetType(), Rml::Variant::STRING);
            sorted[a.first] = a.second.Get<Rml::String>();
        }
        trace += "<" + name;
        for (auto &a : sorted)
            trace += " " + a.first + "=" + a.second;
        trace += ">";
    }
    void HandleElementEnd(const Rml::String &name) override { trace += "</" + name + ">"; }
    void HandleData(const Rml::String &data, Rml::XMLDataType type) override
    {
        trace += (type == Rml::XMLDataType::CData ? "{" : "[") + data + (type == Rml::XMLDataType::CData ? "}" : "]");
    }
    std::string trace;
};

bool ParseString(const std::string &text, std::string &trace, bool rewrite = false)
{
    Rml::StreamMemory stream(reinterpret_cast<const Rml::byte *>(text.data()), text.size());
    stream.SetSourceURL("test.rml");
    TraceParser parser(rewrite);
    bool ok = parser.Parse(&stream);
    trace = parser.trace;
    return ok;
}

std::string Nest(int depth)
{
    std::string s;
    for (int i = 0; i < depth; i++)
        s += "<div>";
    for (int i = 0; i < depth; i++)
        s += "</div>";
    return s;
}

} // namespace

class RmlMarkupTest : public RmlTest {};

TEST_F(RmlMarkupTest, TokenizerTable)
{
    const struct {
        const char *name;
        std::string input;
        bool ok;
        std::string trace; /* checked when ok */
    } cases[] = {
        {"elements and attributes", "<a x=\"1\" y='two'><b/></a>", true, "<a x=1 y=two><b></b></a>"},
        {"attribute without value", "<li autofocus id=i/>", true, "<li autofocus= id=i></li>"},
        {"unquoted value", "<p width=32>t</p>", true, "<p width=32>[t]</p>"},
        {"named entities", "<p a=\"&lt;&gt;&amp;&quot;&apos;\">&lt;b&gt; &amp; c</p>", true,
         "<p a=<>&\"'>[<b> & c]</p>"},
        {"numeric entities", "<p>&#65;&#x42;&#x1F600;</p>", true, "<p>[AB\xF0\x9F\x98\x80]</p>"},
        {"bad entities stay as written", "<p>&nope; &#0; &#xD800; & x &&</p>", true,
         "<p>[&nope; &#0; &#xD800; & x &&]</p>"},
        {"data expression text kept as written", "<p>{{ a < b && c > d ? '&lt;' : x }}</p>", true,
         "<p>[{{ a < b && c > d ? '&lt;' : x }}]</p>"},
        {"expression between texts", "<p>n: {{a<b}} &amp; {{c}}</p>", true, "<p>[n: {{a<b}} & {{c}}]</p>"},
        {"expression attributes", "<li data-if=\"a < b && c > 1\"/>", true, "<li data-if=a < b && c > 1></li>"},
        {"unclosed expression is plain text", "<p>{{ a </p>", true, "<p>[{{ a ]</p>"},
        {"comments skipped", "<a><!-- <b> -- --></a>", true, "<a></a>"},
        /* A CDATA section is text taken as it stands, one piece with the text around it. */
        {"CDATA section", "<a><![CDATA[<x>&amp;]]></a>", true, "<a>[<x>&amp;]</a>"},
        {"CDATA joins the text around it", "<p>a &lt; <![CDATA[<b> &amp;]]> c</p>", true, "<p>[a < <b> &amp; c]</p>"},
        {"CDATA of spaces is text", "<p>a<![CDATA[ ]]>b</p>", true, "<p>[a b]</p>"},
        {"raw style block", "<style>p > a { c: d } </x></style>", true, "<style>{p > a { c: d } </x>}</style>"},
        {"declaration and DTD skipped", "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r>&e;</r>",
         true, "<r>[&e;]</r>"},
        {"stray less-than is text", "<p>a < b</p>", true, "<p>[a < b]</p>"},
        {"depth at the limit", Nest(256), true, ""},
        {"too deep", Nest(257), false, ""},
        {"unclosed element", "<a><b></b>", false, ""},
        /* An end tag that closes nothing is left out with a warning; one that would
         * leave an element inside it open is an error. */
        {"end tag without start", "</a>", true, ""},
        {"extra end tag", "<a><b></b></c></a></b>", true, "<a><b></b></a>"},
        {"mismatched end tag", "<a><b></a>", false, ""},
        {"end tag for nothing, element left open", "<a></b>", false, ""},
        {"truncated in a tag", "<a x=\"1", false, ""},
        {"truncated in a name", "<a><b", false, ""},
        {"truncated comment", "<a><!-- x", false, ""},
        {"truncated CDATA", "<a><![CDATA[x", false, ""},
        {"truncated raw block", "<style>p{}", false, ""},
        {"bad attribute", "<a =x></a>", false, ""},
        {"empty input", "", true, ""},
    };
    for (const auto &c : cases) {
        std::string trace;
        system.log.clear();
        const bool ok = ParseString(c.input, trace);
        EXPECT_EQ(ok, c.ok) << c.name;
        if (c.ok && !c.trace.empty()) {
            EXPECT_EQ(trace, c.trace) << c.name;
        }
        if (c.ok) {
            const bool stray_end = std::string(c.name).find("end tag") != std::string::npos;
            EXPECT_EQ(system.Logged("closes no open element"), stray_end) << c.name;
        }
        if (!c.ok) {
            ASSERT_FALSE(system.Messages(Rml::Log::LT_ERROR).empty()) << c.name;
            EXPECT_NE(system.Messages(Rml::Log::LT_ERROR)[0].find("test.rml:"), std::string::npos) << c.name;
        }
    }
}

TEST_F(RmlMarkupTest, ErrorsNameTheLine)
{
    std::string trace;
    EXPECT_FALSE(ParseString("<a>\n<b>\n\n</c></a>", trace));
    ASSERT_EQ(system.Messages(Rml::Log::LT_ERROR).size(), 1u);
    EXPECT_NE(system.Messages(Rml::Log::LT_ERROR)[0].find("test.rml:4:"), std::string::npos)
        << system.Messages(Rml::Log::LT_ERROR)[0];
}

TEST_F(RmlMarkupTest, DocumentsBuildTheirHeadAndBody)
{
    system.translations["#Hello"] = "Hallo";
    files.files["ui/menu.rcss"] = "li { font-size: 12pt; }";
    auto *doc = Load("ui/menu.rml", R"(<rml>
<head>
  <title>#Hello menu</title>
  <link type="text/rcss" href="menu.rcss"/>
  <style>p { font-size: 12pt; }</style>
  <script>ignored()</script>
</head>
<body id="root" class="a b">
  <ul class="menuitems"><li id="first">#Hello world</li><li id="second" template="x">Two</li></ul>
  <img id="pic" src="pic.tga" width="10"/>
</body>
</rml>)");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), "Hallo menu");
    EXPECT_EQ(doc->GetSourceURL(), "ui/menu.rml");
    EXPECT_EQ(doc->GetId(), "root");
    EXPECT_EQ(doc->GetClassNames(), "a b");
    EXPECT_FALSE(doc->IsVisible());
    Rml::Element *first = doc->GetElementById("first");
    ASSERT_NE(first, nullptr);
    auto *text = dynamic_cast<Rml::ElementText *>(first->GetChild(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), "Hallo world");
    EXPECT_NE(dynamic_cast<Rml::ElementImage *>(doc->GetElementById("pic")), nullptr);
    EXPECT_TRUE(system.Logged("Templates are not supported"));
    const Rml::DocumentHeader *header = Rml::DocumentBuilder::GetHeader(doc);
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(header->sheets.size(), 2u);
    EXPECT_EQ(header->sheets[0].url, "ui/menu.rcss");
    EXPECT_EQ(header->sheets[1].source, "p { font-size: 12pt; }");
}

TEST_F(RmlMarkupTest, BadDocumentsLogAndGiveNull)
{
    const char *bad[] = {
        "<rml><body><p></body></rml>",        /* misnested */
        "<rml><body><p>text",                 /* truncated */
        "<rml><head><title>x</title></head>", /* no body */
    };
    for (const char *rml : bad) {
        system.log.clear();
        EXPECT_EQ(Load("ui/bad.rml", rml), nullptr) << rml;
        EXPECT_TRUE(system.Logged("Failed to load document ui/bad.rml")) << rml;
    }
    system.log.clear();
    EXPECT_EQ(context->LoadDocument("ui/missing.rml"), nullptr);
    EXPECT_TRUE(system.Logged("ui/missing.rml"));
    EXPECT_EQ(context->GetNumDocuments(), 0);
    /* An extra end tag is no reason to lose the document: it loads, with a warning that
     * names the line. */
    system.log.clear();
    Rml::ElementDocument *extra = Load("ui/extra.rml", "<rml><body>\n<p id=\"p\">x</p></div>\n<p id=\"q\"/></body></rml>");
    ASSERT_NE(extra, nullptr);
    EXPECT_NE(extra->GetElementById("q"), nullptr);
    EXPECT_EQ(extra->GetElementById("q")->GetParentNode(), extra);
    EXPECT_TRUE(system.Logged("ui/extra.rml:2: End tag </div> closes no open element"));
    EXPECT_TRUE(system.Messages(Rml::Log::LT_ERROR).empty());
}

/* CDATA in a document is text as written: neither markup nor entities, and the text
 * element it is part of holds the text around it too. */
TEST_F(RmlMarkupTest, CdataIsTextAsWritten)
{
    auto *doc = Load("ui/c.rml", "<rml><body><p id=\"p\">x <![CDATA[a < b &amp; <b>c</b>]]> y</p>"
                                 "<p id=\"s\">a<![CDATA[ ]]>b</p></body></rml>");
    ASSERT_NE(doc, nullptr);
    for (const auto &c : {std::make_pair("p", "x a < b &amp; <b>c</b> y"), std::make_pair("s", "a b")}) {
        Rml::Element *p = doc->GetElementById(c.first);
        ASSERT_EQ(p->GetNumChildren(), 1) << c.first;
        auto *text = dynamic_cast<Rml::ElementText *>(p->GetChild(0));
        ASSERT_NE(text, nullptr) << c.first;
        EXPECT_EQ(text->GetText(), c.second);
    }
    /* Written back as markup, the text is escaped so that it reads the same again. */
    EXPECT_EQ(doc->GetElementById("p")->GetInnerRML(), "x a &lt; b &amp;amp; &lt;b&gt;c&lt;/b&gt; y");
}

TEST_F(RmlMarkupTest, InnerRmlReplacesChildrenAndRefusesMalformedMarkup)
{
    auto *doc = Load("ui/a.rml", "<rml><body><div id='box'><p>old</p></div></body></rml>");
    ASSERT_NE(doc, nullptr);
    Rml::Element *box = doc->GetElementById("box");
    box->SetInnerRML("<span id='s' class='x'>new &amp; {{value < 3}}</span>tail");
    ASSERT_EQ(box->GetNumChildren(), 2);
    EXPECT_EQ(doc->GetElementById("s")->GetClassNames(), "x");
    EXPECT_EQ(box->GetInnerRML(), "<span class=\"x\" id=\"s\">new &amp; {{value < 3}}</span>tail");
    system.log.clear();
    box->SetInnerRML("<span><b></span>");
    EXPECT_EQ(box->GetNumChildren(), 0);
    EXPECT_FALSE(system.Messages(Rml::Log::LT_ERROR).empty());
}

/* ---- Font-size rewrite ---- */

static std::string Rewrite(const std::string &input, bool &ok)
{
    Rml::StreamMemory in(reinterpret_cast<const Rml::byte *>(input.data()), input.size());
    Rml::StreamMemory out;
    Rml::BaseXMLParser parser(true);
    ok = parser.ReplaceFontsWithRelative(&in, &out);
    std::string text;
    out.Read(text, out.Length());
    return text;
}

TEST_F(RmlMarkupTest, FontSizeRewriteCases)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"font-size: 24px;", "font-size: 24dp;"},
        {"font-size:12pt;", "font-size:12.000000dp;"},
        {"font-size: 1.5em;", "font-size: 1.5em;"},
        {"font-size: 20px ;", "font-size: 20px ;"},
        {"font-size: 20PX;", "font-size: 20PX;"},
        {"font-size: 2in;", "font-size: 192.000000dp;"},
        {"font-size: 1cm;", "font-size: 37.795277dp;"},
        {"font-size: 10mm;", "font-size: 37.795277dp;"},
        {"font-size: 2pc;", "font-size: 32.000000dp;"},
        {"font-size: 10dp;", "font-size: 10dp;"},
        {"font-size:\n\t7px;", "font-size:\n\t7dp;"},
        {"font-size: px;", "font-size: px;"},
        {"font-size: 12px", "font-size: 12px"},
        {"font-size: 99999999999999999999999999999999999999999999in;",
         "font-size: 99999999999999999999999999999999999999999999in;"},
        {"a { font-size: 1in; } b { font-size: 30px; color: red; } c { font-size: 2pt; }",
         "a { font-size: 96.000000dp; } b { font-size: 30dp; color: red; } c { font-size: 2.000000dp; }"},
        {"no sizes here", "no sizes here"},
    };
    for (const auto &c : cases) {
        bool ok = false;
        EXPECT_EQ(Rewrite(c.in, ok), c.out) << c.in;
        EXPECT_TRUE(ok) << c.in;
    }
}

TEST_F(RmlMarkupTest, FontSizeRewriteWarnings)
{
    Rml::BaseXMLParser parser(true);
    Rml::StreamMemory empty, out;
    EXPECT_FALSE(parser.ReplaceFontsWithRelative(nullptr, &out));
    EXPECT_TRUE(system.Logged("BaseXMLParser::ReplaceFontsWithRelative failed: Invalid arguments."));
    EXPECT_FALSE(parser.ReplaceFontsWithRelative(&empty, &out));
    EXPECT_TRUE(system.Logged("BaseXMLParser::ReplaceFontsWithRelative failed: Invalid input stream."));
    for (auto &entry : system.log)
        EXPECT_EQ(entry.first, Rml::Log::LT_WARNING);
}

TEST_F(RmlMarkupTest, FontSizeRewriteRunsInParseOnlyWhenAsked)
{
    const std::string doc = "<p style=\"font-size: 1in; color: red; font-size: 30px;\">x</p><style>a{font-size:12pt;}</style>";
    std::string trace;
    ASSERT_TRUE(ParseString(doc, trace, true));
    EXPECT_EQ(trace, "<p style=font-size: 96.000000dp; color: red; font-size: 30dp;>[x]</p><style>{a{font-size:12.000000dp;}}</style>");
    ASSERT_TRUE(ParseString(doc, trace, false));
    EXPECT_EQ(trace, "<p style=font-size: 1in; color: red; font-size: 30px;>[x]</p><style>{a{font-size:12pt;}}</style>");
}

TEST_F(RmlMarkupTest, LoadDocumentRewritesOnlyTheDocumentsOwnText)
{
    files.files["ui/s.rcss"] = "p { font-size: 12pt; }";
    const std::string rml = R"(<rml><head><link type="text/rcss" href="s.rcss"/><style>b { font-size: 6pt; }</style></head>
<body><p id="p" style="font-size: 12pt;">x</p></body></rml>)";
    context->SetDensityIndependentPixelRatio(2.f);
    auto *doc = Load("ui/r.rml", rml, true);
    ASSERT_NE(doc, nullptr);
    Rml::Element *p = doc->GetElementById("p");
    const Rml::Property *size = p->GetLocalProperty("font-size");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->unit, Rml::Unit::DP);
    EXPECT_FLOAT_EQ(size->Get<float>(), 12.f);
    const Rml::DocumentHeader *header = Rml::DocumentBuilder::GetHeader(doc);
    ASSERT_EQ(header->sheets.size(), 2u);
    EXPECT_EQ(header->sheets[0].source, "p { font-size: 12pt; }"); /* the linked sheet as written */
    EXPECT_EQ(header->sheets[1].source, "b { font-size: 6.000000dp; }");

    /* At dp ratio 2 the font engine is asked for 24 px. */
    p->SetProperty("font-family", "Lithos Pro");
    fonts.requests.clear();
    doc->UpdateDocument();
    EXPECT_NE(p->GetFontFaceHandle(), 0u);
    ASSERT_FALSE(fonts.requests.empty());
    for (const std::string &request : fonts.requests)
        EXPECT_EQ(request, "lithos pro/24");

    /* Without the flag, nothing is rewritten. */
    auto *plain = Load("ui/r.rml", "", false);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetElementById("p")->GetLocalProperty("font-size")->unit, Rml::Unit::PT);
}

/* ---- Seeded mutation of documents ---- */

TEST_F(RmlMarkupTest, MutatedDocumentsNeverCrash)
{
    const std::vector<std::string> seeds = {
        R"(<rml><head><title>t</title><link type="text/rcss" href="a.rcss"/><style>p{font-size:12pt;}</style></head>
<body class="c"><ul class="menuitems"><li id="a" style="nav-down: #b; font-size: 2in;">{{ a < b && c }}</li>
<li id="b" data-if="x > 1">&amp;&#65;<![CDATA[raw]]><!-- c --></li></ul><img src="x.tga" width="3"/></body></rml>)",
        "<rml><body><div><div><div><p>x</p></div></div></div></body></rml>",
        "<?xml version='1.0'?><!DOCTYPE rml><rml><body autofocus>text &lt;&gt;</body></rml>",
    };
    const char *tokens[] = {"<", ">", "/", "\"", "'", "&", ";", "{{", "}}", "<!--", "-->", "<![CDATA[", "]]>",
                            "<div>", "</div>", "font-size:", "12pt;", "=", " ", "\n", "&#", "x", "\xff", "\0"};
    /* The damage the reader is known to refuse is still refused, so that a refusal that
     * went away fails here too: elements nested one past the limit of 256 (the document
     * and body elements count), and a document cut inside its body. */
    EXPECT_NE(Load("ui/fuzz.rml", "<rml><body>" + Nest(254) + "</body></rml>"), nullptr);
    EXPECT_EQ(Load("ui/fuzz.rml", "<rml><body>" + Nest(255) + "</body></rml>"), nullptr);
    EXPECT_EQ(Load("ui/fuzz.rml", seeds[1].substr(0, seeds[1].find("</p>"))), nullptr);
    system.log.clear();
    uint32_t seed = 27;
    if (const char *env = getenv("RML_FUZZ_SEED"))
        seed = uint32_t(strtoul(env, nullptr, 10));
    int iterations = 20000;
    if (const char *env = getenv("RML_FUZZ_ITERATIONS"))
        iterations = atoi(env);
    std::mt19937 rng(seed);
    int loaded = 0;
    for (int i = 0; i < iterations; i++) {
        std::string doc = seeds[rng() % seeds.size()];
        const int edits = 1 + int(rng() % 8);
        for (int e = 0; e < edits && !doc.empty(); e++) {
            const size_t at = rng() % (doc.size() + 1);
            switch (rng() % 5) {
            case 0: doc.erase(at, 1 + rng() % 8); break;
            case 1: doc.insert(at, tokens[rng() % (sizeof(tokens) / sizeof(tokens[0]))]); break;
            case 2: if (at < doc.size()) doc[at] = char(rng()); break;
            case 3: doc.resize(at); break; /* truncated */
            case 4: doc.insert(at, doc.substr(rng() % doc.size(), rng() % 64)); break;
            }
        }
        Rml::ElementDocument *d = Load("ui/fuzz.rml", doc.empty() ? " " : doc, (i & 1) != 0);
        if (d) {
            loaded++;
            d->Show();
            context->ProcessKeyDown(Rml::Input::KI_DOWN, 0);
            d->Close();
        }
        if (i % 64 == 0)
            context->Update();
        system.log.clear();
    }
    context->Update();
    EXPECT_GT(loaded, 0);
}

/* The shared corruption generator over a good document: cuts, flips, dropped and doubled
 * slices and lines, garbage lines. Each either loads or is refused with a logged error;
 * a cut inside the body is always refused. */
TEST_F(RmlMarkupTest, CorruptDocumentsLoadOrLogAnError)
{
    const std::string good = R"(<rml>
<head><title>#Title</title><link type="text/rcss" href="c.rcss"/><style>p { font-size: 12pt; }</style></head>
<body id="doc">
<ul class="menuitems">
<li id="a" style="nav-up: #b; nav-down: #b; tab-index: auto">{{ it.name | to_upper }} &amp; more</li>
<li id="b" style="nav-up: #a; nav-down: #a;" data-if="x &lt; 2 && y > 1">B<![CDATA[<raw>]]></li>
</ul>
<img src="a.tga" width="16" height="8"/><!-- note -->
</body>
</rml>
)";
    files.files["ui/c.rcss"] = "li { color: red; }";
    ASSERT_NE(Load("ui/c.rml", good, true), nullptr);
    const size_t body_end = good.find("</body>");
    CorruptPlan plan;
    plan.truncate_up_to = good.size();
    plan.flips = 200;
    plan.flip_bytes = 4;
    plan.fields = 0;
    plan.slices = 100;
    plan.lines = 100;
    plan.garbage_lines = 50;
    int refused = 0, loaded = 0;
    for (const CorruptCase &c : CorruptCasesOf(good, 27, plan)) {
        system.log.clear();
        Rml::ElementDocument *doc = Load("ui/c.rml", c.bytes.empty() ? " " : c.bytes, true);
        if (!doc) {
            refused++;
            EXPECT_FALSE(system.Messages(Rml::Log::LT_ERROR).empty()) << c.what;
            continue;
        }
        loaded++;
        if (c.what.rfind("cut at ", 0) == 0) {
            EXPECT_GE(std::stoul(c.what.substr(7)), body_end) << c.what;
        }
        doc->Show();
        context->ProcessKeyDown(Rml::Input::KI_DOWN, 0);
        context->ProcessKeyDown(Rml::Input::KI_RETURN, 0);
        doc->Close();
        context->Update();
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(loaded, 0);
}

/* Form controls are not supported: each tag says so once, however often it appears, and
 * stays an empty box; other tags say nothing. */
TEST_F(RmlMarkupTest, UnsupportedFormControlsWarnOncePerTag)
{
    const std::string rml = R"(<rml><body><input type="text" id="i"/><input/><select><option>a</option></select>
<textarea/><p>x</p></body></rml>)";
    for (const char *path : {"ui/f1.rml", "ui/f2.rml"}) {
        auto *doc = Load(path, rml);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->GetElementById("i")->GetNumChildren(), 0);
    }
    std::vector<std::string> warned;
    for (const std::string &message : system.Messages(Rml::Log::LT_WARNING))
        if (message.find("Form control") != std::string::npos)
            warned.push_back(message);
    ASSERT_EQ(warned.size(), 3u) << ::testing::PrintToString(warned);
    EXPECT_NE(warned[0].find("ui/f1.rml:1: Form control <input>"), std::string::npos) << warned[0];
    EXPECT_NE(warned[1].find("<select>"), std::string::npos);
    EXPECT_NE(warned[2].find("<textarea>"), std::string::npos);
}
