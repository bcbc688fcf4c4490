/*
 * ElementAnimation.cpp -- keyframe animations and transitions: starting them when an
 * element's style changes, advancing them with the system clock, and their end events.
 */
#include "ElementAnimation.h"

#include <algorithm>
#include <cmath>

#include "ContextInternal.h"
#include "DocumentBuilder.h"
#include "ElementInternal.h"
#include "ElementStyle.h"
#include "StyleSheet.h"
#include "TransformUtilities.h"

namespace Rml {

namespace {

/* A run whose clock is within this of its end has ended: durations are parsed as floats
 * while the clock is a double, and 0.3 s must end at 0.3 s. */
constexpr double kEndTolerance = 1e-5;

double Now()
{
    SystemInterface *system = GetSystemInterface();
    return system ? system->GetElapsedTime() : 0.0;
}

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

/* A transform value, "none" (a keyword) as the empty list; false for anything else. */
bool AsTransform(const Property &p, Transform &out)
{
    if (p.unit == Unit::TRANSFORM) {
        const TransformPtr t = p.value.Get<TransformPtr>();
        out = t ? *t : Transform();
        return true;
    }
    if (p.unit == Unit::KEYWORD) {
        out = Transform();
        return true;
    }
    return false;
}

bool SameValue(const Property &a, const Property &b)
{
    if (a.unit == Unit::TRANSFORM && b.unit == Unit::TRANSFORM) {
        const TransformPtr ta = a.value.Get<TransformPtr>(), tb = b.value.Get<TransformPtr>();
        if (ta && tb)
            return *ta == *tb;
    }
    return a == b;
}

/* The element's value of a property without its animations (own, inherited or default);
 * null when the property has none. */
const Property *BaseValue(Element *e, ElementStyleState &state, PropertyId id)
{
    state.suppress_animated = true;
    const Property *p = e->GetProperty(id);
    state.suppress_animated = false;
    return p;
}

bool BaseValue(Element *e, ElementStyleState &state, PropertyId id, Property &out)
{
    const Property *p = BaseValue(e, state, id);
    if (!p)
        return false;
    out = *p;
    return true;
}

/* The transition entry of the list that applies to id; null when none does. */
const Transition *FindTransition(const TransitionList &list, PropertyId id)
{
    if (list.none || list.transitions.empty())
        return nullptr;
    if (list.all)
        return &list.transitions.front();
    for (const Transition &t : list.transitions)
        if (t.id == id)
            return &t;
    return nullptr;
}

/* Whether a run other than skip writes the property. */
bool Animates(const ElementStyleState &state, PropertyId id, const AnimationRun *skip = nullptr)
{
    for (const AnimationRun &run : state.runs) {
        if (&run == skip)
            continue;
        for (const AnimationTrack &track : run.tracks)
            if (track.id == id)
                return true;
    }
    return false;
}

/* Writes the run's values at time now; true when the run has ended. */
bool Evaluate(Element *e, ElementStyleState &state, AnimationRun &run, double now)
{
    const double elapsed = now - run.start - double(run.delay);
    bool ended = false;
    float progress = 0.f; /* within the current cycle, after alternation */
    if (elapsed >= 0.0) {
        const double duration = double(run.duration);
        const double cycles = duration > 0.0 ? elapsed / duration : 0.0;
        int cycle;
        double fraction;
        if (run.iterations >= 0 && (duration <= 0.0 || elapsed + kEndTolerance >= duration * run.iterations)) {
            ended = true;
            cycle = std::max(0, run.iterations - 1);
            fraction = 1.0;
        } else {
            cycle = int(std::min(std::floor(cycles), 1e9));
            fraction = cycles - std::floor(cycles);
        }
        progress = float(fraction);
        if (run.alternate && (cycle % 2) == 1)
            progress = 1.f - progress;
    }
    for (const AnimationTrack &track : run.tracks) {
        const size_t n = track.positions.size();
        if (n == 0)
            continue;
        size_t i = 0;
        while (i + 2 < n && progress >= track.positions[i + 1])
            i++;
        Property value;
        if (n == 1) {
            value = track.values[0];
        } else {
            const float span = track.positions[i + 1] - track.positions[i];
            float local = span > 0.f ? (progress - track.positions[i]) / span : 1.f;
            local = std::clamp(local, 0.f, 1.f);
            InterpolateProperty(e, track.values[i], track.values[i + 1], run.tween(local), value);
        }
        value.definition = StyleSheetSpecification::GetProperty(track.id);
        state.animated.SetProperty(track.id, value);
    }
    return ended;
}

void RemoveRuns(ElementStyleState &state, bool transitions, PropertyId only = PropertyId::Invalid)
{
    Vector<PropertyId> released;
    for (auto it = state.runs.begin(); it != state.runs.end();) {
        bool match = it->transition == transitions;
        if (match && only != PropertyId::Invalid)
            match = !it->tracks.empty() && it->tracks.front().id == only;
        if (!match) {
            ++it;
            continue;
        }
        for (const AnimationTrack &track : it->tracks)
            released.push_back(track.id);
        it = state.runs.erase(it);
    }
    for (PropertyId id : released)
        if (!Animates(state, id))
            state.animated.RemoveProperty(id);
}

/* mask: the transitionable properties to follow (see TransitionableProperties). */
void StartTransitions(Element *e, ElementStyleState &state, double now, uint32_t mask, bool pending)
{
    static const TransitionList no_transitions;
    const Property *transition_property = BaseValue(e, state, PropertyId::Transition);
    const TransitionList &list = transition_property && transition_property->unit == Unit::TRANSITION
                                     ? transition_property->value.GetReference<TransitionList>()
                                     : no_transitions;
    const bool known = state.base_known;
    const Vector<PropertyId> &transitionable = TransitionableProperties();
    for (size_t bit = 0; bit < transitionable.size(); bit++) {
        if (!(mask & (uint32_t(1) << bit)))
            continue;
        const PropertyId id = transitionable[bit];
        const Property *now_pointer = BaseValue(e, state, id);
        const bool has = now_pointer != nullptr;
        static const Property no_value;
        const Property &now_value = has ? *now_pointer : no_value;
        const Property *before = state.transition_base.GetProperty(id);
        if (known && before && has && !SameValue(*before, now_value)) {
            const Transition *t = FindTransition(list, id);
            /* The transition starts from what shows now: mid-way through a running one. */
            Property from = *before;
            if (const Property *shown = state.animated.GetProperty(id))
                from = *shown;
            Property probe;
            RemoveRuns(state, true, id);
            if (t && t->duration + t->delay > 0.f && InterpolateProperty(e, from, now_value, 0.5f, probe)) {
                AnimationRun run;
                run.transition = true;
                run.name = StyleSheetSpecification::GetPropertyName(id);
                run.start = now;
                run.clock_pending = pending;
                run.duration = t->duration;
                run.delay = t->delay;
                run.tween = t->tween;
                AnimationTrack track;
                track.id = id;
                track.positions = {0.f, 1.f};
                track.values = {from, now_value};
                run.tracks.push_back(std::move(track));
                state.runs.push_back(std::move(run));
                Evaluate(e, state, state.runs.back(), now);
            }
        }
        /* Most restyles change few of these values: the ones kept stay in place. */
        if (has) {
            if (!before || !SameValue(*before, now_value))
                state.transition_base.SetProperty(id, now_value);
        } else if (before) {
            state.transition_base.RemoveProperty(id);
        }
    }
    state.base_known = true;
}

const Keyframes *FindKeyframes(Element *e, const String &name)
{
    ElementDocument *document = e->GetOwnerDocument();
    const DocumentHeader *header = document ? DocumentBuilder::GetHeader(document) : nullptr;
    if (!header || !header->style_sheet)
        return nullptr;
    return header->style_sheet->GetKeyframes(name);
}

void StartAnimations(Element *e, ElementStyleState &state, double now, bool pending)
{
    static const AnimationList no_animations;
    const Property *animation_property = BaseValue(e, state, PropertyId::Animation);
    const AnimationList &list = animation_property && animation_property->unit == Unit::ANIMATION
                                    ? animation_property->value.GetReference<AnimationList>()
                                    : no_animations;
    if (list == state.animation_list)
        return;
    /* A changed list restarts every entry: removing a class and adding it back (with a
     * style update between) plays the animation again. */
    RemoveRuns(state, false);
    state.animation_list = list;
    for (const Animation &animation : list) {
        if (animation.paused)
            continue;
        const Keyframes *keyframes = FindKeyframes(e, animation.name);
        if (!keyframes || keyframes->blocks.empty()) {
            Log::Message(Log::LT_WARNING, "Animation '%s' on %s has no @keyframes.", animation.name.c_str(),
                         e->GetAddress().c_str());
            continue;
        }
        AnimationRun run;
        run.name = animation.name;
        run.start = now;
        run.clock_pending = pending;
        run.duration = animation.duration;
        run.delay = animation.delay;
        run.iterations = animation.num_iterations;
        run.alternate = animation.alternate;
        run.tween = animation.tween;
        Vector<PropertyId> ids;
        for (const KeyframeBlock &block : keyframes->blocks)
            for (const auto &entry : block.properties.GetProperties())
                if (std::find(ids.begin(), ids.end(), entry.first) == ids.end())
                    ids.push_back(entry.first);
        for (PropertyId id : ids) {
            AnimationTrack track;
            track.id = id;
            for (const KeyframeBlock &block : keyframes->blocks)
                if (const Property *p = block.properties.GetProperty(id)) {
                    track.positions.push_back(std::clamp(block.position, 0.f, 1.f));
                    track.values.push_back(*p);
                }
            /* A property missing from the first or last key runs from or to its own value. */
            Property own;
            if (BaseValue(e, state, id, own)) {
                if (track.positions.front() > 0.f) {
                    track.positions.insert(track.positions.begin(), 0.f);
                    track.values.insert(track.values.begin(), own);
                }
                if (track.positions.back() < 1.f) {
                    track.positions.push_back(1.f);
                    track.values.push_back(own);
                }
            }
            run.tracks.push_back(std::move(track));
        }
        state.runs.push_back(std::move(run));
        Evaluate(e, state, state.runs.back(), now);
    }
}

struct EndEvent {
    ObserverPtr element;
    EventId id;
    Dictionary parameters;
};

} // namespace

bool InterpolateProperty(Element *e, const Property &a, const Property &b, float alpha, Property &out)
{
    out = alpha < 0.5f ? a : b;
    if (a.unit == Unit::COLOUR && b.unit == Unit::COLOUR) {
        const Colourb ca = a.value.Get<Colourb>(), cb = b.value.Get<Colourb>();
        auto mix = [alpha](uint8_t x, uint8_t y) {
            return uint8_t(std::clamp(std::lround(Lerp(float(x), float(y), alpha)), 0l, 255l));
        };
        out = Property(Colourb(mix(ca.red, cb.red), mix(ca.green, cb.green), mix(ca.blue, cb.blue),
                               mix(ca.alpha, cb.alpha)),
                       Unit::COLOUR);
        return true;
    }
    if (a.unit == Unit::TRANSFORM || b.unit == Unit::TRANSFORM) {
        Transform ta, tb;
        if (!AsTransform(a, ta) || !AsTransform(b, tb))
            return false;
        auto length = [e](NumericValue v, float base) {
            const Property p(v.number, v.unit);
            return e->ResolveNumericProperty(&p, base);
        };
        Transform result;
        const bool blended = InterpolateTransform(ta, tb, alpha, result, length);
        out = Property(Transform::MakeProperty(result.GetPrimitives()), Unit::TRANSFORM);
        return blended;
    }
    const bool na = Any(a.unit, Unit::NUMBER_LENGTH_PERCENT), nb = Any(b.unit, Unit::NUMBER_LENGTH_PERCENT);
    if (!na || !nb)
        return false;
    const float va = a.value.Get<float>(), vb = b.value.Get<float>();
    if (a.unit == b.unit) {
        out = Property(Lerp(va, vb, alpha), a.unit);
        return true;
    }
    /* A bare number stands for pixels beside a length. */
    auto is_length = [](Unit u) { return Any(u, Unit::LENGTH) || u == Unit::NUMBER; };
    if (is_length(a.unit) && is_length(b.unit) && (a.unit != Unit::NUMBER || b.unit != Unit::NUMBER)) {
        const float pa = a.unit == Unit::NUMBER ? va : e->ResolveNumericProperty(&a, 0.f);
        const float pb = b.unit == Unit::NUMBER ? vb : e->ResolveNumericProperty(&b, 0.f);
        out = Property(Lerp(pa, pb, alpha), Unit::PX);
        return true;
    }
    return false;
}

bool DocumentShown(Element *e)
{
    ElementDocument *document = e->GetOwnerDocument();
    return document && document->GetComputedValues().visibility == Style::Visibility::Visible;
}

void AnimationsOnStyleChange(Element *e, ElementStyleState &state)
{
    const double now = Now();
    /* Runs started by Show or UpdateStyle, or while the document is hidden, wait for the
     * next context update that sees the document shown: their first value read is their
     * start, however long before that the style was resolved. */
    ContextInternal *ci = ContextInternal::Get(e->GetContext());
    const bool pending = !(ci && ci->update_in_progress) || !DocumentShown(e);
    /* Transitions are followed only for what a transition names, in the document's sheet,
     * in e's own style, or in one running: others could never start. */
    uint32_t mask = 0;
    if (ElementDocument *document = e->GetOwnerDocument())
        if (const DocumentHeader *header = DocumentBuilder::GetHeader(document))
            if (header->style_sheet)
                mask |= header->style_sheet->GetTransitionMask();
    if (e->GetLocalStyleProperties().GetNumProperties() > 0)
        if (const Property *p = e->GetLocalStyleProperties().GetProperty(PropertyId::Transition))
            if (p->unit == Unit::TRANSITION)
                mask |= TransitionMaskOf(p->value.Get<TransitionList>());
    const Vector<PropertyId> &transitionable = TransitionableProperties();
    for (const AnimationRun &run : state.runs)
        if (run.transition && !run.tracks.empty())
            for (size_t bit = 0; bit < transitionable.size(); bit++)
                if (transitionable[bit] == run.tracks.front().id)
                    mask |= uint32_t(1) << bit;
    if (mask != 0) {
        StartTransitions(e, state, now, mask, pending);
    } else if (state.base_known) {
        state.transition_base = PropertyDictionary();
        state.base_known = false;
    }
    StartAnimations(e, state, now, pending);
    if (!state.runs.empty() && !state.animation_listed && ci) {
        ci->animated.push_back(ObserverPtr(e));
        state.animation_listed = true;
    }
}

void UpdateAnimations(Context *context)
{
    ContextInternal *ci = ContextInternal::Get(context);
    if (!ci || ci->animated.empty())
        return;
    const double now = Now();
    Vector<EndEvent> events;
    /* Elements leave the list when nothing of theirs runs any more (or they are gone). */
    Vector<ObserverPtr> listed = std::move(ci->animated);
    ci->animated.clear();
    for (ObserverPtr &entry : listed) {
        Element *e = entry.get();
        if (!e)
            continue;
        UniquePtr<ElementStyleState> &state_ptr = ElementInternal::StyleStatePtr(e);
        if (!state_ptr)
            continue;
        ElementStyleState &state = *state_ptr;
        bool changed = false, running = false, released = false;
        const bool shown = DocumentShown(e);
        for (size_t i = 0; i < state.runs.size();) {
            AnimationRun &run = state.runs[i];
            if (run.finished) {
                i++;
                continue;
            }
            running = true;
            if (run.clock_pending) {
                if (!shown) {
                    i++;
                    continue;
                }
                run.start = now;
                run.clock_pending = false;
            }
            changed = true;
            const bool ended = Evaluate(e, state, run, now);
            if (!ended) {
                i++;
                continue;
            }
            EndEvent event{ObserverPtr(e), run.transition ? EventId::Transitionend : EventId::Animationend, {}};
            const double elapsed = double(run.duration) * std::max(1, run.iterations);
            event.parameters["elapsed_time"] = Variant(float(elapsed));
            if (run.transition) {
                /* The element's own value is the end value: the run gives the property back. */
                event.parameters["property_name"] = Variant(run.name);
                const PropertyId id = run.tracks.front().id;
                state.runs.erase(state.runs.begin() + long(i));
                if (!Animates(state, id)) {
                    state.animated.RemoveProperty(id);
                    released = true;
                }
            } else {
                event.parameters["animation_name"] = Variant(run.name);
                run.finished = true;
                i++;
            }
            events.push_back(std::move(event));
        }
        /* A value given back goes to the element's own: worked out in full. */
        if (released)
            ElementInternal::MarkStyleDirty(e);
        else if (changed)
            ElementInternal::MarkAnimatedValuesDirty(e);
        if (running && e->GetContext() == context)
            ci->animated.push_back(std::move(entry));
        else
            state.animation_listed = false;
    }
    /* Listeners may change classes, styles or the tree: the walk is over. */
    for (EndEvent &event : events)
        if (Element *e = event.element.get())
            e->DispatchEvent(event.id, event.parameters);
}

} // namespace Rml
