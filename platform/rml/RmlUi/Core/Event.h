/*
 * Event.h -- an event in dispatch: its id and type name, target and current element,
 * phase, parameters, and whether propagation was stopped.
 *
 * Dispatch runs a capture phase (root to the target's parent), the target, and a bubble
 * phase (parent to root) for events that bubble. StopPropagation lets the current
 * element's remaining listeners run and stops there; StopImmediatePropagation stops at
 * once. Some events (animationend, transitionend) cannot be stopped. Default actions run
 * at the target and while bubbling, only while propagation has not been stopped.
 */
#pragma once

#include "Dictionary.h"
#include "ID.h"
#include "Types.h"
#include "Vector2.h"

namespace Rml {

enum class EventPhase { None = 0, Capture = 1, Target = 2, Bubble = 4 };
enum class DefaultActionPhase { None = 0, Target = 2, TargetAndBubble = 6 };

class Event {
public:
    Event();
    Event(Element *target, EventId id, const String &type, const Dictionary &parameters, bool interruptible);
    virtual ~Event();

    EventPhase GetPhase() const { return phase; }
    void SetPhase(EventPhase phase_) { phase = phase_; }
    void SetCurrentElement(Element *element) { current_element = element; }
    Element *GetCurrentElement() const { return current_element; }
    Element *GetTargetElement() const { return target_element; }

    const String &GetType() const { return type; }
    EventId GetId() const { return id; }
    bool operator==(EventId id_) const { return id == id_; }
    bool operator==(const String &type_) const { return type == type_; }

    /* No further elements (this element's listeners still run); ignored when not
     * interruptible. */
    void StopPropagation();
    /* No further listeners at all; ignored when not interruptible. */
    void StopImmediatePropagation();
    bool IsInterruptible() const { return interruptible; }
    bool IsPropagating() const { return !stopped; }
    bool IsImmediatePropagating() const { return !stopped_immediate; }

    template <typename T> T GetParameter(const String &key, const T &default_value) const
    {
        auto it = parameters.find(key);
        if (it == parameters.end())
            return default_value;
        return it->second.Get<T>(default_value);
    }
    const Dictionary &GetParameters() const { return parameters; }
    Dictionary &GetParameters() { return parameters; }
    /* The mouse position of mouse events (from "mouse_x" / "mouse_y"). */
    Vector2f GetUnprojectedMouseScreenPos() const;

private:
    Dictionary parameters;
    Element *target_element = nullptr;
    Element *current_element = nullptr;
    String type;
    EventId id = EventId::Invalid;
    bool interruptible = false;
    bool stopped = false;
    bool stopped_immediate = false;
    EventPhase phase = EventPhase::None;
};

} // namespace Rml
