/*
 * Layout.cpp -- document layout: the box model, block flow, line boxes of inline content
 * (words broken with the font engine's string widths, white-space modes, text-align,
 * line height and baseline from the font metrics), inline-blocks and images, relative,
 * absolute and fixed positioning, and the content extents behind scrolling.
 *
 * The document's own box is placed in the context as an absolutely positioned box would be:
 * its offsets, size and auto margins (which centre it) count against the context.
 *
 * Where CSS leaves room or the library's users expect it, layout follows the reference
 * library this one stands in for: an inline element's content area is 1.2 times its font
 * size tall; an inline element broken over lines reports its first fragment; auto
 * vertical margins centre a block of definite height in a container of definite height
 * (in flow, and absolutely positioned with only its top given).
 *
 * A fixed box is placed against the window (the context), past any positioned ancestor;
 * an absolutely positioned one against its nearest positioned ancestor's padding box, an
 * inline element's running from its first fragment's start to its last one's end.
 * Drawing neither scrolls nor clips a fixed box with its ancestors, which it is placed
 * past. Simplification: it scrolls and clips every other box with all its ancestors,
 * absolutely positioned ones too.
 *
 * Simplifications: vertical margins collapse between adjacent in-flow block siblings only
 * (not through a parent's edge, nor around a block inside an inline element). Text sits
 * on the baseline by its font's. vertical-align: atomic boxes take baseline, top,
 * bottom, middle, text-top and text-bottom (the last four against the container's font);
 * inline elements take the same values (the last three against their parent's font).
 * On the baseline, an inline-block sits by its last line box's baseline,
 * images and empty or clipping inline-blocks by their bottom margin edge.
 */
#include "Layout.h"

#include <algorithm>
#include <cmath>

#include "CoreState.h"
#include "DocumentBuilder.h"
#include "ElementInternal.h"
#include "ElementStyle.h"
#include "StyleSheet.h"

namespace Rml {

namespace {

constexpr float max_content_width = 1e6f; /* the width used to measure unbroken content */
constexpr int max_layout_depth = 512;     /* deeper trees are not laid out further */

float ResolveLP(const LengthPercentage &v, float base)
{
    return v.type == LengthPercentage::Percentage ? v.value * base * 0.01f : v.value;
}

/* A length or percentage of base, or false for auto. */
bool ResolveOffset(const LengthPercentageAuto &v, float base, float &out)
{
    if (v.type == LengthPercentageAuto::Auto)
        return false;
    out = v.type == LengthPercentageAuto::Percentage ? v.value * base * 0.01f : v.value;
    return true;
}

/* Two adjoining vertical margins as one: the largest positive plus the most negative. */
float CollapseMargins(float a, float b)
{
    return std::max({a, b, 0.f}) + std::min({a, b, 0.f});
}

/* Ascent and descent of an element's font; a guess from its size without a face (the
 * engine is never asked about handle 0: it names no face the engine made). */
void FontExtent(Element *e, FontFaceHandle face, float &ascent, float &descent)
{
    const ComputedValues &cv = e->GetComputedValues();
    ascent = descent = 0.f;
    if (face) {
        const FontMetrics &metrics = GetFontEngineInterface()->GetFontMetrics(face);
        ascent = metrics.ascent;
        descent = metrics.descent;
    }
    if (!face || ascent + descent <= 0.f) {
        ascent = cv.font_size * 0.8f;
        descent = cv.font_size * 0.2f;
    }
}

/* The x-height of an element's font (half its size without a face or a figure). */
float StrutXHeight(Element *e)
{
    const FontFaceHandle face = e->GetFontFaceHandle();
    const float x_height = face ? GetFontEngineInterface()->GetFontMetrics(face).x_height : 0.f;
    return x_height > 0.f ? x_height : e->GetComputedValues().font_size * 0.5f;
}

/* The height of an inline element's content area: 1.2 times its font size, whatever the
 * face's own ascent and descent. */
float ContentAreaHeight(Element *e)
{
    return e->GetComputedValues().font_size * 1.2f;
}

bool IsPositioned(const ComputedValues &cv)
{
    return cv.position != Style::Position::Static;
}

bool IsOutOfFlow(const ComputedValues &cv)
{
    return cv.position == Style::Position::Absolute || cv.position == Style::Position::Fixed;
}

bool IsText(Element *e)
{
    return dynamic_cast<ElementText *>(e) != nullptr;
}

/* Replaced elements lay out as atomic boxes of their intrinsic size. */
bool IsReplaced(Element *e)
{
    Vector2f size;
    float ratio;
    return dynamic_cast<ElementImage *>(e) != nullptr && e->GetIntrinsicDimensions(size, ratio);
}

/* An absolutely or fixed positioned box waiting for its containing block's size. */
struct PendingAbsolute {
    Element *element;
    Element *parent;
    Vector2f static_position; /* in the parent's content box */
};

struct Frame {
    Element *block;
    Vector<PendingAbsolute> pending;
};

class Formatter {
public:
    explicit Formatter(Vector2f viewport_) : viewport(viewport_) {}

