/*
 * Types.h -- the base types of the Rml UI library: strings, containers, handles and the
 * forward declarations every other header uses.
 *
 * Rml is our own UI library: documents written in RML (an XML-like markup) styled by
 * RCSS sheets, laid out, animated and drawn through interfaces the program installs
 * (system, file, render, font engine). Everything lives in namespace Rml; headers are
 * included as <RmlUi/...>.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Rml {

using byte = unsigned char;
using String = std::string;
using StringList = std::vector<String>;

template <typename T> using Vector = std::vector<T>;
template <typename T, typename U> using Pair = std::pair<T, U>;
template <typename K, typename V> using UnorderedMap = std::unordered_map<K, V>;
template <typename K, typename V> using SmallUnorderedMap = std::unordered_map<K, V>;
template <typename K, typename V> using SmallOrderedMap = std::map<K, V>;
template <typename T> using UnorderedSet = std::unordered_set<T>;
template <typename T> using UniquePtr = std::unique_ptr<T>;
template <typename T> using SharedPtr = std::shared_ptr<T>;
template <typename T> using WeakPtr = std::weak_ptr<T>;
template <typename T> using Function = std::function<T>;

template <typename T, typename... Args> inline UniquePtr<T> MakeUnique(Args &&...args)
{
    return std::make_unique<T>(std::forward<Args>(args)...);
}
template <typename T, typename... Args> inline SharedPtr<T> MakeShared(Args &&...args)
{
    return std::make_shared<T>(std::forward<Args>(args)...);
}

/* A checked downcast (RTTI stays on). */
template <typename Target, typename Source> inline Target rmlui_dynamic_cast(Source source)
{
    return dynamic_cast<Target>(source);
}

/* A Unicode code point. */
enum class Character : char32_t { Null = 0, Replacement = 0xfffd };

/* Handles the installed interfaces hand out; 0 is "none". */
using TextureHandle = uintptr_t;
using CompiledGeometryHandle = uintptr_t;
using FileHandle = uintptr_t;
using FontFaceHandle = uintptr_t;
using FontEffectsHandle = uintptr_t;

class Context;
class DataModel;
class DataModelConstructor;
class DataModelHandle;
class DataTypeRegister;
class Element;
class ElementDocument;
class ElementInstancer;
class ElementText;
class ElementImage;
class Event;
class EventListener;
class FontEffect;
class Geometry;
class Property;
class PropertyDefinition;
class PropertyDictionary;
class RenderInterface;
class Stream;
class StreamMemory;
class SystemInterface;
class FileInterface;
class FontEngineInterface;
class Texture;
class Transform;
class Variant;
struct Animation;
struct Transition;
struct TransitionList;
struct DecoratorDeclarationList;
struct FontEffects;

/* Releases an element through the instancer that made it (or deletes it). */
struct ElementReleaser {
    void operator()(Element *element) const;
};
using ElementPtr = std::unique_ptr<Element, ElementReleaser>;
using ElementList = Vector<Element *>;

using TransformPtr = SharedPtr<Transform>;
using AnimationList = Vector<Animation>;
using DecoratorsPtr = SharedPtr<const DecoratorDeclarationList>;
using FontEffectsPtr = SharedPtr<const FontEffects>;
using FontEffectList = Vector<SharedPtr<const FontEffect>>;

using VariantList = Vector<Variant>;
using Dictionary = SmallUnorderedMap<String, Variant>;
using ElementAttributes = Dictionary;
using XMLAttributes = Dictionary;

} // namespace Rml
