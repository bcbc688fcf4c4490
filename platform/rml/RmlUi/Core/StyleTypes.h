/*
 * StyleTypes.h -- keyword values of the built-in properties, numbered in the order of
 * their keyword lists (a keyword property's value is that index).
 */
#pragma once

#include <cstdint>

namespace Rml {
namespace Style {

enum class FontStyle : uint8_t { Normal = 0, Italic = 1 };
enum class FontWeight : uint16_t { Auto = 0, Normal = 400, Bold = 700 };

enum class Display : uint8_t { None, Block, Inline, InlineBlock };
enum class Position : uint8_t { Static, Relative, Absolute, Fixed };
enum class Visibility : uint8_t { Visible, Hidden };
/* Where an atomic inline box (an inline-block, an image) sits on its line. */
enum class VerticalAlign : uint8_t { Baseline, Top, Bottom, Middle, TextTop, TextBottom };
enum class Overflow : uint8_t { Visible, Hidden, Auto, Scroll };
enum class Clip : uint8_t { Auto, None };
enum class BoxSizing : uint8_t { ContentBox, BorderBox };
enum class TextAlign : uint8_t { Left, Right, Center, Justify };
enum class WhiteSpace : uint8_t { Normal, Pre, Nowrap, Prewrap, Preline };
enum class TextTransform : uint8_t { None, Capitalize, Uppercase, Lowercase };
enum class Focus : uint8_t { None, Auto };
enum class TabIndex : uint8_t { None, Auto };
/* nav-up/-right/-down/-left keywords; a "#id" value is a string instead. */
enum class Nav : uint8_t { None, Auto, Horizontal, Vertical };
enum class Cursor : uint8_t { Auto };

} // namespace Style
} // namespace Rml