    void FormatDocument(ElementDocument *document)
    {
        frames.clear();
        frames.push_back(Frame{document, {}});
        const ComputedValues &cv = document->GetComputedValues();
        float offsets[4] = {0, 0, 0, 0}; /* top, right, bottom, left */
        const bool has_top = ResolveOffset(cv.top, viewport.y, offsets[0]);
        const bool has_right = ResolveOffset(cv.right, viewport.x, offsets[1]);
        const bool has_bottom = ResolveOffset(cv.bottom, viewport.y, offsets[2]);
        const bool has_left = ResolveOffset(cv.left, viewport.x, offsets[3]);
        auto fixed_margin = [&](const LengthPercentageAuto &m) {
            float v = 0.f;
            return ResolveOffset(m, viewport.x, v) ? v : 0.f;
        };
        /* The region the offsets leave of the context. */
        const float region_x0 = has_left ? offsets[3] : 0.f, region_x1 = viewport.x - (has_right ? offsets[1] : 0.f);
        const float region_y0 = has_top ? offsets[0] : 0.f, region_y1 = viewport.y - (has_bottom ? offsets[2] : 0.f);
        /* With no size, a document fills the region (stretching between both offsets of an
         * axis); an absolutely positioned one shrinks to its content unless both offsets
         * of the axis are given. */
        const bool shrink = IsOutOfFlow(cv);
        const float forced_width = cv.width.type == LengthPercentageAuto::Auto && has_left && has_right
                                       ? region_x1 - region_x0 - fixed_margin(cv.margin_left) - fixed_margin(cv.margin_right)
                                       : -1.f;
        const float forced_height = cv.height.type == LengthPercentageAuto::Auto && ((has_top && has_bottom) || !shrink)
                                        ? region_y1 - region_y0 - fixed_margin(cv.margin_top) - fixed_margin(cv.margin_bottom)
                                        : -1.f;
        Box box = FormatBox(document, viewport, region_x1 - region_x0, shrink,
                            forced_width >= 0.f ? forced_width : -1.f, forced_height >= 0.f ? forced_height : -1.f);
        const Vector2f border = box.GetSize(BoxArea::Border);
        /* Auto margins share what the region leaves (centring); a box given only its far
         * offset is placed against that side. */
        auto place = [&](const LengthPercentageAuto &near_m, const LengthPercentageAuto &far_m, BoxEdge near_edge,
                         BoxEdge far_edge, float r0, float r1, bool has_near, bool has_far, float size) {
            const bool near_auto = near_m.type == LengthPercentageAuto::Auto;
            const bool far_auto = far_m.type == LengthPercentageAuto::Auto;
            float near_v = fixed_margin(near_m), far_v = fixed_margin(far_m);
            const float free = r1 - r0 - size - near_v - far_v;
            if (near_auto && far_auto) {
                near_v = far_v = std::max(0.f, free * 0.5f);
            } else if (near_auto) {
                near_v = std::max(0.f, free);
            } else if (far_auto) {
                far_v = std::max(0.f, free);
            }
            box.SetEdge(BoxArea::Margin, near_edge, near_v);
            box.SetEdge(BoxArea::Margin, far_edge, far_v);
            if (!has_near && has_far && !near_auto)
                return r1 - far_v - size;
            return r0 + near_v;
        };
        Vector2f position;
        position.x = place(cv.margin_left, cv.margin_right, BoxEdge::Left, BoxEdge::Right, region_x0, region_x1,
                           has_left, has_right, border.x);
        position.y = place(cv.margin_top, cv.margin_bottom, BoxEdge::Top, BoxEdge::Bottom, region_y0, region_y1,
                           has_top, has_bottom, border.y);
        ElementInternal::SetBox(document, box, position, Vector2f(0, 0));
        /* Boxes met while placing these that found no frame of their own (past the depth
         * limit) join the list: go on until it is empty. */
        for (int round = 0; round < max_layout_depth && !frames.front().pending.empty(); round++) {
            Vector<PendingAbsolute> pending = std::move(frames.front().pending);
            frames.front().pending.clear();
            ResolvePending(document, pending);
        }
        frames.clear();
        ContentReach(document, true, true);
    }

private:
    /* The box of e: edges from its style against the containing block cb, the content
     * width from its style or the available width (shrunk to fit when shrink), its
     * children laid out, and the content height from its style or its content.
     * forced_width / forced_height (>= 0) are border-box sizes given by positioning.
     * baseline (when given) receives the baseline of the last line box in e's flow,
     * measured from the top of its border box, or -1 when it holds no line box. */
    Box FormatBox(Element *e, Vector2f cb, float available, bool shrink, float forced_width = -1.f,
                  float forced_height = -1.f, float *baseline = nullptr)
    {
        const ComputedValues &cv = e->GetComputedValues();
        Box box;
        const float edges[4][3] = {
            {ResolveLP(cv.padding_top, cb.x), cv.border_top_width, 0},
            {ResolveLP(cv.padding_right, cb.x), cv.border_right_width, 0},
            {ResolveLP(cv.padding_bottom, cb.x), cv.border_bottom_width, 0},
            {ResolveLP(cv.padding_left, cb.x), cv.border_left_width, 0},
        };
        const LengthPercentageAuto margins[4] = {cv.margin_top, cv.margin_right, cv.margin_bottom, cv.margin_left};
        for (int i = 0; i < 4; i++) {
            box.SetEdge(BoxArea::Padding, BoxEdge(i), std::max(0.f, edges[i][0]));
            box.SetEdge(BoxArea::Border, BoxEdge(i), std::max(0.f, edges[i][1]));
            const LengthPercentageAuto &m = margins[i];
            box.SetEdge(BoxArea::Margin, BoxEdge(i),
                        m.type == LengthPercentageAuto::Auto         ? 0.f
                        : m.type == LengthPercentageAuto::Percentage ? m.value * cb.x * 0.01f
                                                                     : m.value);
        }
        const float edge_x = box.GetCumulativeEdge(BoxArea::Border, BoxEdge::Left) +
                             box.GetCumulativeEdge(BoxArea::Border, BoxEdge::Right);
        const float edge_y = box.GetCumulativeEdge(BoxArea::Border, BoxEdge::Top) +
                             box.GetCumulativeEdge(BoxArea::Border, BoxEdge::Bottom);
        const float margin_x = box.GetEdge(BoxArea::Margin, BoxEdge::Left) + box.GetEdge(BoxArea::Margin, BoxEdge::Right);
        const bool border_box = cv.box_sizing == Style::BoxSizing::BorderBox;

        /* Intrinsic size of replaced elements. */
        Vector2f intrinsic(-1.f, -1.f);
        float ratio = 0.f;
        const bool replaced = IsReplaced(e) && e->GetIntrinsicDimensions(intrinsic, ratio);

        auto specified = [&](const LengthPercentageAuto &v, float base, float edge) -> float {
            if (v.type == LengthPercentageAuto::Auto || (v.type == LengthPercentageAuto::Percentage && base < 0.f))
                return -1.f;
            float size = v.type == LengthPercentageAuto::Percentage ? v.value * base * 0.01f : v.value;
            if (border_box)
                size -= edge;
            return std::max(0.f, size);
        };
        auto clamp_size = [&](float size, const LengthPercentage &min_v, const LengthPercentage &max_v, float base,
                              float edge) {
            /* A percentage of a size not known yet is no limit. */
            const bool min_known = min_v.type == LengthPercentage::Length || base >= 0.f;
            const bool max_known = max_v.type == LengthPercentage::Length || base >= 0.f;
            float lo = min_known ? ResolveLP(min_v, base) : 0.f;
            if (border_box && min_known)
                lo -= edge;
            if (max_known && !(max_v.type == LengthPercentage::Length && max_v.value < 0.f)) {
                float hi = ResolveLP(max_v, base);
                if (border_box)
                    hi -= edge;
                size = std::min(size, std::max(0.f, hi));
            }
            return std::max(size, std::max(0.f, lo));
        };

        float width = forced_width >= 0.f ? std::max(0.f, forced_width - edge_x) : specified(cv.width, cb.x, edge_x);
        float height = forced_height >= 0.f ? std::max(0.f, forced_height - edge_y) : specified(cv.height, cb.y, edge_y);
        if (replaced) {
            if (width < 0.f && height < 0.f) {
                width = intrinsic.x;
                height = intrinsic.y;
            } else if (width < 0.f) {
                width = ratio > 0.f ? height * ratio : intrinsic.x;
            } else if (height < 0.f) {
                height = ratio > 0.f ? width / ratio : intrinsic.y;
            }
        }
        const bool auto_width = width < 0.f;
        if (auto_width) {
            const float fill = std::max(0.f, available - margin_x - edge_x);
            if (shrink) {
                /* Shrink to fit: the content's unbroken width, at most what is available. */
                auto known = preferred_widths.find(e);
                const float preferred = known != preferred_widths.end()
                                            ? known->second
                                            : (preferred_widths[e] = MeasureContentWidth(e, Vector2f(max_content_width, -1.f)));
                width = std::min(preferred, fill);
            } else {
                width = fill;
            }
        }
        width = clamp_size(width, cv.min_width, cv.max_width, cb.x, edge_x);

        /* Auto margins share what is left in the flow (centring). */
        if (!shrink) {
            const bool left_auto = cv.margin_left.type == LengthPercentageAuto::Auto;
            const bool right_auto = cv.margin_right.type == LengthPercentageAuto::Auto;
            const float left_over = available - width - edge_x - margin_x;
            if (left_auto && right_auto) {
                box.SetEdge(BoxArea::Margin, BoxEdge::Left, left_over * 0.5f);
                box.SetEdge(BoxArea::Margin, BoxEdge::Right, left_over * 0.5f);
            } else if (left_auto) {
                box.SetEdge(BoxArea::Margin, BoxEdge::Left, left_over);
            } else if (right_auto) {
                box.SetEdge(BoxArea::Margin, BoxEdge::Right, left_over);
            }
        }

        const bool establishes = IsPositioned(cv) && frames.size() < size_t(max_layout_depth);
        if (establishes)
            frames.push_back(Frame{e, {}});
        /* A known height is limited before the children see it, so that their percentages
         * resolve against the height the box will have. */
        if (height >= 0.f)
            height = clamp_size(height, cv.min_height, cv.max_height, cb.y, edge_y);
        depth++;
        float content_height = 0.f, content_baseline = -1.f;
        /* Scrollbars take their room from the content box: a vertical one from its width,
         * a horizontal one from its height. Always with overflow: scroll; with auto once the
         * content turns out taller than the box (or its max-height), or wider, when the
         * content is laid out again in what is left, which may call for the other one. */
        float scrollbar = 0.f, scrollbar_height = 0.f;
        const bool lays_out = depth < max_layout_depth && !replaced;
        auto scrolls = [](Style::Overflow o) { return o == Style::Overflow::Scroll || o == Style::Overflow::Auto; };
        const float bar = lays_out && scrolls(cv.overflow_y) ? std::min(ScrollbarRoom(e, cb, true), width) : 0.f;
        const float bar_height = lays_out && scrolls(cv.overflow_x) ? ScrollbarRoom(e, cb, false) : 0.f;
        if (cv.overflow_y == Style::Overflow::Scroll)
            scrollbar = bar;
        if (cv.overflow_x == Style::Overflow::Scroll)
            scrollbar_height = bar_height;
        const size_t pending_mark = frames.back().pending.size();
        auto layout_content = [&]() {
            frames.back().pending.resize(pending_mark);
            content_baseline = -1.f;
            content_height = FormatChildren(e, width - scrollbar,
                                            height >= 0.f ? std::max(0.f, height - scrollbar_height) : -1.f,
                                            &content_baseline);
            if (measuring == 0)
                ElementInternal::SetFlowHeight(e, content_height);
        };
        /* The content height of the box around the content as laid out: of auto height, it
         * holds the content and a horizontal scrollbar below. */
        auto used_height = [&]() {
            return clamp_size(height >= 0.f ? height : content_height + scrollbar_height, cv.min_height, cv.max_height,
                              cb.y, edge_y);
        };
        float limit = height;
        if (limit < 0.f && (cv.max_height.type == LengthPercentage::Length ? cv.max_height.value >= 0.f : cb.y >= 0.f))
            limit = clamp_size(max_content_width, cv.min_height, cv.max_height, cb.y, edge_y);
        /* Only laid-out descendants tell how far the content reaches past the flow: a box
         * that overflows a child of auto height, text a child too short. */
        auto unsure = [&]() {
            return measuring == 0 && ((bar > 0.f && scrollbar == 0.f) || (bar_height > 0.f && scrollbar_height == 0.f));
        };
        /* Whether the content calls for an auto scrollbar not shown yet. It scrolls once
         * its flow, or what overflows past it, reaches past the client box; the end padding
         * follows the flow alone, so what overflows may reach into it first. */
        auto call_for_bars = [&](const Reach &reach) {
            const float client_height = used_height() - scrollbar_height;
            /* The width the content was laid out in: a vertical scrollbar added now
             * narrows the next layout, and the content narrows with it. */
            const float laid_out_width = width - scrollbar;
            bool more = false;
            if (bar > 0.f && scrollbar == 0.f &&
                ((limit >= 0.f && content_height > limit - scrollbar_height + 0.01f) ||
                 reach.flow.y > client_height + 0.01f ||
                 reach.overflow.y > client_height + box.GetEdge(BoxArea::Padding, BoxEdge::Bottom) + 0.01f)) {
                scrollbar = bar;
                more = true;
            }
            if (bar_height > 0.f && scrollbar_height == 0.f && measuring == 0 &&
                (reach.flow.x > laid_out_width + 0.01f ||
                 reach.overflow.x > laid_out_width + box.GetEdge(BoxArea::Padding, BoxEdge::Right) + 0.01f)) {
                scrollbar_height = bar_height;
                more = true;
            }
            return more;
        };
        auto set_scrollbars = [&]() {
            if (measuring == 0) {
                ElementInternal::SetScrollbarWidth(e, scrollbar);
                ElementInternal::SetScrollbarHeight(e, scrollbar_height);
            }
        };
        if (measuring == 0)
            ElementInternal::SetFlowHeight(e, 0.f);
        if (lays_out) {
            layout_content();
            /* The boxes placed against e itself are not placed yet: they are weighed below. */
            for (int pass = 0; pass < 2 && call_for_bars(unsure() ? ContentReach(e, false, false) : Reach()); pass++)
                layout_content();
        }
        set_scrollbars();
        depth--;
        box.SetContent(Vector2f(width, used_height()));
        if (establishes) {
            /* The box is sized: absolutely positioned descendants can be placed now. */
            ElementInternal::SetBox(e, box, ElementInternal::GetRelativeOffset(e), Vector2f(0, 0));
            Frame frame = std::move(frames.back());
            frames.pop_back();
            ResolvePending(frame.block, frame.pending);
            /* Those count toward an auto scrollbar as the flow does: one that calls for it
             * has the content laid out again beside it, and is placed again in what it
             * leaves. */
            for (int pass = 0; pass < 2 && lays_out && unsure() && call_for_bars(ContentReach(e, true, false)); pass++) {
                frames.push_back(Frame{e, {}});
                depth++;
                layout_content();
                set_scrollbars();
                depth--;
                frame = std::move(frames.back());
                frames.pop_back();
                box.SetContent(Vector2f(width, used_height()));
                ElementInternal::SetBox(e, box, ElementInternal::GetRelativeOffset(e), Vector2f(0, 0));
                ResolvePending(frame.block, frame.pending);
            }
        }
        if (baseline)
            *baseline = content_baseline < 0.f ? -1.f
                                               : content_baseline + box.GetEdge(BoxArea::Border, BoxEdge::Top) +
                                                     box.GetEdge(BoxArea::Padding, BoxEdge::Top);
        return box;
    }

