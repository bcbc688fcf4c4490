/*
 * layout_check.h -- what a player would see wrong on a laid-out menu document, found from
 * the boxes the UI library laid out (no drawing needed):
 *   - an element that reaches outside the window (the UI context's area);
 *   - an element of a framed panel (class "panel") that reaches outside the panel's frame;
 *   - a panel over or under anything else shown (a prompt, another panel, a text) that its
 *     frame runs through or its backing hides;
 *   - an element of a menu row (an item of a "menuitems" list) that reaches outside the
 *     row, whose highlight then misses it or paints over the row below, or a text that
 *     touches the row's left or right edge (the highlight's edge runs into its letters);
 *   - a menu row that a box hiding its overflow cuts in part;
 *   - an option row whose value ("option-value", "pips" or "setting") does not stand on
 *     the line of its label ("option-label", or the row's own first text);
 *   - text that runs past the box it is laid out in, or is cut by a box that clips;
 *   - two texts drawn over one another, or side by side on one line, each in a box of
 *     its own (the columns of a row), with less room between them than half the larger
 *     one's font size, so that they read as one (two single marks, as a password's
 *     places, only touching);
 *   - text that stands out from what the document paints behind it by less than a
 *     contrast of 4.5 to 1 (the accessibility guideline for text).
 * Only what is shown counts: elements hidden by display or visibility or faded out to
 * an opacity of 0 (theirs or an ancestor's), lines a scrolling box (overflow auto or
 * scroll) has scrolled out of view, and lines a box that hides its overflow keeps wholly
 * out of view (the pages of a strip slid aside) are left out; a line such a box cuts in
 * part is a fault.
 * Positions are layout positions: transforms and animations are not applied. Colours
 * are those computed at the moment of the check: let transitions and entrances end
 * first.
 *
 * Each fault is one line naming the elements and their boxes in context pixels.
 */
#pragma once

#include <RmlUi/Core.h>
#include <RmlUi/Core/ElementDocument.h>
#include <RmlUi/Core/ElementText.h>
#include <RmlUi/Core/FontEngineInterface.h>

#include <stdio.h>

#include <math.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace LayoutCheck {

/* Half a pixel either way is rounding, not a fault. */
constexpr float kSlack = 0.75f;
/* Texts overlapping by less than this many square pixels only touch. */
constexpr float kOverlapArea = 4.f;
/* The least room between a row's text and the row's left and right edges. */
constexpr float kRowMargin = 2.f;
/* The least room between two texts side by side on one line in boxes of their own, as a
 * share of the larger font size: a word space is about a quarter of it, so two columns
 * closer than this read as one text. Two single marks (a password's places) are read one
 * by one at a word space; they only must not touch. */
constexpr float kColumnGap = 0.5f;
constexpr float kMarkGap = 2.f;

