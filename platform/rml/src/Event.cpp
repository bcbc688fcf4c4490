/*
 * Event.cpp -- events, the event table and dispatch (capture, target, bubble, default
 * actions), safe against listeners and elements that go away during dispatch.
 */
#include "ContextInternal.h"
#include "CoreState.h"
#include "ElementInternal.h"

namespace Rml {

Event::Event() = default;

Event::Event(Element *target, EventId id_, const String &type_, const Dictionary &parameters_, bool interruptible_)
    : parameters(parameters_), target_element(target), type(type_), id(id_), interruptible(interruptible_)
{
}

Event::~Event() = default;

void Event::StopPropagation()
{
    if (interruptible)
        stopped = true;
}

void Event::StopImmediatePropagation()
{
    if (interruptible) {
        stopped = true;
        stopped_immediate = true;
    }
}

Vector2f Event::GetUnprojectedMouseScreenPos() const
{
    return Vector2f(GetParameter<float>("mouse_x", 0.f), GetParameter<float>("mouse_y", 0.f));
}

/* ---- The event table ---- */

namespace {

using DAP = DefaultActionPhase;

struct EventRegister {
    Vector<EventSpecification> specifications; /* index = EventId */
    UnorderedMap<String, EventId> ids;

    EventRegister() { Reset(); }

    void Reset()
    {
        specifications = {
            {EventId::Invalid, "invalid", false, false, DAP::None},
            {EventId::Mousedown, "mousedown", true, true, DAP::TargetAndBubble},
            {EventId::Mousescroll, "mousescroll", true, true, DAP::None},
            {EventId::Mouseover, "mouseover", true, true, DAP::Target},
            {EventId::Mouseout, "mouseout", true, true, DAP::Target},
            {EventId::Focus, "focus", false, false, DAP::Target},
            {EventId::Blur, "blur", false, false, DAP::Target},
            {EventId::Keydown, "keydown", true, true, DAP::TargetAndBubble},
            {EventId::Keyup, "keyup", true, true, DAP::TargetAndBubble},
            {EventId::Textinput, "textinput", true, true, DAP::TargetAndBubble},
            {EventId::Mouseup, "mouseup", true, true, DAP::TargetAndBubble},
            {EventId::Click, "click", true, true, DAP::TargetAndBubble},
            {EventId::Dblclick, "dblclick", true, true, DAP::TargetAndBubble},
            {EventId::Load, "load", false, false, DAP::None},
            {EventId::Unload, "unload", false, false, DAP::None},
            {EventId::Show, "show", false, false, DAP::None},
            {EventId::Hide, "hide", false, false, DAP::None},
            {EventId::Mousemove, "mousemove", true, true, DAP::None},
            {EventId::Scroll, "scroll", false, true, DAP::None},
            {EventId::Resize, "resize", false, false, DAP::None},
            {EventId::Animationend, "animationend", false, true, DAP::None},
            {EventId::Transitionend, "transitionend", false, true, DAP::None},
        };
        ids.clear();
        for (auto &s : specifications)
            if (s.id != EventId::Invalid)
                ids[s.type] = s.id;
    }

    const EventSpecification &Get(EventId id)
    {
        if (size_t(id) < specifications.size())
            return specifications[size_t(id)];
        return specifications[0];
    }

    const EventSpecification &GetOrAdd(const String &type)
    {
        auto it = ids.find(type);
        if (it != ids.end())
            return specifications[size_t(it->second)];
        if (type.empty() || specifications.size() >= size_t(EventId::MaxNumIds))
            return specifications[0];
        /* Custom events bubble, can be stopped and have no default action. */
        EventId id = EventId(specifications.size());
        specifications.push_back({id, type, true, true, DAP::None});
        ids[type] = id;
        return specifications.back();
    }
};

EventRegister &Events()
{
    static EventRegister r;
    return r;
}

} // namespace

const EventSpecification &GetEventSpecification(EventId id)
{
    return Events().Get(id);
}

const EventSpecification &GetEventSpecification(const String &type)
{
    return Events().GetOrAdd(type);
}

EventId Factory::GetEventId(const String &name)
{
    return Events().GetOrAdd(name).id;
}

void ResetEventIds()
{
    Events().Reset();
}

/* ---- Dispatch ---- */

static void ProcessListeners(Element *element, Event &event, EventPhase phase)
{
    Vector<EventListener *> listeners;
    Vector<bool> capture_flags;
    ElementInternal::GetListeners(element, event.GetId(), phase, listeners, capture_flags);
    if (listeners.empty())
        return;
    ObserverPtr alive(element);
    event.SetCurrentElement(element);
    event.SetPhase(phase);
    for (size_t i = 0; i < listeners.size(); i++) {
        /* A listener removed by an earlier one (or with its element) is skipped. */
        if (!alive.get() || !ElementInternal::HasListener(element, event.GetId(), listeners[i], capture_flags[i]))
            continue;
        listeners[i]->ProcessEvent(event);
        if (!event.IsImmediatePropagating())
            break;
    }
}

bool DispatchEventInternal(Element *target, EventId id, const String &type, const Dictionary &parameters,
                           bool interruptible, bool bubbles, DefaultActionPhase default_action_phase)
{
    if (!target || id == EventId::Invalid)
        return true;
    Context *context = target->GetContext();
    ContextInternal *ci = ContextInternal::Get(context);
    if (ci)
        ci->BeginDispatch();

    /* The path from the root to the target, held so that elements freed meanwhile are
     * seen as gone. */
    Vector<ObserverPtr> path;
    for (Element *e = target; e; e = e->GetParentNode())
        path.push_back(ObserverPtr(e));
    ObserverPtr target_alive = path.front();

    Event event(target, id, type, parameters, interruptible);

    for (size_t i = path.size(); i-- > 1;) {
        if (!event.IsPropagating())
            break;
        if (Element *e = path[i].get())
            ProcessListeners(e, event, EventPhase::Capture);
    }
    if (event.IsPropagating())
        if (Element *e = target_alive.get())
            ProcessListeners(e, event, EventPhase::Target);
    if (bubbles) {
        for (size_t i = 1; i < path.size(); i++) {
            if (!event.IsPropagating())
                break;
            if (Element *e = path[i].get())
                ProcessListeners(e, event, EventPhase::Bubble);
        }
    }

    /* Default actions: at the target, then up while propagation goes on. */
    if (default_action_phase != DefaultActionPhase::None && event.IsPropagating()) {
        if (Element *e = target_alive.get()) {
            event.SetPhase(EventPhase::Target);
            event.SetCurrentElement(e);
            ElementInternal::CallProcessDefaultAction(e, event);
        }
        if (default_action_phase == DefaultActionPhase::TargetAndBubble) {
            for (size_t i = 1; i < path.size(); i++) {
                if (!event.IsPropagating())
                    break;
                if (Element *e = path[i].get()) {
                    event.SetPhase(EventPhase::Bubble);
                    event.SetCurrentElement(e);
                    ElementInternal::CallProcessDefaultAction(e, event);
                }
            }
        }
    }

    const bool propagating = event.IsPropagating();
    if (ci)
        ci->EndDispatch();
    return propagating;
}

} // namespace Rml