    /* The room a document gives a scrollbar of e, "scrollbarvertical" across or
     * "scrollbarhorizontal" down: its margin box, each property from the last, most
     * specific rule that sets it for that part of e; 0 without a size (no scrollbar is
     * drawn, so none takes room unless a document asks for it). Percentages are of e's
     * containing block, as e's own are. */
    float ScrollbarRoom(Element *e, Vector2f cb, bool vertical)
    {
        ElementDocument *document = e->GetOwnerDocument();
        const DocumentHeader *header = document ? DocumentBuilder::GetHeader(document) : nullptr;
        const StyleSheet *sheet = header ? header->style_sheet.get() : nullptr;
        if (!sheet)
            return 0.f;
        const String tag = vertical ? "scrollbarvertical" : "scrollbarhorizontal";
        enum { Size, MarginNear, MarginFar, PaddingNear, PaddingFar, BorderNear, BorderFar, Sizing, Count };
        const PropertyId ids[Count] = {
            vertical ? PropertyId::Width : PropertyId::Height,
            vertical ? PropertyId::MarginLeft : PropertyId::MarginTop,
            vertical ? PropertyId::MarginRight : PropertyId::MarginBottom,
            vertical ? PropertyId::PaddingLeft : PropertyId::PaddingTop,
            vertical ? PropertyId::PaddingRight : PropertyId::PaddingBottom,
            vertical ? PropertyId::BorderLeftWidth : PropertyId::BorderTopWidth,
            vertical ? PropertyId::BorderRightWidth : PropertyId::BorderBottomWidth,
            PropertyId::BoxSizing,
        };
        const Property *found[Count] = {};
        int specificity[Count], order[Count];
        std::fill(std::begin(specificity), std::end(specificity), -1);
        std::fill(std::begin(order), std::end(order), -1);
        for (const StyleRule &rule : sheet->GetRules()) {
            if (rule.compounds.empty() || rule.compounds.back().tag != tag)
                continue;
            bool matched = false, tried = false;
            for (int k = 0; k < Count; k++) {
                const Property *p = rule.properties.GetProperty(ids[k]);
                if (!p || rule.specificity < specificity[k] ||
                    (rule.specificity == specificity[k] && rule.order < order[k]))
                    continue;
                if (!tried) {
                    tried = true;
                    matched = StyleSheet::MatchesPartOf(rule, e, tag);
                }
                if (!matched)
                    break;
                found[k] = p;
                specificity[k] = rule.specificity;
                order[k] = rule.order;
            }
        }
        if (!found[Size] || found[Size]->unit == Unit::KEYWORD)
            return 0.f;
        const ComputedValues &cv = e->GetComputedValues();
        Context *context = e->GetContext();
        const float dp_ratio = context ? context->GetDensityIndependentPixelRatio() : 1.f;
        auto px = [&](int k, float base) {
            if (!found[k] || found[k]->unit == Unit::KEYWORD || (found[k]->unit == Unit::PERCENT && base < 0.f))
                return 0.f;
            const float v = ResolveLengthPx(*found[k], base, cv.font_size, document->GetComputedValues().font_size,
                                            dp_ratio, viewport);
            return std::isfinite(v) ? v : 0.f;
        };
        const float edges = std::max(0.f, px(PaddingNear, cb.x)) + std::max(0.f, px(PaddingFar, cb.x)) +
                            std::max(0.f, px(BorderNear, cb.x)) + std::max(0.f, px(BorderFar, cb.x));
        float size = std::max(0.f, px(Size, vertical ? cb.x : cb.y));
        const bool border_box = found[Sizing] && found[Sizing]->unit == Unit::KEYWORD &&
                                found[Sizing]->value.Get<int>() == int(Style::BoxSizing::BorderBox);
        size = border_box ? std::max(size, edges) : size + edges;
        return std::max(0.f, size + px(MarginNear, cb.x) + px(MarginFar, cb.x));
    }

    /* How far what a box holds reaches right and down, in its content box. */
    struct Reach {
        /* Its flow: the margin boxes of its in-flow children where the flow put them
         * (before a relative shift) and its line boxes, with what is on its lines. Its
         * end padding follows these. */
        Vector2f flow{0, 0};
        /* The border boxes of its descendants, as far as they reach past that, with
         * nothing after them. */
        Vector2f overflow{0, 0};
        /* Out-of-flow descendants placed against a box above it, with what they hold:
         * they scroll with that box, not with this one. */
        Vector2f escaping{0, 0};
    };

    /* What e holds reaches: its flow and, through every box that lets its overflow show,
     * its descendants. An absolutely positioned box counts, by its border box, for the
     * box it is placed against (the nearest positioned ancestor, the document without
     * one) and for the boxes that one shows its overflow in; a fixed box, placed against
     * the window, counts for none. A box that clips holds what overflows it but not the
     * out-of-flow boxes placed against a box above it. An inline element's content area
     * reaches above and below its line, whose height holds it, and so counts across only.
     * holds_out_of_flow says whether e is the box its out-of-flow descendants go by:
     * while it is laid out, those are not placed yet. Sets each element's scrollable
     * content size on the way when asked to. */
    static Reach ContentReach(Element *e, bool holds_out_of_flow, bool set_sizes)
    {
        Reach reach;
        auto extend = [](Vector2f &r, Vector2f far) { r = Vector2f(std::max(r.x, far.x), std::max(r.y, far.y)); };
        /* What a child's box holds, moved into e's content box (nothing held, nothing moved). */
        auto moved = [](Vector2f origin, Vector2f inner) { return inner.x > 0.f || inner.y > 0.f ? origin + inner : inner; };
        /* Line boxes reach below what is on them: the strut's descent under an inline-block.
         * (Text and in-flow inline elements lay out no flow of their own: theirs is 0.) */
        reach.flow.y = ElementInternal::GetFlowHeight(e);
        for (int i = 0, n = e->GetNumChildren(true); i < n; i++) {
            Element *child = e->GetChild(i);
            const ComputedValues &cv = child->GetComputedValues();
            if (cv.display == Style::Display::None)
                continue;
            Reach inner;
            if (set_sizes || child->GetNumChildren(true) > 0)
                inner = ContentReach(child, IsPositioned(cv), set_sizes);
            if (cv.position == Style::Position::Fixed)
                continue;
            const Box &b = child->GetBox();
            const Vector2f offset = ElementInternal::GetRelativeOffset(child);
            const bool clips = cv.overflow_x != Style::Overflow::Visible || cv.overflow_y != Style::Overflow::Visible;
            const bool inline_element = cv.display == Style::Display::Inline && !IsText(child) && !IsReplaced(child);
            Vector2f border_far = offset + b.GetSize(BoxArea::Border);
            const Vector2f origin = offset + b.GetPosition(BoxArea::Content);
            Vector2f &placed_against_e = holds_out_of_flow ? reach.overflow : reach.escaping;
            if (IsOutOfFlow(cv)) {
                extend(placed_against_e, border_far);
                if (!clips) {
                    extend(placed_against_e, moved(origin, inner.flow));
                    extend(placed_against_e, moved(origin, inner.overflow));
                }
            } else {
                /* The flow holds the child where it put it; a relative shift moves its box
                 * and what it holds, not the flow. */
                const Vector2f shift = ElementInternal::GetRelativeShift(child);
                Vector2f margin_far = border_far - shift + Vector2f(b.GetEdge(BoxArea::Margin, BoxEdge::Right),
                                                                    b.GetEdge(BoxArea::Margin, BoxEdge::Bottom));
                if (inline_element)
                    margin_far.y = border_far.y = 0.f;
                extend(reach.flow, margin_far);
                extend(reach.overflow, border_far);
                if (!clips) {
                    /* What is on an inline element's lines is on e's. */
                    if (inline_element)
                        extend(reach.flow, moved(origin - shift, inner.flow));
                    extend(reach.overflow, moved(origin, inner.flow));
                    extend(reach.overflow, moved(origin, inner.overflow));
                }
            }
            extend(placed_against_e, moved(origin, inner.escaping));
        }
        if (set_sizes) {
            const Box &box = e->GetBox();
            const Vector2f start(box.GetEdge(BoxArea::Padding, BoxEdge::Left), box.GetEdge(BoxArea::Padding, BoxEdge::Top));
            const Vector2f end(box.GetEdge(BoxArea::Padding, BoxEdge::Right),
                               box.GetEdge(BoxArea::Padding, BoxEdge::Bottom));
            ElementInternal::SetContentSize(e, start + Vector2f(std::max(reach.flow.x + end.x, reach.overflow.x),
                                                                std::max(reach.flow.y + end.y, reach.overflow.y)));
        }
        return reach;
    }

