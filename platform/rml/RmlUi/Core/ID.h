/*
 * ID.h -- numeric ids of the built-in properties, shorthands and events. Properties and
 * events registered at run time get ids after the built-in ones.
 */
#pragma once

#include <cstdint>

namespace Rml {

enum class PropertyId : uint16_t {
    Invalid,

    Display,
    Position,
    Top,
    Right,
    Bottom,
    Left,
    Width,
    Height,
    MinWidth,
    MinHeight,
    MaxWidth,
    MaxHeight,
    MarginTop,
    MarginRight,
    MarginBottom,
    MarginLeft,
    PaddingTop,
    PaddingRight,
    PaddingBottom,
    PaddingLeft,
    BorderTopWidth,
    BorderRightWidth,
    BorderBottomWidth,
    BorderLeftWidth,
    BorderTopColor,
    BorderRightColor,
    BorderBottomColor,
    BorderLeftColor,
    BoxSizing,
    ZIndex,
    OverflowX,
    OverflowY,
    Clip,
    Visibility,
    VerticalAlign,

    BackgroundColor,
    Decorator,
    Color,
    ImageColor,
    Opacity,

    FontFamily,
    FontSize,
    FontWeight,
    FontStyle,
    LineHeight,
    TextAlign,
    WhiteSpace,
    LetterSpacing,
    TextTransform,
    FontEffect,

    Focus,
    TabIndex,
    NavUp,
    NavRight,
    NavDown,
    NavLeft,
    Cursor,

    Transform,
    TransformOriginX,
    TransformOriginY,
    TransformOriginZ,
    Animation,
    Transition,

    NumDefinedIds,
    FirstCustomId = NumDefinedIds,
    MaxNumIds = 0xffff
};

enum class ShorthandId : uint16_t {
    Invalid,
    Margin,
    Padding,
    BorderWidth,
    BorderColor,
    BorderTop,
    BorderRight,
    BorderBottom,
    BorderLeft,
    Border,
    Overflow,
    Nav,
    Font,
    TransformOrigin,
    NumDefinedIds,
    FirstCustomId = NumDefinedIds,
    MaxNumIds = 0xff
};

enum class EventId : uint16_t {
    Invalid,
    Mousedown,
    Mousescroll,
    Mouseover,
    Mouseout,
    Focus,
    Blur,
    Keydown,
    Keyup,
    Textinput,
    Mouseup,
    Click,
    Dblclick,
    Load,
    Unload,
    Show,
    Hide,
    Mousemove,
    Scroll,
    Resize,
    Animationend,
    Transitionend,
    NumDefinedIds,
    FirstCustomId = NumDefinedIds,
    MaxNumIds = 0xffff
};

} // namespace Rml
