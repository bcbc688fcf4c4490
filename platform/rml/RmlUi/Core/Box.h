/*
 * Box.h -- an element's layout box: content size and padding, border and margin edges.
 */
#pragma once

#include "Vector2.h"

namespace Rml {

enum class BoxArea { Margin = 0, Border = 1, Padding = 2, Content = 3, Auto };
enum class BoxEdge { Top = 0, Right = 1, Bottom = 2, Left = 3 };
enum class BoxDirection { Vertical, Horizontal };

class Box {
public:
    Box() = default;
    explicit Box(Vector2f content_) : content(content_) {}

    /* Offset of the area's top-left from the border box's top-left. */
    Vector2f GetPosition(BoxArea area = BoxArea::Content) const;
    /* Size of the area (content plus the edges outside it, up to area). */
    Vector2f GetSize(BoxArea area = BoxArea::Content) const;
    void SetContent(Vector2f content_) { content = content_; }
    /* area is Margin, Border or Padding. */
    void SetEdge(BoxArea area, BoxEdge edge, float size) { edges[int(area)][int(edge)] = size; }
    float GetEdge(BoxArea area, BoxEdge edge) const { return edges[int(area)][int(edge)]; }
    /* Sum of the edges from content outward to area on one side. */
    float GetCumulativeEdge(BoxArea area, BoxEdge edge) const;
    bool operator==(const Box &o) const;
    bool operator!=(const Box &o) const { return !(*this == o); }

private:
    Vector2f content;
    float edges[3][4] = {};
};

} // namespace Rml