    /* The unbroken width of e's content (for shrink-to-fit). */
    float MeasureContentWidth(Element *e, Vector2f cb)
    {
        measuring++;
        float widest = 0.f;
        const int n = e->GetNumChildren(true);
        Vector<Element *> inline_run;
        auto flush = [&]() {
            if (!inline_run.empty())
                widest = std::max(widest, MeasureInlineRun(inline_run));
            inline_run.clear();
        };
        for (int i = 0; i < n; i++) {
            Element *child = e->GetChild(i);
            const ComputedValues &cv = child->GetComputedValues();
            if (cv.display == Style::Display::None || IsOutOfFlow(cv))
                continue;
            if (cv.display == Style::Display::Block && !IsText(child)) {
                flush();
                Box b = FormatBox(child, cb, max_content_width, true);
                widest = std::max(widest, b.GetSize(BoxArea::Margin).x);
            } else {
                inline_run.push_back(child);
            }
        }
        flush();
        measuring--;
        return widest;
    }

    /* ---- Inline formatting ---- */

    struct Item {
        Element *element = nullptr; /* text element or atomic box */
        bool atomic = false;
        bool block = false; /* a block met inside an inline element: a line of its own */
        String text;
        float x = 0.f, width = 0.f;
        float above = 0.f, below = 0.f; /* extent above and below the baseline */
        float ascent = 0.f;
        Box box; /* atomic */
        int line = 0;
        /* Atomic boxes: top and bottom ones hang from the line box's edges and take no
         * part in where its baseline goes. */
        Style::VerticalAlign align = Style::VerticalAlign::Baseline;
        bool Hangs() const
        {
            return align == Style::VerticalAlign::Top || align == Style::VerticalAlign::Bottom;
        }
    };
    struct Line {
        float y = 0.f, height = 0.f, baseline = 0.f, width = 0.f;
        /* Holding a block: no strut, and the block's own last baseline (from the line's
         * top; -1 without one) instead of the line's. */
        bool block = false;
        float block_baseline = -1.f;
    };
    struct InlineState {
        float available = 0.f;
        Vector2f cb{-1.f, -1.f}; /* the containing block of what the run places */
        Vector<Item> items;
        Vector<Line> lines;
        float x = 0.f;
        bool line_has_content = false;
        /* A collapsed space waiting for what follows it: laid out before that on the
         * same line, dropped at the line's end. It belongs to the text it came from and
         * so to the inline elements open then: how many spans there were when it came,
         * and the spans that closed after it, which end with it once it is laid out. */
        float pending_space = 0.f;
        ElementText *space_owner = nullptr;
        size_t space_spans = 0;
        Vector<size_t> spans_ending_in_space;
        bool after_space = false; /* a collapsible space was the last thing placed */
        /* Inline (non-atomic) elements: the items they hold and where their margin
         * edges open and close, with the widths of the edges (margin, border, padding). */
        struct Span {
            Element *element = nullptr;
            size_t first = 0, last = 0;
            int start_line = 0, end_line = 0;
            float start_x = 0.f, end_x = 0.f;
            float open = 0.f, close = 0.f;
            /* Positioned: the absolutely positioned boxes placed against it. */
            bool holds_absolutes = false;
            Vector<PendingAbsolute> absolutes;
        };
        Vector<Span> spans;
        /* Spans opened with nothing placed in them yet (indices into spans, outermost
         * first): their opening edges wait for what they hold first, so that a line
         * that breaks before it carries them along to the next line. */
        Vector<size_t> opening;
        float pending_open = 0.f;
        /* Out-of-flow boxes met in the run, with their static x on their line and the
         * innermost positioned span around them (-1: none). */
        struct Absolute {
            Element *element;
            float x;
            int line;
            int span;
        };
        Vector<Absolute> absolutes;
        Vector<size_t> positioned_spans; /* open ones, innermost last */
        float last_baseline = -1.f; /* of the last line that holds anything, once finished */
    };

    void NewLine(InlineState &s)
    {
        s.lines.push_back(Line());
        s.x = 0.f;
        s.line_has_content = false;
        DropPendingSpace(s);
        s.after_space = false;
    }

    static void DropPendingSpace(InlineState &s)
    {
        s.pending_space = 0.f;
        s.space_owner = nullptr;
        s.spans_ending_in_space.clear();
    }

    /* A collapsed space waiting before what comes next is laid out now, at the end of
     * the text it came from, and the inline elements that closed after it end after it. */
    static void PlacePendingSpace(InlineState &s)
    {
        if (s.pending_space > 0.f && s.line_has_content) {
            Item *last = s.items.empty() ? nullptr : &s.items.back();
            if (last && !last->atomic && last->element == s.space_owner && last->line == int(s.lines.size()) - 1 &&
                std::abs(last->x + last->width - s.x) < 0.01f) {
                last->text += " ";
                last->width += s.pending_space;
            }
            s.x += s.pending_space;
            for (size_t index : s.spans_ending_in_space)
                s.spans[index].end_x = s.x;
            s.after_space = true;
        }
        DropPendingSpace(s);
    }

    /* The spans waiting to open start where the line stands now: after a collapsed space
     * that came before them (it is the text's before them), before one that came inside
     * them (it is theirs, and goes with what they hold first). */
    static void StartSpans(InlineState &s)
    {
        if (s.opening.empty())
            return;
        for (size_t index : s.opening) {
            if (index >= s.space_spans)
                PlacePendingSpace(s);
            InlineState::Span &span = s.spans[index];
            span.start_line = int(s.lines.size()) - 1;
            span.start_x = s.x;
            s.x += span.open;
            if (span.open != 0.f) {
                s.line_has_content = true;
                s.after_space = false;
            }
        }
        s.opening.clear();
        s.pending_open = 0.f;
    }

    /* Whether a piece of width w, with the space and the opening edges before it, leaves
     * the line: only where the line may wrap and already holds something. */
    static bool Overflows(const InlineState &s, float w)
    {
        return s.line_has_content && s.x + s.pending_space + s.pending_open + w > s.available;
    }

    float MeasureInlineRun(const Vector<Element *> &run)
    {
        InlineState s;
        s.available = max_content_width;
        NewLine(s);
        for (Element *child : run)
            PlaceInline(s, child, Vector2f(max_content_width, -1.f));
        float widest = 0.f;
        for (const Item &item : s.items)
            widest = std::max(widest, item.x + item.width);
        for (const auto &span : s.spans)
            widest = std::max(widest, span.end_x);
        return std::ceil(widest);
    }

    void PlaceInline(InlineState &s, Element *e, Vector2f cb)
    {
        const ComputedValues &cv = e->GetComputedValues();
        if (cv.display == Style::Display::None) {
            Hide(e);
            return;
        }
        if (IsOutOfFlow(cv)) {
            s.absolutes.push_back(InlineState::Absolute{e, s.x, int(s.lines.size()) - 1,
                                                        s.positioned_spans.empty() ? -1 : int(s.positioned_spans.back())});
            return;
        }
        if (auto *text = dynamic_cast<ElementText *>(e)) {
            PlaceText(s, text);
            return;
        }
        if (e->GetTagName() == "br") {
            ForceBreak(s, e);
            return;
        }
        if (cv.display == Style::Display::Block) {
            PlaceBlock(s, e, cb);
            return;
        }
        if (cv.display == Style::Display::Inline && !IsReplaced(e)) {
            auto margin = [&](const LengthPercentageAuto &m) {
                float v = 0.f;
                return ResolveOffset(m, cb.x, v) ? v : 0.f;
            };
            InlineState::Span span;
            span.element = e;
            span.open = margin(cv.margin_left) + cv.border_left_width + std::max(0.f, ResolveLP(cv.padding_left, cb.x));
            span.close =
                margin(cv.margin_right) + cv.border_right_width + std::max(0.f, ResolveLP(cv.padding_right, cb.x));
            span.first = s.items.size();
            /* The span starts with the first thing it holds, on whichever line that goes. */
            const size_t index = s.spans.size();
            s.spans.push_back(span);
            s.opening.push_back(index);
            s.pending_open += span.open;
            /* Positioned, it is what the absolutely positioned boxes inside it are placed
             * against: those met in its boxes wait in a frame of its own. */
            const bool holds_absolutes = measuring == 0 && IsPositioned(cv) && frames.size() < size_t(max_layout_depth);
            if (holds_absolutes) {
                s.spans[index].holds_absolutes = true;
                s.positioned_spans.push_back(index);
                frames.push_back(Frame{e, {}});
            }
            for (int i = 0, n = e->GetNumChildren(true); i < n; i++)
                PlaceInline(s, e->GetChild(i), cb);
            if (holds_absolutes) {
                s.spans[index].absolutes = std::move(frames.back().pending);
                frames.pop_back();
                s.positioned_spans.pop_back();
            }
            /* Holding nothing, it starts where it stands. */
            if (!s.opening.empty() && s.opening.back() == index)
                StartSpans(s);
            InlineState::Span &closed = s.spans[index];
            if (closed.close != 0.f) {
                PlacePendingSpace(s);
                s.x += closed.close;
                s.line_has_content = true;
                s.after_space = false;
            } else if (s.pending_space > 0.f && index < s.space_spans) {
                /* It ends with its own trailing space, if that space is laid out. */
                s.spans_ending_in_space.push_back(index);
            }
            closed.last = s.items.size();
            closed.end_line = int(s.lines.size()) - 1;
            closed.end_x = s.x;
            return;
        }
        /* An atomic box: inline-block, an image, or a block met inside inline content. It
         * sits on the baseline by the baseline of its last line box; one with no line box,
         * or that clips its overflow, by its bottom margin edge. */
        Item item;
        item.element = e;
        item.atomic = true;
        float baseline = -1.f;
        item.box = FormatBox(e, cb, s.available, true, -1.f, -1.f, &baseline);
        item.align = cv.vertical_align;
        item.width = item.box.GetSize(BoxArea::Margin).x;
        item.above = item.box.GetSize(BoxArea::Margin).y;
        if (baseline >= 0.f && cv.overflow_x == Style::Overflow::Visible && cv.overflow_y == Style::Overflow::Visible) {
            item.above = item.box.GetEdge(BoxArea::Margin, BoxEdge::Top) + baseline;
            item.below = item.box.GetSize(BoxArea::Margin).y - item.above;
        }
        const bool wrap = e->GetParentNode() ? CanWrap(e->GetParentNode()->GetComputedValues()) : true;
        if (wrap && Overflows(s, item.width))
            NewLine(s);
        StartSpans(s);
        PlacePendingSpace(s);
        s.after_space = false;
        item.x = s.x;
        item.line = int(s.lines.size()) - 1;
        s.x += item.width;
        s.line_has_content = true;
        s.items.push_back(item);
    }

