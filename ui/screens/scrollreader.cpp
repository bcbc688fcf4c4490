/*
 * scrollreader.cpp -- the licence reader.
 */
#include "ui/screens/scrollreader.h"

#include <SDL.h>

#include <algorithm>

ScrollReaderController::ScrollReaderController(Rml::Context *context_, std::string model_name, std::string text_file)
    : UITemplateController(context_, std::move(model_name)), textFile(std::move(text_file))
{
    if (UI::ReadUIFile(textFile, scrollText, "ScrollReaderController") && scrollText.empty())
        SDL_LogError(SDL_LOG_CATEGORY_ERROR, "ScrollReaderController: File %s is empty.", textFile.c_str());
    if (!modelConstructor)
        return;
    modelConstructor.Bind("scroll_text", &scrollText);
    modelConstructor.BindEventCallback("update_velocity", &ScrollReaderController::UpdateVelocity, this);
}

float ScrollReaderController::SpeedOf(double per_1080) const
{
    return scrollBox ? (float)((double)scrollBox->GetClientHeight() * per_1080 / 1080.0) : 0.f;
}

void ScrollReaderController::ProcessEvent(Rml::Event &event)
{
    if (event.GetId() == Rml::EventId::Animationend && event.GetCurrentElement())
        event.GetCurrentElement()->SetClass("onscreen", false);
}

bool ScrollReaderController::HandleEscape(int)
{
    return true;
}

void ScrollReaderController::AddGlyphPreloaders(GlyphPreloaderMap &)
{
}

bool ScrollReaderController::Initialize(UIController *owner_, UI::MenuElement *entry_)
{
    if (!UITemplateController::Initialize(owner_, entry_))
        return false;
    scrollBox = entry->element ? entry->element->GetElementById("scroll-box") : nullptr;
    position = 0.f;
    velocity = SpeedOf(SCROLL_READER_BASE_PER_1080);
    holdLeft = SCROLL_READER_START_HOLD;
    if (scrollBox)
        scrollBox->ScrollTo(Rml::Vector2f(0.f, position), Rml::ScrollBehavior::Instant);
    return true;
}

bool ScrollReaderController::Rebind(UIController *owner_, UI::MenuElement *entry_)
{
    if (!UITemplateController::Rebind(owner_, entry_))
        return false;
    scrollBox = entry->element ? entry->element->GetElementById("scroll-box") : nullptr;
    /* The new layout measures its own height; the reader goes on from its place. */
    scrollHeight = 0.f;
    velocity = 0.f;
    if (scrollBox)
        scrollBox->ScrollTo(Rml::Vector2f(0.f, position), Rml::ScrollBehavior::Instant);
    return true;
}

void ScrollReaderController::Update(float dt)
{
    if (!scrollBox)
        return;
    /* Nothing to read: the reader is at its end from the start. */
    if (scrollText.empty())
        return;
    if (scrollHeight == 0.f)
        scrollHeight = scrollBox->GetScrollHeight();
    if (velocity == 0.f)
        velocity = SpeedOf(SCROLL_READER_BASE_PER_1080);
    if (holdLeft > 0.f) {
        holdLeft -= dt;
        return;
    }
    if (position > scrollHeight && velocity > 0.f)
        return;
    position = std::max(0.f, position + velocity * dt);
    scrollBox->ScrollTo(Rml::Vector2f(0.f, position), Rml::ScrollBehavior::Instant);
}

void ScrollReaderController::UpdateVelocity(Rml::DataModelHandle, Rml::Event &event, const Rml::VariantList &arguments)
{
    if (arguments.empty())
        return;
    const int key = event.GetParameter<int>("key_identifier", 0);
    const int pressed = arguments[0].Get<int>();
    if (pressed) {
        if (key == Rml::Input::KI_UP || key == Rml::Input::KI_DOWN)
            holdLeft = 0.f;
        if (key == Rml::Input::KI_UP)
            velocity = -SpeedOf(SCROLL_READER_FAST_PER_1080);
        else if (key == Rml::Input::KI_DOWN)
            velocity = SpeedOf(SCROLL_READER_FAST_PER_1080);
        return;
    }
    if ((key == Rml::Input::KI_UP && velocity < 0.f) || (key == Rml::Input::KI_DOWN && velocity > 0.f))
        velocity = SpeedOf(SCROLL_READER_BASE_PER_1080);
}
