/*
 * ElementInstancer.h -- makes and frees elements of a tag. An element is released through
 * the instancer that made it, so an instancer must outlive its elements.
 */
#pragma once

#include "Element.h"
#include "Types.h"

namespace Rml {

class ElementInstancer {
public:
    virtual ~ElementInstancer();
    virtual ElementPtr InstanceElement(Element *parent, const String &tag, const XMLAttributes &attributes) = 0;
    virtual void ReleaseElement(Element *element) = 0;
};

/* Instancing does new T(tag); releasing does delete. */
template <typename T> class ElementInstancerGeneric : public ElementInstancer {
public:
    ~ElementInstancerGeneric() override = default;
    ElementPtr InstanceElement(Element * /*parent*/, const String &tag, const XMLAttributes & /*attributes*/) override
    {
        return ElementPtr(new T(tag));
    }
    void ReleaseElement(Element *element) override { delete element; }
};

} // namespace Rml