    /* A block inside an inline element breaks the line: it takes a line of its own, as
     * wide as the container (shrunk to fit while measuring), and what follows it starts a
     * new line. The inline element goes on around it. */
    void PlaceBlock(InlineState &s, Element *e, Vector2f cb)
    {
        DropPendingSpace(s);
        StartSpans(s);
        if (s.line_has_content)
            NewLine(s);
        Item item;
        item.element = e;
        item.atomic = true;
        item.block = true;
        float baseline = -1.f;
        item.box = FormatBox(e, cb, s.available, measuring > 0, -1.f, -1.f, &baseline);
        CentreVertically(e, item.box, -1.f);
        item.width = item.box.GetSize(BoxArea::Margin).x;
        item.below = item.box.GetSize(BoxArea::Margin).y;
        item.line = int(s.lines.size()) - 1;
        Line &line = s.lines.back();
        line.block = true;
        if (baseline >= 0.f)
            line.block_baseline = item.box.GetEdge(BoxArea::Margin, BoxEdge::Top) + baseline;
        s.items.push_back(item);
        s.line_has_content = true;
        NewLine(s);
    }

    static bool CanWrap(const ComputedValues &cv)
    {
        return cv.white_space == Style::WhiteSpace::Normal || cv.white_space == Style::WhiteSpace::Prewrap ||
               cv.white_space == Style::WhiteSpace::Preline;
    }

    void ForceBreak(InlineState &s, Element *for_height)
    {
        StartSpans(s);
        /* An empty fragment keeps the broken line's height. */
        if (!s.line_has_content) {
            Item strut;
            strut.element = for_height;
            strut.line = int(s.lines.size()) - 1;
            const ComputedValues &cv = for_height->GetComputedValues();
            strut.above = cv.line_height * 0.5f + cv.font_size * 0.5f;
            strut.below = cv.line_height - strut.above;
            if (IsText(for_height))
                s.items.push_back(strut);
            else
                s.lines.back().height = std::max(s.lines.back().height, cv.line_height);
        }
        NewLine(s);
    }

    static String Transform(const String &word, Style::TextTransform transform)
    {
        if (transform == Style::TextTransform::Uppercase)
            return StringUtilities::ToUpper(word);
        if (transform == Style::TextTransform::Lowercase)
            return StringUtilities::ToLower(word);
        return word;
    }

    void PlaceText(InlineState &s, ElementText *text)
    {
        const ComputedValues &cv = text->GetComputedValues();
        FontEngineInterface *engine = GetFontEngineInterface();
        const FontFaceHandle face = ElementInternal::GetStyleFontFace(text);
        if (cv.font_family.empty())
            ReportMissingFontFamily(text);
        float ascent, descent;
        FontExtent(text, face, ascent, descent);
        const float half_leading = (cv.line_height - (ascent + descent)) * 0.5f;
        const float above = half_leading + ascent, below = half_leading + descent;
        const bool collapse = cv.white_space == Style::WhiteSpace::Normal ||
                              cv.white_space == Style::WhiteSpace::Nowrap ||
                              cv.white_space == Style::WhiteSpace::Preline;
        const bool keep_newlines = cv.white_space == Style::WhiteSpace::Pre ||
                                   cv.white_space == Style::WhiteSpace::Prewrap ||
                                   cv.white_space == Style::WhiteSpace::Preline;
        const bool wrap = CanWrap(cv);
        auto width_of = [&](const String &t) {
            return face ? float(engine->GetStringWidth(face, t, cv.letter_spacing, Character::Null)) : 0.f;
        };
        const float space_width = width_of(" ");

        auto append = [&](const String &piece, float piece_width, bool breakable) {
            if (wrap && breakable && Overflows(s, piece_width))
                NewLine(s);
            StartSpans(s);
            /* A space of this text leads the piece; one of the text before ends that. */
            if (s.space_owner != text)
                PlacePendingSpace(s);
            const int line = int(s.lines.size()) - 1;
            String leading;
            if (s.pending_space > 0.f && s.line_has_content) {
                leading = " ";
                piece_width += s.pending_space;
            }
            DropPendingSpace(s);
            if (!s.items.empty() && s.items.back().element == text && !s.items.back().atomic &&
                s.items.back().line == line) {
                s.items.back().text += leading + piece;
                s.items.back().width += piece_width;
            } else {
                Item item;
                item.element = text;
                item.text = leading + piece;
                item.x = s.x;
                item.width = piece_width;
                item.above = above;
                item.below = below;
                item.ascent = ascent;
                item.line = line;
                s.items.push_back(item);
            }
            s.x += piece_width;
            s.line_has_content = true;
            s.after_space = false;
        };

        const String &source = text->GetText();
        size_t pos = 0;
        bool placed_any = false;
        while (pos < source.size()) {
            const char c = source[pos];
            if (c == '\n' && keep_newlines) {
                StartSpans(s);
                if (!s.line_has_content) {
                    /* An empty line still has the text's height. */
                    Item strut;
                    strut.element = text;
                    strut.above = above;
                    strut.below = below;
                    strut.ascent = ascent;
                    strut.line = int(s.lines.size()) - 1;
                    strut.x = s.x;
                    s.items.push_back(strut);
                }
                NewLine(s);
                pos++;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') {
                size_t end = pos;
                while (end < source.size() && (source[end] == ' ' || source[end] == '\t' || source[end] == '\r' ||
                                               source[end] == '\f' || (source[end] == '\n' && !keep_newlines)))
                    end++;
                if (collapse) {
                    /* The first space of a run of them across elements is the one kept. */
                    if (s.line_has_content && !s.after_space && s.pending_space <= 0.f) {
                        s.pending_space = space_width;
                        s.space_owner = text;
                        s.space_spans = s.spans.size();
                    }
                } else {
                    String spaces = source.substr(pos, end - pos);
                    std::replace(spaces.begin(), spaces.end(), '\t', ' ');
                    append(spaces, width_of(spaces), true);
                }
                pos = end;
                continue;
            }
            size_t end = pos;
            while (end < source.size() && !(source[end] == ' ' || source[end] == '\t' || source[end] == '\r' ||
                                            source[end] == '\n' || source[end] == '\f'))
                end++;
            const String word = Transform(source.substr(pos, end - pos), cv.text_transform);
            append(word, width_of(word), true);
            placed_any = true;
            pos = end;
        }
        (void)placed_any;
    }

    /* Text with no font-family is laid out but cannot be drawn: the document says so once. */
    static void ReportMissingFontFamily(ElementText *text)
    {
        const String &source = text->GetText();
        if (source.find_first_not_of(" \t\r\n\f") == String::npos)
            return;
        ElementDocument *document = text->GetOwnerDocument();
        if (!document)
            return;
        DocumentHeader &header = DocumentBuilder::EnsureHeader(document);
        if (header.reported_missing_font_family)
            return;
        header.reported_missing_font_family = true;
        Log::Message(Log::LT_WARNING, "%s: No font-family applies to text in %s; the text is not drawn.",
                     document->GetSourceURL().c_str(), text->GetParentNode() ? text->GetParentNode()->GetAddress().c_str() : "");
    }

    /* The lines an inline element is open on, and how far its own font and line height
     * reach above and below its baseline. */
    struct Extent {
        int first_line, last_line;
        float above, below;
    };
    /* How an inline element, or a box or text in one, is aligned: in the group of the
     * inline element root (an index into the run's spans) aligned to the line's top or
     * bottom, -1 for the line's baseline; its baseline shift below that group's or the
     * line's baseline; for a root, the edge it is aligned to. */
    struct Aligned {
        int root = -1;
        float shift = 0.f;
        Style::VerticalAlign hang = Style::VerticalAlign::Baseline;
    };
    struct InlineAlignment {
        Vector<Aligned> spans, items; /* both empty when every inline element sits on the baseline */
    };

    /* vertical-align of inline elements, as CSS has it for inline boxes, aligned by the
     * box as tall as their line height: middle puts its middle half the parent's
     * x-height above the parent's baseline, text-top its top on the top of the parent's
     * font and text-bottom its bottom on the font's bottom (each moving what it holds
     * with it); top and bottom take it, with all it holds, out of the line's baseline and
     * hang it from the line's top or bottom. */
    static InlineAlignment AlignInlineElements(const InlineState &s, Element *container, const Vector<Extent> &extents)
    {
        InlineAlignment result;
        auto aligned = [](Style::VerticalAlign a) { return a != Style::VerticalAlign::Baseline; };
        if (std::none_of(s.spans.begin(), s.spans.end(),
                         [&](const InlineState::Span &span) { return aligned(span.element->GetComputedValues().vertical_align); }))
            return result;
        UnorderedMap<Element *, int> index_of;
        for (size_t k = 0; k < s.spans.size(); k++)
            index_of[s.spans[k].element] = int(k);
        /* The innermost inline element of the run around e. */
        auto enclosing = [&](Element *e) {
            for (Element *p = e->GetParentNode(); p && p != container; p = p->GetParentNode()) {
                auto it = index_of.find(p);
                if (it != index_of.end())
                    return it->second;
            }
            return -1;
        };
        /* Spans open in document order: a span's parent comes before it. */
        result.spans.resize(s.spans.size());
        for (size_t k = 0; k < s.spans.size(); k++) {
            Element *e = s.spans[k].element;
            const int parent = enclosing(e);
            Aligned a = parent >= 0 ? result.spans[size_t(parent)] : Aligned();
            a.hang = Style::VerticalAlign::Baseline;
            const Style::VerticalAlign align = e->GetComputedValues().vertical_align;
            if (align == Style::VerticalAlign::Top || align == Style::VerticalAlign::Bottom) {
                a.root = int(k);
                a.shift = 0.f;
                a.hang = align;
            } else if (align != Style::VerticalAlign::Baseline) {
                Element *parent_element = e->GetParentNode() ? e->GetParentNode() : container;
                if (align == Style::VerticalAlign::Middle) {
                    a.shift += (extents[k].above - extents[k].below) * 0.5f - StrutXHeight(parent_element) * 0.5f;
                } else {
                    float ascent, descent;
                    FontExtent(parent_element, parent_element->GetFontFaceHandle(), ascent, descent);
                    a.shift += align == Style::VerticalAlign::TextTop ? extents[k].above - ascent
                                                                      : descent - extents[k].below;
                }
            }
            result.spans[k] = a;
        }
        result.items.resize(s.items.size());
        for (size_t i = 0; i < s.items.size(); i++) {
            const Item &item = s.items[i];
            const int span = item.block || item.Hangs() ? -1 : enclosing(item.element);
            if (span >= 0) {
                result.items[i] = result.spans[size_t(span)];
                result.items[i].hang = Style::VerticalAlign::Baseline;
            }
        }
        return result;
    }

