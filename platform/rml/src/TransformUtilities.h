/*
 * TransformUtilities.h -- what the library does with the "transform" property's value:
 * the matrix of a primitive list (lengths resolved against the element's border box),
 * the element's own matrix about its transform-origin in context pixels, the RCSS text of
 * a list, and the blend of two lists of the same primitive types.
 */
#pragma once

#include <RmlUi/Core.h>

#include <functional>

namespace Rml {

/* Pixels of a length (or percentage of base). */
using TransformLengthResolver = std::function<float(NumericValue value, float base)>;

/* The product of the primitives in list order (the first applies last, as in CSS),
 * translations' percentages against reference_size. */
Matrix4f TransformMatrix(const Transform &transform, Vector2f reference_size, const TransformLengthResolver &length);

/* Element e's transform about its transform-origin, in context pixels: the matrix that
 * maps e's untransformed drawing to where it shows (ancestors' transforms not included).
 * False when e has no transform (or an empty one). */
bool GetElementLocalTransform(Element *e, Matrix4f &out);

/* The RCSS text of a list, such as "scale(2, 2) translateX(10px)"; "none" when empty. */
String TransformToString(const Transform &transform);

/* The list between from (alpha 0) and to (alpha 1). Lists of the same primitive types
 * blend value by value (lengths of different units through the resolver, in pixels; a
 * percentage against a length snaps); an empty list stands for the identity of the other's
 * primitives. Any other pair snaps to the nearer end. Returns false when it snapped. */
bool InterpolateTransform(const Transform &from, const Transform &to, float alpha, Transform &out,
                          const TransformLengthResolver &length);

} // namespace Rml
