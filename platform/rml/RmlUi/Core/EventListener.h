/*
 * EventListener.h -- receives events from the elements it is added to. OnAttach and
 * OnDetach are called on each add and remove; the defaults do nothing. A listener may be
 * added to the same element several times; removing removes one entry.
 */
#pragma once

#include "Types.h"

namespace Rml {

class EventListener {
public:
    virtual ~EventListener() = default;
    virtual void ProcessEvent(Event &event) = 0;
    virtual void OnAttach(Element * /*element*/) {}
    virtual void OnDetach(Element * /*element*/) {}
};

} // namespace Rml