    /* Lays out the inline run, then places its items; returns its height. */
    float FinishInline(InlineState &s, Element *container, float y0)
    {
        /* Every line that holds anything starts with a strut of the container's font and
         * line height, so that boxes on the baseline leave room for the descent below.
         * A line that holds a block is no line box: it is as tall as the block. */
        Vector<char> used(s.lines.size(), 0);
        for (const Item &item : s.items)
            used[size_t(item.line)] = 1;
        for (const auto &span : s.spans) {
            if (span.open != 0.f)
                used[size_t(span.start_line)] = 1;
            if (span.close != 0.f)
                used[size_t(span.end_line)] = 1;
            s.lines[size_t(span.end_line)].width = std::max(s.lines[size_t(span.end_line)].width, span.end_x);
        }
        for (size_t i = 0; i < s.lines.size(); i++)
            if (s.lines[i].block)
                used[i] = 0;
        const ComputedValues &ccv = container->GetComputedValues();
        float strut_ascent, strut_descent;
        FontExtent(container, container->GetFontFaceHandle(), strut_ascent, strut_descent);
        const float strut_leading = (ccv.line_height - (strut_ascent + strut_descent)) * 0.5f;
        /* Boxes aligned against the container's font instead of their own baseline: the
         * middle on the baseline raised by half an x-height, the top on the top of the
         * font, the bottom on its bottom. */
        const float x_height = StrutXHeight(container);
        for (Item &item : s.items) {
            if (!item.atomic || item.block)
                continue;
            const float h = item.box.GetSize(BoxArea::Margin).y;
            switch (item.align) {
            case Style::VerticalAlign::Middle: item.above = (h + x_height) * 0.5f; break;
            case Style::VerticalAlign::TextTop: item.above = strut_ascent; break;
            case Style::VerticalAlign::TextBottom: item.above = h - strut_descent; break;
            default: continue;
            }
            item.below = h - item.above;
        }
        for (size_t i = 0; i < s.lines.size(); i++)
            if (used[i]) {
                s.lines[i].baseline = strut_leading + strut_ascent;
                s.lines[i].height = std::max(s.lines[i].height, ccv.line_height);
            }
        /* Line heights and baselines. An inline element counts with its own font and line
         * height on every line it is open on, the one it opened on included. */
        Vector<Extent> span_extents;
        for (const auto &span : s.spans) {
            float ascent, descent;
            FontExtent(span.element, span.element->GetFontFaceHandle(), ascent, descent);
            const float leading = (span.element->GetComputedValues().line_height - (ascent + descent)) * 0.5f;
            span_extents.push_back(Extent{span.start_line, span.end_line, leading + ascent, leading + descent});
        }
        const InlineAlignment alignment = AlignInlineElements(s, container, span_extents);
        auto item_place = [&](size_t i) { return alignment.items.empty() ? Aligned() : alignment.items[i]; };
        auto span_place = [&](size_t i) { return alignment.spans.empty() ? Aligned() : alignment.spans[i]; };
        /* What sits on the line's baseline sets where the baseline goes and how tall the
         * line is; what an inline element aligned to the line's top or bottom holds stands
         * apart, in a group of its own on each line. */
        struct Group {
            int root, line;
            float above, below, baseline;
        };
        Vector<Group> groups;
        auto extend = [&](int root, int line_index, float above, float below) {
            Line &line = s.lines[size_t(line_index)];
            if (root < 0) {
                line.baseline = std::max(line.baseline, above);
                return;
            }
            for (Group &g : groups)
                if (g.root == root && g.line == line_index) {
                    g.above = std::max(g.above, above);
                    g.below = std::max(g.below, below);
                    return;
                }
            groups.push_back(Group{root, line_index, above, below, 0.f});
        };
        for (size_t i = 0; i < s.items.size(); i++) {
            const Item &item = s.items[i];
            if (item.Hangs())
                continue;
            const Aligned a = item_place(i);
            extend(a.root, item.line, item.above - a.shift, item.below + a.shift);
        }
        for (size_t k = 0; k < span_extents.size(); k++) {
            const Extent &extent = span_extents[k];
            const Aligned a = span_place(k);
            for (int i = extent.first_line; i <= extent.last_line; i++)
                if (used[size_t(i)])
                    extend(a.root, i, extent.above - a.shift, extent.below + a.shift);
        }
        for (size_t i = 0; i < s.items.size(); i++) {
            const Item &item = s.items[i];
            Line &line = s.lines[size_t(item.line)];
            line.width = std::max(line.width, item.x + item.width);
            const Aligned a = item_place(i);
            if (!item.Hangs() && a.root < 0)
                line.height = std::max(line.height, line.baseline + item.below + a.shift);
        }
        for (size_t k = 0; k < span_extents.size(); k++) {
            const Extent &extent = span_extents[k];
            const Aligned a = span_place(k);
            if (a.root >= 0)
                continue;
            for (int i = extent.first_line; i <= extent.last_line; i++)
                if (used[size_t(i)])
                    s.lines[size_t(i)].height =
                        std::max(s.lines[size_t(i)].height, s.lines[size_t(i)].baseline + extent.below + a.shift);
        }
        for (size_t i = 0; i < s.lines.size(); i++)
            if (used[i])
                s.lines[i].height = std::max(s.lines[i].height, s.lines[i].baseline + strut_leading + strut_descent);
        /* A hanging box or group taller than the rest makes the line taller, in document
         * order: one hung from the top below the baseline, one hung from the bottom above
         * it, so that the rest of the line sits against the edge opposite the box. */
        struct Hanger {
            size_t order;
            bool item; /* at the same place a group opens before a box */
            int line;
            float height;
            bool bottom;
        };
        Vector<Hanger> hangers;
        for (size_t i = 0; i < s.items.size(); i++)
            if (s.items[i].Hangs())
                hangers.push_back(Hanger{i, true, s.items[i].line, s.items[i].box.GetSize(BoxArea::Margin).y,
                                         s.items[i].align == Style::VerticalAlign::Bottom});
        for (const Group &g : groups)
            hangers.push_back(Hanger{s.spans[size_t(g.root)].first, false, g.line, g.above + g.below,
                                     span_place(size_t(g.root)).hang == Style::VerticalAlign::Bottom});
        std::stable_sort(hangers.begin(), hangers.end(), [](const Hanger &a, const Hanger &b) {
            return a.order != b.order ? a.order < b.order : !a.item && b.item;
        });
        for (const Hanger &h : hangers) {
            Line &line = s.lines[size_t(h.line)];
            if (h.height <= line.height)
                continue;
            if (h.bottom)
                line.baseline += h.height - line.height;
            line.height = h.height;
        }
        for (Group &g : groups)
            g.baseline = span_place(size_t(g.root)).hang == Style::VerticalAlign::Top
                             ? g.above
                             : s.lines[size_t(g.line)].height - g.below;
        /* Where a box's baseline lies on a line, from the line's top. */
        auto baseline_on = [&](const Aligned &a, int line_index) {
            if (a.root >= 0)
                for (const Group &g : groups)
                    if (g.root == a.root && g.line == line_index)
                        return g.baseline + a.shift;
            return s.lines[size_t(line_index)].baseline + a.shift;
        };
        float y = y0;
        for (Line &line : s.lines) {
            line.y = y;
            y += line.height;
        }
        for (size_t i = 0; i < s.lines.size(); i++) {
            if (used[i])
                s.last_baseline = s.lines[i].y + s.lines[i].baseline;
            else if (s.lines[i].block && s.lines[i].block_baseline >= 0.f)
                s.last_baseline = s.lines[i].y + s.lines[i].block_baseline;
        }
        auto align_offset = [&](const Line &line) {
            const float free = std::max(0.f, s.available - line.width);
            switch (ccv.text_align) {
            case Style::TextAlign::Right: return free;
            case Style::TextAlign::Center: return std::floor(free * 0.5f);
            default: return 0.f;
            }
        };

        /* Positions in the container's content box. */
        struct Placed {
            Vector2f top_left, bottom_right;
            bool any = false;
            Vector<ElementText::Line> lines;
        };
        UnorderedMap<Element *, Placed> placed;
        Vector<Element *> order;
        auto grow = [&](Element *e, Vector2f tl, Vector2f br) {
            auto it = placed.find(e);
            if (it == placed.end()) {
                order.push_back(e);
                it = placed.emplace(e, Placed()).first;
            }
            Placed &p = it->second;
            if (!p.any) {
                p.top_left = tl;
                p.bottom_right = br;
                p.any = true;
            } else {
                p.top_left = Vector2f(std::min(p.top_left.x, tl.x), std::min(p.top_left.y, tl.y));
                p.bottom_right = Vector2f(std::max(p.bottom_right.x, br.x), std::max(p.bottom_right.y, br.y));
            }
            return &p;
        };
        for (size_t i = 0; i < s.items.size(); i++) {
            Item &item = s.items[i];
            const Line &line = s.lines[size_t(item.line)];
            const float x = item.block ? item.x : item.x + align_offset(line);
            if (item.atomic) {
                const float margin_top = item.align == Style::VerticalAlign::Top ? line.y
                                         : item.align == Style::VerticalAlign::Bottom
                                             ? line.y + line.height - item.box.GetSize(BoxArea::Margin).y
                                             : line.y + baseline_on(item_place(i), item.line) - item.above;
                const Vector2f border_tl(x + item.box.GetEdge(BoxArea::Margin, BoxEdge::Left),
                                         margin_top + item.box.GetEdge(BoxArea::Margin, BoxEdge::Top));
                grow(item.element, border_tl, border_tl + item.box.GetSize(BoxArea::Border));
            } else {
                Placed *p = grow(item.element, Vector2f(x, line.y), Vector2f(x + item.width, line.y + line.height));
                ElementText::Line text_line;
                text_line.text = item.text;
                text_line.position = Vector2f(x, line.y + baseline_on(item_place(i), item.line) - item.ascent);
                text_line.width = int(std::lround(item.width));
                p->lines.push_back(text_line);
            }
        }
        /* An inline element's content area: from inside its opening edge, 1.2 times its font
         * size tall, centred on its font's ascent and descent. Broken over lines, its box
         * is its first fragment's: to inside its closing edge when it ends on that line,
         * else to the end of what it holds there. */
        for (size_t k = 0; k < s.spans.size(); k++) {
            const auto &span = s.spans[k];
            const Line &first = s.lines[size_t(span.start_line)];
            const float first_baseline = baseline_on(span_place(k), span.start_line);
            float ascent, descent;
            FontExtent(span.element, span.element->GetFontFaceHandle(), ascent, descent);
            const float half_extra = (ContentAreaHeight(span.element) - (ascent + descent)) * 0.5f;
            Placed &p = placed[span.element];
            p.any = true;
            p.top_left = Vector2f(span.start_x + span.open + align_offset(first), first.y + first_baseline - ascent - half_extra);
            float end_x = span.end_x - span.close;
            if (span.start_line != span.end_line) {
                end_x = span.start_x + span.open;
                for (size_t i = span.first; i < span.last; i++)
                    if (s.items[i].line == span.start_line)
                        end_x = std::max(end_x, s.items[i].x + s.items[i].width);
            }
            p.bottom_right = Vector2f(std::max(end_x + align_offset(first), p.top_left.x),
                                      first.y + first_baseline + descent + half_extra);
        }
        if (measuring > 0)
            return y - y0;

        /* Offsets relative to each element's parent (the container or an inline span). */
        auto origin_of = [&](Element *e) {
            if (e == container)
                return Vector2f(0, 0);
            auto it = placed.find(e);
            return it == placed.end() ? Vector2f(0, 0) : it->second.top_left;
        };
        for (const auto &span : s.spans) {
            Element *e = span.element;
            const ComputedValues &cv = e->GetComputedValues();
            const Placed &p = placed[e];
            /* Padding and borders above and below are drawn around the content area but
             * take no room on the line; vertical margins do nothing here. */
            Box box(p.bottom_right - p.top_left);
            const float base = s.available;
            const LengthPercentage paddings[4] = {cv.padding_top, cv.padding_right, cv.padding_bottom, cv.padding_left};
            const float borders[4] = {cv.border_top_width, cv.border_right_width, cv.border_bottom_width,
                                      cv.border_left_width};
            /* The box is the first fragment's: its closing edge belongs to the last
             * fragment, so a span that goes on to another line has none here. */
            const bool closes_here = span.start_line == span.end_line;
            for (int i = 0; i < 4; i++) {
                const bool closing_edge = BoxEdge(i) == BoxEdge::Right && !closes_here;
                box.SetEdge(BoxArea::Padding, BoxEdge(i),
                            closing_edge ? 0.f : std::max(0.f, ResolveLP(paddings[i], base)));
                box.SetEdge(BoxArea::Border, BoxEdge(i), closing_edge ? 0.f : std::max(0.f, borders[i]));
            }
            box.SetEdge(BoxArea::Margin, BoxEdge::Left,
                        span.open - box.GetEdge(BoxArea::Padding, BoxEdge::Left) - box.GetEdge(BoxArea::Border, BoxEdge::Left));
            box.SetEdge(BoxArea::Margin, BoxEdge::Right,
                        closes_here ? span.close - box.GetEdge(BoxArea::Padding, BoxEdge::Right) -
                                          box.GetEdge(BoxArea::Border, BoxEdge::Right)
                                    : 0.f);
            const Vector2f border_tl = p.top_left - box.GetPosition(BoxArea::Content);
            ElementInternal::SetBox(e, box, border_tl - origin_of(e->GetParentNode()), Vector2f(0, 0));
            ElementInternal::SetFlowHeight(e, 0.f);
            ApplyRelative(e, s.cb);
            ElementInternal::CallOnLayout(e);
        }
        for (Element *e : order) {
            Placed &p = placed[e];
            const Vector2f parent_origin = origin_of(e->GetParentNode());
            if (auto *text = dynamic_cast<ElementText *>(e)) {
                for (auto &l : p.lines)
                    l.position -= p.top_left;
                ElementInternal::SetTextLines(text, std::move(p.lines));
                ElementInternal::SetBox(text, Box(p.bottom_right - p.top_left), p.top_left - parent_origin,
                                        Vector2f(0, 0));
            } else if (!dynamic_cast<ElementText *>(e) && !IsSpan(s, e)) {
                for (const Item &item : s.items)
                    if (item.element == e && item.atomic) {
                        ElementInternal::SetBox(e, item.box, p.top_left - parent_origin, Vector2f(0, 0));
                        ApplyRelative(e, s.cb);
                        ElementInternal::CallOnLayout(e);
                        break;
                    }
            }
        }
        /* Out-of-flow boxes met in the run: their static place is on their line. */
        for (const auto &a : s.absolutes) {
            const size_t line_index = size_t(a.line);
            const float line_y = line_index < s.lines.size() ? s.lines[line_index].y : y;
            Element *parent = a.element->GetParentNode();
            Register(a.element, parent, Vector2f(a.x, line_y) - origin_of(parent),
                     a.span >= 0 ? &s.spans[size_t(a.span)].absolutes : nullptr);
        }
        /* Those placed against a positioned inline element, now that it has its boxes:
         * against the padding boxes from its first fragment's top left corner to its
         * last fragment's bottom right one. */
        for (size_t k = 0; k < s.spans.size(); k++) {
            InlineState::Span &span = s.spans[k];
            if (!span.holds_absolutes || span.absolutes.empty())
                continue;
            Element *e = span.element;
            const ComputedValues &cv = e->GetComputedValues();
            const Box &box = e->GetBox();
            const Line &last = s.lines[size_t(span.end_line)];
            float ascent, descent;
            FontExtent(e, e->GetFontFaceHandle(), ascent, descent);
            const float half_extra = (ContentAreaHeight(e) - (ascent + descent)) * 0.5f;
            const Vector2f last_far(span.end_x - span.close + std::max(0.f, ResolveLP(cv.padding_right, s.available)) +
                                        align_offset(last),
                                    last.y + baseline_on(span_place(k), span.end_line) + descent + half_extra +
                                        box.GetEdge(BoxArea::Padding, BoxEdge::Bottom));
            const Vector2f first_near = placed[e].top_left - box.GetPosition(BoxArea::Content) +
                                        box.GetPosition(BoxArea::Padding);
            const Vector2f size = last_far - first_near;
            ResolvePending(e, span.absolutes, Vector2f(std::max(0.f, size.x), std::max(0.f, size.y)));
        }
        return y - y0;
    }

