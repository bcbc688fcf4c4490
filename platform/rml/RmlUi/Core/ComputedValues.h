/*
 * ComputedValues.h -- an element's resolved style: every built-in property as a plain
 * value (lengths still carry their unit where layout resolves them against a box).
 */
#pragma once

#include "Animation.h"
#include "Colour.h"
#include "StyleTypes.h"
#include "Types.h"
#include "Unit.h"
#include "Variant.h"

namespace Rml {

/* A length, percentage or auto as layout needs it. */
struct LengthPercentageAuto {
    enum Type { Auto, Length, Percentage };
    LengthPercentageAuto(Type type_ = Auto, float value_ = 0) : type(type_), value(value_) {}
    Type type;
    float value; /* px for Length */
    bool operator==(const LengthPercentageAuto &o) const { return type == o.type && value == o.value; }
};
struct LengthPercentage {
    enum Type { Length, Percentage };
    LengthPercentage(Type type_ = Length, float value_ = 0) : type(type_), value(value_) {}
    Type type;
    float value;
    bool operator==(const LengthPercentage &o) const { return type == o.type && value == o.value; }
};

struct ComputedValues {
    Style::Display display = Style::Display::Inline;
    Style::Position position = Style::Position::Static;
    LengthPercentageAuto top, right, bottom, left;
    LengthPercentageAuto width, height;
    LengthPercentage min_width, min_height;
    LengthPercentage max_width{LengthPercentage::Length, -1.f}, max_height{LengthPercentage::Length, -1.f};
    LengthPercentageAuto margin_top{LengthPercentageAuto::Length, 0}, margin_right{LengthPercentageAuto::Length, 0},
        margin_bottom{LengthPercentageAuto::Length, 0}, margin_left{LengthPercentageAuto::Length, 0};
    LengthPercentage padding_top, padding_right, padding_bottom, padding_left;
    float border_top_width = 0, border_right_width = 0, border_bottom_width = 0, border_left_width = 0;
    Colourb border_top_color{255, 255, 255, 255}, border_right_color{255, 255, 255, 255},
        border_bottom_color{255, 255, 255, 255}, border_left_color{255, 255, 255, 255};
    Style::BoxSizing box_sizing = Style::BoxSizing::ContentBox;
    bool z_index_auto = true;
    float z_index = 0;
    Style::Overflow overflow_x = Style::Overflow::Visible, overflow_y = Style::Overflow::Visible;
    Style::Clip clip = Style::Clip::Auto;
    Style::Visibility visibility = Style::Visibility::Visible;
    Style::VerticalAlign vertical_align = Style::VerticalAlign::Baseline;

    Colourb background_color{0, 0, 0, 0};
    DecoratorsPtr decorator;
    Colourb color{255, 255, 255, 255};
    Colourb image_color{255, 255, 255, 255};
    float opacity = 1.f;

    String font_family;
    Style::FontStyle font_style = Style::FontStyle::Normal;
    Style::FontWeight font_weight = Style::FontWeight::Normal;
    float font_size = 12.f;
    float line_height = 12.f * 1.2f;
    bool line_height_inherit_type_number = true;
    float line_height_number = 1.2f;
    Style::TextAlign text_align = Style::TextAlign::Left;
    Style::WhiteSpace white_space = Style::WhiteSpace::Normal;
    float letter_spacing = 0.f;
    Style::TextTransform text_transform = Style::TextTransform::None;
    FontEffectsPtr font_effect;

    Style::Focus focus = Style::Focus::Auto;
    Style::TabIndex tab_index = Style::TabIndex::None;
    String cursor;

    TransformPtr transform;
    LengthPercentage transform_origin_x{LengthPercentage::Percentage, 50.f},
        transform_origin_y{LengthPercentage::Percentage, 50.f};
    float transform_origin_z = 0.f;
    AnimationList animation;
    TransitionList transition;
};

} // namespace Rml