struct Rect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 - x0 <= 0.f || y1 - y0 <= 0.f; }
    bool Inside(const Rect &outer) const
    {
        return x0 >= outer.x0 - kSlack && y0 >= outer.y0 - kSlack && x1 <= outer.x1 + kSlack &&
               y1 <= outer.y1 + kSlack;
    }
    bool InsideX(const Rect &outer) const { return x0 >= outer.x0 - kSlack && x1 <= outer.x1 + kSlack; }
    Rect Intersect(const Rect &o) const
    {
        return Rect{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
    float Area() const { return Empty() ? 0.f : (x1 - x0) * (y1 - y0); }
    std::string Text() const
    {
        char s[96];
        snprintf(s, sizeof s, "(%.0f,%.0f)-(%.0f,%.0f)", x0, y0, x1, y1);
        return s;
    }
};

/* The area of an element's box in context pixels. */
inline Rect BoxOf(Rml::Element *e, Rml::BoxArea area = Rml::BoxArea::Border)
{
    const Rml::Vector2f at = e->GetAbsoluteOffset(area);
    const Rml::Vector2f size = e->GetBox().GetSize(area);
    return Rect{at.x, at.y, at.x + size.x, at.y + size.y};
}

inline bool IsText(Rml::Element *e)
{
    return dynamic_cast<Rml::ElementText *>(e) != nullptr;
}

inline bool IsBlank(const std::string &text)
{
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

inline std::vector<std::string> Split(const std::string &text)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find(' ', at), text.size());
        if (end > at)
            words.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

/* Whether a text is one mark (a single character, spaces aside) rather than words. */
inline bool IsMark(Rml::Element *e)
{
    auto *t = dynamic_cast<Rml::ElementText *>(e);
    if (!t)
        return false;
    int characters = 0;
    for (const char c : t->GetText())
        characters += c != ' ' && c != '\t' && c != '\r' && c != '\n' && (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    return characters == 1;
}

inline std::string Name(Rml::Element *e)
{
    if (auto *t = dynamic_cast<Rml::ElementText *>(e)) {
        std::string text = t->GetText();
        for (char &c : text)
            if (c == '\n' || c == '\r' || c == '\t')
                c = ' ';
        if (text.size() > 32)
            text = text.substr(0, 32) + "...";
        Rml::Element *parent = e->GetParentNode();
        return "\"" + text + "\"" + (parent ? " in " + Name(parent) : std::string());
    }
    /* The state classes a menu sets and takes off are left out, so that one fault reads
     * the same whichever row is selected. */
    static const char *const kStates[] = {"selected", "idle", "deselected", "onscreen", "disabled", "on"};
    std::string name = e->GetTagName();
    if (!e->GetId().empty())
        name += "#" + e->GetId();
    for (const std::string &c : e->GetClassNames().empty() ? std::vector<std::string>() : Split(e->GetClassNames()))
        if (std::find(std::begin(kStates), std::end(kStates), c) == std::end(kStates))
            name += "." + c;
    return name;
}

inline bool Clips(Rml::Element *e)
{
    const Rml::ComputedValues &cv = e->GetComputedValues();
    return cv.overflow_x != Rml::Style::Overflow::Visible || cv.overflow_y != Rml::Style::Overflow::Visible;
}

/* A box that scrolls (overflow auto or scroll): what it cuts off top and bottom is out of
 * view by design. A box that only hides its overflow cuts off what it should show. */
inline bool Scrolls(Rml::Element *e)
{
    const Rml::Style::Overflow y = e->GetComputedValues().overflow_y;
    return y == Rml::Style::Overflow::Auto || y == Rml::Style::Overflow::Scroll;
}

/* The rectangles of a text's laid-out lines, from the top of its glyphs to the bottom. */
inline std::vector<Rect> LineRects(Rml::ElementText *t)
{
    std::vector<Rect> rects;
    float ascent = 0.f, descent = 0.f;
    if (Rml::FontEngineInterface *fonts = Rml::GetFontEngineInterface()) {
        const Rml::FontMetrics &m = fonts->GetFontMetrics(t->GetFontFaceHandle());
        ascent = m.ascent;
        descent = m.descent;
    }
    if (ascent + descent <= 0.f)
        ascent = t->GetComputedValues().font_size;
    const Rml::Vector2f at = t->GetAbsoluteOffset(Rml::BoxArea::Border);
    for (const Rml::ElementText::Line &line : t->GetLines()) {
        if (IsBlank(line.text) || line.width <= 0)
            continue;
        const float x = at.x + line.position.x, y = at.y + line.position.y;
        rects.push_back(Rect{x, y, x + float(line.width), y + ascent + descent});
    }
    return rects;
}

/* The box a text is laid out in: its nearest ancestor that is not an inline span. */
inline Rml::Element *TextContainer(Rml::Element *t)
{
    Rml::Element *p = t->GetParentNode();
    while (p && p->GetComputedValues().display == Rml::Style::Display::Inline && p->GetParentNode())
        p = p->GetParentNode();
    return p;
}

inline bool HasClass(Rml::Element *e, const char *name)
{
    return e && e->IsClassSet(name);
}

inline bool IsBelow(Rml::Element *e, Rml::Element *ancestor)
{
    for (Rml::Element *p = e->GetParentNode(); p; p = p->GetParentNode())
        if (p == ancestor)
            return true;
    return false;
}

/* The shown elements below root, in document order (root excluded). */
inline void Shown(Rml::Element *root, std::vector<Rml::Element *> &out)
{
    for (int i = 0; i < root->GetNumChildren(); i++) {
        Rml::Element *c = root->GetChild(i);
        if (!c || !c->IsVisible(false) || c->GetComputedValues().opacity <= 0.f)
            continue;
        out.push_back(c);
        Shown(c, out);
    }
}

/* Whether the element lies below a clipping box that is itself below `under`; such an
 * element is judged against that box, not against the panel or row. */
inline bool InsideClipBelow(Rml::Element *e, Rml::Element *under)
{
    for (Rml::Element *p = e->GetParentNode(); p && p != under; p = p->GetParentNode())
        if (Clips(p))
            return true;
    return false;
}

/* What a shown element covers: a text its lines, any other element its border box. */
inline std::vector<Rect> Covered(Rml::Element *e)
{
    if (auto *t = dynamic_cast<Rml::ElementText *>(e))
        return LineRects(t);
    const Rect box = BoxOf(e);
    if (box.Empty())
        return {};
    return {box};
}

inline void CheckContained(Rml::Element *holder, const Rect &inner, const char *what, std::vector<std::string> &faults)
{
    std::vector<Rml::Element *> shown;
    Shown(holder, shown);
    std::vector<Rml::Element *> reported;
    for (Rml::Element *e : shown) {
        if (InsideClipBelow(e, holder))
            continue;
        /* An element outside takes what it holds with it: one fault for the lot. */
        if (std::any_of(reported.begin(), reported.end(), [&](Rml::Element *r) { return IsBelow(e, r); }))
            continue;
        for (const Rect &r : Covered(e)) {
            if (!r.Inside(inner)) {
                faults.push_back(Name(e) + " " + r.Text() + " reaches outside its " + what + " " + Name(holder) + " " +
                                 inner.Text());
                reported.push_back(e);
                break;
            }
        }
    }
}

/* Whether an element paints a box of its own (a background, a picture or a frame), which
 * a panel laid over it would hide or run its frame through. */
inline bool PaintsBox(Rml::Element *e)
{
    const Rml::ComputedValues &cv = e->GetComputedValues();
    const bool framed = (cv.border_top_width > 0.f && cv.border_top_color.alpha > 0) ||
                        (cv.border_right_width > 0.f && cv.border_right_color.alpha > 0) ||
                        (cv.border_bottom_width > 0.f && cv.border_bottom_color.alpha > 0) ||
                        (cv.border_left_width > 0.f && cv.border_left_color.alpha > 0);
    return cv.background_color.alpha > 0 || (cv.decorator && !cv.decorator->list.empty()) || framed ||
           e->GetTagName() == "img";
}

/* A framed panel stands clear of everything else the document shows: a prompt, another
 * panel or a text that the panel's frame runs through, or that the panel hides or is
 * drawn over. What is painted before the panel and lies under the whole of it (a backdrop
 * behind the screen) is only what the panel stands on. */
inline void CheckPanelClear(Rml::Element *panel, const std::vector<Rml::Element *> &shown,
                            const std::vector<Rml::Element *> &order, std::vector<std::string> &faults)
{
    const Rect frame = BoxOf(panel);
    const auto panelAt = std::find(order.begin(), order.end(), panel);
    std::vector<Rml::Element *> reported;
    for (Rml::Element *e : shown) {
        if (e == panel || IsBelow(e, panel) || IsBelow(panel, e))
            continue;
        if (std::any_of(reported.begin(), reported.end(), [&](Rml::Element *r) { return IsBelow(e, r); }))
            continue;
        if (!IsText(e) && !PaintsBox(e))
            continue;
        const bool before = std::find(order.begin(), panelAt, e) != panelAt;
        if (!IsText(e) && before && frame.Inside(BoxOf(e)))
            continue;
        for (const Rect &r : Covered(e)) {
            if (r.Intersect(frame).Area() > kOverlapArea) {
                faults.push_back(Name(e) + " " + r.Text() + (before ? " lies under" : " is drawn over") +
                                 " the panel " + Name(panel) + " " + frame.Text());
                reported.push_back(e);
                break;
            }
        }
    }
}

/* The value element of an option row and the label it belongs beside. */
inline void CheckOptionRow(Rml::Element *row, std::vector<std::string> &faults)
{
    std::vector<Rml::Element *> shown;
    Shown(row, shown);
    Rml::Element *label = nullptr, *value = nullptr;
    for (Rml::Element *e : shown) {
        if (!label && HasClass(e, "option-label"))
            label = e;
        if (!value && (HasClass(e, "option-value") || HasClass(e, "pips") || HasClass(e, "setting")))
            value = e;
    }
    if (!value)
        return;
    /* Without a label element, the row's first text before the value is its label. */
    if (!label)
        for (Rml::Element *e : shown)
            if (auto *t = dynamic_cast<Rml::ElementText *>(e)) {
                if (IsBelow(e, value) || IsBlank(t->GetText()))
                    continue;
                label = e;
                break;
            }
    if (!label)
        return;
    std::vector<Rect> label_lines = Covered(label), value_lines;
    for (Rml::Element *e : shown)
        if (IsText(e) && IsBelow(e, value))
            for (const Rect &r : Covered(e))
                value_lines.push_back(r);
    /* A value without text (the volume pips) is judged by its box. */
    if (value_lines.empty())
        value_lines = Covered(value);
    if (label_lines.empty() || value_lines.empty())
        return;
    /* On the label's line: the value's middle within the label's first line. */
    const Rect &l = label_lines.front();
    for (const Rect &v : value_lines) {
        const float middle = (v.y0 + v.y1) * 0.5f;
        if (middle < l.y0 - kSlack || middle > l.y1 + kSlack) {
            faults.push_back("the value " + Name(value) + " " + v.Text() + " is not on the line of its label " +
                             Name(label) + " " + l.Text());
            return;
        }
    }
}

/* ---- Contrast --------------------------------------------------------------------- */

/* The least contrast of a text with what is behind it. */
constexpr double kReadableContrast = 4.5;
/* A text whose backing lets more than this share of the scene behind the document show
 * through stands over the game's picture, which only a drawn frame shows. */
constexpr double kSceneShare = 0.5;

/* A colour in 0..1 per channel. */
struct Colour {
    double r = 0, g = 0, b = 0;
};

inline Colour ColourOf(const Rml::Colourb &c)
{
    return Colour{c.red / 255.0, c.green / 255.0, c.blue / 255.0};
}

inline double Luminance(const Colour &c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

inline double ContrastOf(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

/* What is painted at a point, as a known colour laid over a share of what lies below the
 * document (the game's picture, unknown here). */
struct Backing {
    Colour known;
    double scene = 1.0;
    /* Paints a colour at alpha over it. */
    void Over(const Colour &c, double alpha)
    {
        known.r = known.r * (1.0 - alpha) + c.r * alpha;
        known.g = known.g * (1.0 - alpha) + c.g * alpha;
        known.b = known.b * (1.0 - alpha) + c.b * alpha;
        scene *= 1.0 - alpha;
    }
    /* Paints a picture at alpha over it: what a picture shows is as unknown as the scene. */
    void Picture(double alpha)
    {
        known.r *= 1.0 - alpha;
        known.g *= 1.0 - alpha;
        known.b *= 1.0 - alpha;
        scene = scene * (1.0 - alpha) + alpha;
    }
    /* The backing with the unknown share black (dark) or white. */
    Colour With(double unknown) const
    {
        return Colour{known.r + scene * unknown, known.g + scene * unknown, known.b + scene * unknown};
    }
};

/* The elements of a document in the order the library paints them: document order within
 * a stacking context, positioned boxes after those in flow, and a box with a z-index
 * (a stacking context) by its z-index among them. */
inline void PaintOrder(Rml::Element *root, std::vector<Rml::Element *> &order, int depth = 0)
{
    struct Entry {
        Rml::Element *element;
        int layer; /* 0 negative z, 1 in flow, 2 positioned at z auto or 0, 3 positive z */
        float z;
        bool context;
    };
    std::vector<Entry> entries;
    auto forms_context = [](Rml::Element *e) {
        const Rml::ComputedValues &cv = e->GetComputedValues();
        return cv.position != Rml::Style::Position::Static && !cv.z_index_auto;
    };
    std::function<void(Rml::Element *, int)> collect = [&](Rml::Element *e, int base) {
        for (int i = 0; i < e->GetNumChildren(); i++) {
            Rml::Element *child = e->GetChild(i);
            if (!child || !child->IsVisible(false))
                continue;
            const Rml::ComputedValues &cv = child->GetComputedValues();
            if (forms_context(child)) {
                entries.push_back({child, cv.z_index < 0 ? 0 : (cv.z_index > 0 ? 3 : 2), cv.z_index, true});
                continue;
            }
            const int layer = cv.position != Rml::Style::Position::Static ? 2 : base;
            entries.push_back({child, layer, 0.f, false});
            collect(child, layer);
        }
    };
    order.push_back(root);
    collect(root, 1);
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.layer != b.layer ? a.layer < b.layer : a.z < b.z;
    });
    for (const Entry &entry : entries) {
        if (entry.context && depth < 64)
            PaintOrder(entry.element, order, depth + 1);
        else
            order.push_back(entry.element);
    }
}

inline bool Covers(const Rect &box, float x, float y)
{
    return x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1;
}

/* What the elements painted before `text` (in `order`) leave at the point. */
inline Backing BackingAt(const std::vector<Rml::Element *> &order, Rml::Element *text, float x, float y)
{
    Backing backing;
    for (Rml::Element *e : order) {
        if (e == text)
            break;
        if (IsText(e))
            continue;
        const Rect box = BoxOf(e, Rml::BoxArea::Padding);
        if (!Covers(box, x, y))
            continue;
        const Rml::ComputedValues &cv = e->GetComputedValues();
        const double opacity = cv.opacity;
        if (cv.background_color.alpha > 0)
            backing.Over(ColourOf(cv.background_color), cv.background_color.alpha / 255.0 * opacity);
        if (cv.decorator)
            for (const Rml::DecoratorDeclaration &d : cv.decorator->list) {
                if (d.type == Rml::DecoratorDeclaration::Type::Image) {
                    backing.Picture(opacity);
                    continue;
                }
                const double along = d.gradient_vertical ? (y - box.y0) / std::max(1.f, box.y1 - box.y0)
                                                         : (x - box.x0) / std::max(1.f, box.x1 - box.x0);
                const Rml::Colourb &a = d.gradient_start, &b = d.gradient_stop;
                auto mix = [&](uint8_t from, uint8_t to) { return (from + (to - from) * along) / 255.0; };
                backing.Over(Colour{mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)},
                             mix(a.alpha, b.alpha) * opacity);
            }
        if (e->GetTagName() == "img")
            backing.Picture(opacity);
    }
    return backing;
}

/* The least contrast of a text's letters with what is behind them, whatever the scene
 * shows through (its unknown share taken black and white, and every grey between);
 * negative when the text stands over the scene. */
inline double TextContrast(const std::vector<Rml::Element *> &order, Rml::Element *text, const Rect &line)
{
    const Backing backing = BackingAt(order, text, (line.x0 + line.x1) * 0.5f, (line.y0 + line.y1) * 0.5f);
    if (backing.scene > kSceneShare)
        return -1.0;
    const Rml::ComputedValues &cv = text->GetComputedValues();
    const double alpha = cv.color.alpha / 255.0 * cv.opacity;
    const Colour ink = ColourOf(cv.color);
    double worst = 1e9;
    for (int step = 0; step <= 8; step++) {
        const Colour behind = backing.With(step / 8.0);
        const Colour letters{behind.r + (ink.r - behind.r) * alpha, behind.g + (ink.g - behind.g) * alpha,
                             behind.b + (ink.b - behind.b) * alpha};
        worst = std::min(worst, ContrastOf(Luminance(letters), Luminance(behind)));
    }
    return worst;
}

/* Every fault of the shown part of a document; empty when a player would see none. */
inline std::vector<std::string> Faults(Rml::ElementDocument *doc)
{
    std::vector<std::string> faults;
    if (!doc || !doc->IsVisible())
        return faults;
    std::vector<Rml::Element *> shown;
    Shown(doc, shown);

    if (Rml::Context *context = doc->GetContext()) {
        const Rml::Vector2i size = context->GetDimensions();
        CheckContained(doc, Rect{0.f, 0.f, float(size.x), float(size.y)}, "window", faults);
    }
    std::vector<Rml::Element *> order;
    PaintOrder(doc, order);
    for (Rml::Element *e : shown) {
        if (HasClass(e, "panel")) {
            CheckContained(e, BoxOf(e, Rml::BoxArea::Padding), "panel", faults);
            CheckPanelClear(e, shown, order, faults);
        }
        if (e->GetTagName() == "li" && HasClass(e->GetParentNode(), "menuitems")) {
            const Rect row = BoxOf(e);
            CheckContained(e, row, "row", faults);
            /* A row a box hides in part (a card of a strip standing lower than its
             * neighbours) loses its frame and highlight there; one hidden wholly is out of
             * view. */
            for (Rml::Element *p = e->GetParentNode(); p; p = p->GetParentNode())
                if (Clips(p) && !Scrolls(p)) {
                    const Rect clip = BoxOf(p, Rml::BoxArea::Padding);
                    if (!row.Intersect(clip).Empty() && !row.Inside(clip))
                        faults.push_back("the row " + Name(e) + " " + row.Text() + " is cut by " + Name(p) + " " +
                                         clip.Text());
                }
            CheckOptionRow(e, faults);
            std::vector<Rml::Element *> inside;
            Shown(e, inside);
            for (Rml::Element *t : inside)
                for (const Rect &r : IsText(t) ? LineRects(dynamic_cast<Rml::ElementText *>(t)) : std::vector<Rect>())
                    if (r.Inside(row) && (r.x0 < row.x0 + kRowMargin || r.x1 > row.x1 - kRowMargin)) {
                        faults.push_back("the text " + Name(t) + " " + r.Text() + " touches the edge of its row " +
                                         Name(e) + " " + row.Text());
                        break;
                    }
        }
    }

    /* Text in its box, and what a clipping box cuts off. */
    struct Placed {
        Rml::Element *text;
        Rect rect;
    };
    std::vector<Placed> texts;
    for (Rml::Element *e : shown) {
        auto *t = dynamic_cast<Rml::ElementText *>(e);
        if (!t)
            continue;
        Rml::Element *container = TextContainer(e);
        for (Rect r : LineRects(t)) {
            if (container && !r.InsideX(BoxOf(container, Rml::BoxArea::Padding)))
                faults.push_back("the text " + Name(e) + " " + r.Text() + " runs past its box " + Name(container) + " " +
                                 BoxOf(container, Rml::BoxArea::Padding).Text());
            bool out_of_view = false;
            for (Rml::Element *p = e->GetParentNode(); p; p = p->GetParentNode()) {
                if (!Clips(p))
                    continue;
                const Rect clip = BoxOf(p, Rml::BoxArea::Padding);
                const Rect seen = r.Intersect(clip);
                if (Scrolls(p) && (seen.Empty() || !r.InsideX(clip) || seen.y1 - seen.y0 < r.y1 - r.y0 - kSlack)) {
                    /* Scrolled out of view, wholly or in part: not judged against others. */
                    out_of_view = seen.Empty();
                    if (!r.InsideX(clip))
                        faults.push_back("the text " + Name(e) + " " + r.Text() + " is cut at the side of " + Name(p) +
                                         " " + clip.Text());
                    r = seen;
                    continue;
                }
                if (seen.Empty()) {
                    out_of_view = true;
                    r = seen;
                    continue;
                }
                if (!r.Inside(clip)) {
                    faults.push_back("the text " + Name(e) + " " + r.Text() + " is cut by " + Name(p) + " " + clip.Text());
                    r = seen;
                }
            }
            if (!out_of_view && !r.Empty())
                texts.push_back({e, r});
        }
    }

    /* Texts that do not stand out from what is behind them. A panel set aside behind a
     * dialog (class "disabled") is not there to be read. */
    std::vector<Rml::Element *> judged;
    for (const Placed &p : texts) {
        if (std::find(judged.begin(), judged.end(), p.text) != judged.end())
            continue;
        bool set_aside = false;
        for (Rml::Element *a = p.text->GetParentNode(); a; a = a->GetParentNode())
            set_aside = set_aside || HasClass(a, "disabled");
        if (set_aside)
            continue;
        const double contrast = TextContrast(order, p.text, p.rect);
        if (contrast >= 0.0 && contrast < kReadableContrast) {
            char figure[32];
            snprintf(figure, sizeof figure, "%.2f", contrast);
            faults.push_back("the text " + Name(p.text) + " " + p.rect.Text() + " has a contrast of " + figure +
                             " to 1 with what is behind it");
            judged.push_back(p.text);
        }
    }

    /* Texts over texts, and texts of one line in boxes of their own that run together. */
    for (size_t i = 0; i < texts.size(); i++)
        for (size_t j = i + 1; j < texts.size(); j++) {
            if (texts[i].text == texts[j].text)
                continue;
            const Rect &a = texts[i].rect, &b = texts[j].rect;
            if (a.Intersect(b).Area() > kOverlapArea) {
                faults.push_back("the text " + Name(texts[i].text) + " " + a.Text() + " overlaps " +
                                 Name(texts[j].text) + " " + b.Text());
                continue;
            }
            /* Words of one box are spaced by its own text; only separate boxes side by
             * side are judged. */
            if (TextContainer(texts[i].text) == TextContainer(texts[j].text))
                continue;
            const float shared = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
            if (shared < 0.5f * std::min(a.y1 - a.y0, b.y1 - b.y0))
                continue;
            const float gap = std::max(b.x0 - a.x1, a.x0 - b.x1);
            const float least = IsMark(texts[i].text) && IsMark(texts[j].text)
                                    ? kMarkGap
                                    : kColumnGap * std::max(texts[i].text->GetComputedValues().font_size,
                                                            texts[j].text->GetComputedValues().font_size);
            if (gap < least) {
                char room[64];
                snprintf(room, sizeof room, " (%.1f px apart, %.1f needed)", gap, least);
                faults.push_back("the text " + Name(texts[i].text) + " " + a.Text() + " runs into " +
                                 Name(texts[j].text) + " " + b.Text() + room);
            }
        }
    return faults;
}

/* The faults as one message, a line each. */
inline std::string Describe(const std::vector<std::string> &faults)
{
    std::string text;
    for (const std::string &f : faults)
        text += "  " + f + "\n";
    return text;
}

} // namespace LayoutCheck