    static bool IsSpan(const InlineState &s, Element *e)
    {
        for (auto &span : s.spans)
            if (span.element == e)
                return true;
        return false;
    }

    /* ---- Block formatting ---- */

    /* Lays out e's children in its content box; returns the height they take, and in
     * last_baseline the baseline of the last line box of its flow (in its own inline
     * content or in a block child's), from the content box's top; -1 when there is none. */
    float FormatChildren(Element *e, float content_width, float content_height, float *last_baseline = nullptr)
    {
        float baseline = -1.f;
        const Vector2f cb(content_width, content_height);
        /* y is where the last box's border ended; its bottom margin waits in margin to
         * collapse with the top margin of a block that follows at once. */
        float y = 0.f, margin = 0.f;
        const int n = e->GetNumChildren(true);
        InlineState run;
        bool in_run = false;
        auto flush = [&]() {
            if (!in_run)
                return;
            /* A run of nothing but collapsed white space lets margins meet across it. */
            if (!run.items.empty() || !run.spans.empty()) {
                y += margin;
                margin = 0.f;
            }
            y += FinishInline(run, e, y);
            if (run.last_baseline >= 0.f)
                baseline = run.last_baseline;
            run = InlineState();
            in_run = false;
        };
        for (int i = 0; i < n; i++) {
            Element *child = e->GetChild(i);
            const ComputedValues &cv = child->GetComputedValues();
            if (cv.display == Style::Display::None) {
                Hide(child);
                continue;
            }
            const bool block_level = cv.display == Style::Display::Block && !IsText(child);
            if (IsOutOfFlow(cv) && (block_level || !in_run)) {
                Register(child, e, Vector2f(0.f, y + margin));
                continue;
            }
            if (!block_level) {
                if (!in_run) {
                    run.available = content_width;
                    run.cb = cb;
                    NewLine(run);
                    in_run = true;
                }
                PlaceInline(run, child, cb);
                continue;
            }
            flush();
            float child_baseline = -1.f;
            Box box = FormatBox(child, cb, content_width, false, -1.f, -1.f, &child_baseline);
            CentreVertically(child, box, content_height);
            y += CollapseMargins(margin, box.GetEdge(BoxArea::Margin, BoxEdge::Top));
            if (child_baseline >= 0.f)
                baseline = y + child_baseline;
            if (measuring == 0) {
                const Vector2f offset(box.GetEdge(BoxArea::Margin, BoxEdge::Left), y);
                ElementInternal::SetBox(child, box, offset, Vector2f(0, 0));
                ApplyRelative(child, cb);
                ElementInternal::CallOnLayout(child);
            }
            y += box.GetSize(BoxArea::Border).y;
            margin = box.GetEdge(BoxArea::Margin, BoxEdge::Bottom);
        }
        flush();
        if (last_baseline)
            *last_baseline = baseline;
        return y + margin;
    }

    /* Auto vertical margins of a block of definite height in a container of definite
     * height share the room it leaves (centring, both auto) or take all of it (one). */
    static void CentreVertically(Element *e, Box &box, float container_height)
    {
        const ComputedValues &cv = e->GetComputedValues();
        const bool top_auto = cv.margin_top.type == LengthPercentageAuto::Auto;
        const bool bottom_auto = cv.margin_bottom.type == LengthPercentageAuto::Auto;
        if (container_height < 0.f || (!top_auto && !bottom_auto) || cv.height.type == LengthPercentageAuto::Auto)
            return;
        const float free = std::max(0.f, container_height - box.GetSize(BoxArea::Border).y -
                                              (top_auto ? 0.f : box.GetEdge(BoxArea::Margin, BoxEdge::Top)) -
                                              (bottom_auto ? 0.f : box.GetEdge(BoxArea::Margin, BoxEdge::Bottom)));
        const float share = top_auto && bottom_auto ? free * 0.5f : free;
        if (top_auto)
            box.SetEdge(BoxArea::Margin, BoxEdge::Top, share);
        if (bottom_auto)
            box.SetEdge(BoxArea::Margin, BoxEdge::Bottom, share);
    }

    void Hide(Element *e)
    {
        if (measuring == 0)
            ElementInternal::SetBox(e, Box(), Vector2f(0, 0), Vector2f(0, 0));
    }

    /* Relative positioning moves the box from where the flow put it, by offsets against
     * its containing block cb: the content box its container lays it out in, as sized
     * now (the container's own box is set only once its content is laid out). A
     * percentage of a height still unknown (-1) counts as auto. */
    void ApplyRelative(Element *e, Vector2f cb)
    {
        const ComputedValues &cv = e->GetComputedValues();
        if (cv.position != Style::Position::Relative) {
            ElementInternal::SetRelativeShift(e, Vector2f(0, 0));
            return;
        }
        auto resolve = [](const LengthPercentageAuto &v, float base, float &out) {
            if (v.type == LengthPercentageAuto::Percentage && base < 0.f)
                return false;
            return ResolveOffset(v, base, out);
        };
        Vector2f shift(0, 0);
        float offset = 0.f;
        if (resolve(cv.left, cb.x, offset))
            shift.x = offset;
        else if (resolve(cv.right, cb.x, offset))
            shift.x = -offset;
        if (resolve(cv.top, cb.y, offset))
            shift.y = offset;
        else if (resolve(cv.bottom, cb.y, offset))
            shift.y = -offset;
        ElementInternal::SetRelativeShift(e, shift);
        ElementInternal::SetBox(e, e->GetBox(), ElementInternal::GetRelativeOffset(e) + shift, Vector2f(0, 0));
    }

    /* ---- Absolute and fixed positioning ---- */

    /* An absolutely positioned box is placed against the nearest positioned ancestor
     * (the document when there is none): it waits in that one's frame, or in into when
     * given (a positioned inline element's). A fixed box is placed against the window
     * once the document is placed: it waits in the document's frame, where a box laid out
     * again registers it again, in place of what it registered before. */
    void Register(Element *e, Element *parent, Vector2f static_position, Vector<PendingAbsolute> *into = nullptr)
    {
        if (measuring > 0)
            return;
        const PendingAbsolute pending{e, parent, static_position};
        if (e->GetComputedValues().position == Style::Position::Fixed) {
            Vector<PendingAbsolute> &list = frames.front().pending;
            auto known = std::find_if(list.begin(), list.end(), [&](const PendingAbsolute &p) { return p.element == e; });
            if (known != list.end())
                *known = pending;
            else
                list.push_back(pending);
            return;
        }
        (into ? *into : frames.back().pending).push_back(pending);
    }

    /* The position of parent's content box in the padding box of block. */
    static Vector2f ContentOriginIn(Element *parent, Element *block)
    {
        Vector2f origin(0, 0);
        for (Element *p = parent; p && p != block; p = p->GetParentNode())
            origin += ElementInternal::GetRelativeOffset(p) + p->GetBox().GetPosition(BoxArea::Content);
        return origin + block->GetBox().GetPosition(BoxArea::Content) - block->GetBox().GetPosition(BoxArea::Padding);
    }

    /* Places the boxes waiting for block against their containing block: of size
     * area_size from the top left of block's padding box; by default its padding box,
     * less what its scrollbars take. Fixed boxes go by the window. */
    void ResolvePending(Element *block, const Vector<PendingAbsolute> &list, Vector2f area_size = Vector2f(-1.f, -1.f))
    {
        if (area_size.x < 0.f)
            area_size = Vector2f(block->GetClientWidth(), block->GetClientHeight());
        for (const PendingAbsolute &pending : list) {
            Element *e = pending.element;
            const ComputedValues &cv = e->GetComputedValues();
            const bool fixed = cv.position == Style::Position::Fixed;
            /* The window's top-left corner in block's padding box (block is the document). */
            const Vector2f origin = fixed ? Vector2f(0, 0) - ElementInternal::GetRelativeOffset(block) -
                                                block->GetBox().GetPosition(BoxArea::Padding)
                                          : Vector2f(0, 0);
            const Vector2f area = fixed ? viewport : area_size;
            const auto resolve = ResolveOffset;
            float left = 0, right = 0, top = 0, bottom = 0;
            const bool has_left = resolve(cv.left, area.x, left), has_right = resolve(cv.right, area.x, right);
            const bool has_top = resolve(cv.top, area.y, top), has_bottom = resolve(cv.bottom, area.y, bottom);
            auto margin = [&](const LengthPercentageAuto &m) {
                return m.type == LengthPercentageAuto::Length       ? m.value
                       : m.type == LengthPercentageAuto::Percentage ? m.value * area.x * 0.01f
                                                                     : 0.f;
            };
            const float mx = margin(cv.margin_left) + margin(cv.margin_right);
            const float my = margin(cv.margin_top) + margin(cv.margin_bottom);
            /* Both sides given and no size: the box stretches between them. */
            const float forced_width =
                cv.width.type == LengthPercentageAuto::Auto && has_left && has_right ? area.x - left - right - mx : -1.f;
            const float forced_height = cv.height.type == LengthPercentageAuto::Auto && has_top && has_bottom
                                            ? area.y - top - bottom - my
                                            : -1.f;
            Box box = FormatBox(e, area, area.x - (has_left ? left : 0.f) - (has_right ? right : 0.f), true,
                                forced_width >= 0.f ? forced_width : -1.f, forced_height >= 0.f ? forced_height : -1.f);
            const Vector2f border = box.GetSize(BoxArea::Border);
            const Vector2f parent_origin = ContentOriginIn(pending.parent, block);
            const Vector2f static_in_block = parent_origin + pending.static_position;
            float mleft = box.GetEdge(BoxArea::Margin, BoxEdge::Left), mtop = box.GetEdge(BoxArea::Margin, BoxEdge::Top);
            /* Auto margins of a box placed on both sides take what is left: shared when
             * both are auto (centring), all of it when one is. */
            const bool mleft_auto = cv.margin_left.type == LengthPercentageAuto::Auto;
            const bool mright_auto = cv.margin_right.type == LengthPercentageAuto::Auto;
            const bool mtop_auto = cv.margin_top.type == LengthPercentageAuto::Auto;
            const bool mbottom_auto = cv.margin_bottom.type == LengthPercentageAuto::Auto;
            if (has_left && has_right && mleft_auto)
                mleft = std::max(0.f, (area.x - left - right - border.x - margin(cv.margin_right)) *
                                          (mright_auto ? 0.5f : 1.f));
            if (has_top && has_bottom && mtop_auto)
                mtop = std::max(0.f, (area.y - top - bottom - border.y - margin(cv.margin_bottom)) *
                                         (mbottom_auto ? 0.5f : 1.f));
            /* Given only its top and a height, a box is centred in what lies below the top. */
            if (has_top && !has_bottom && mtop_auto && cv.height.type != LengthPercentageAuto::Auto)
                mtop = std::max(0.f, (area.y - top - border.y - margin(cv.margin_bottom)) * (mbottom_auto ? 0.5f : 1.f));
            Vector2f position;
            if (has_left)
                position.x = origin.x + left + mleft;
            else if (has_right)
                position.x = origin.x + area.x - right - box.GetEdge(BoxArea::Margin, BoxEdge::Right) - border.x;
            else
                position.x = static_in_block.x + mleft;
            if (has_top)
                position.y = origin.y + top + mtop;
            else if (has_bottom)
                position.y = origin.y + area.y - bottom - box.GetEdge(BoxArea::Margin, BoxEdge::Bottom) - border.y;
            else
                position.y = static_in_block.y + mtop;
            ElementInternal::SetBox(e, box, position - parent_origin, Vector2f(0, 0));
            ElementInternal::CallOnLayout(e);
        }
    }

    Vector2f viewport;
    Vector<Frame> frames;
    UnorderedMap<Element *, float> preferred_widths; /* unbroken content widths measured */
    int measuring = 0;
    int depth = 0;
};

} // namespace

void LayoutEngine::FormatDocument(ElementDocument *document, Vector2f viewport)
{
    Formatter formatter(viewport);
    formatter.FormatDocument(document);
    /* Scroll offsets stay inside the new extents. */
    ElementInternal::Walk(document, [](Element *e) {
        e->SetScrollLeft(e->GetScrollLeft());
        e->SetScrollTop(e->GetScrollTop());
        ElementInternal::SetLayoutClean(e);
    });
}

} // namespace Rml
