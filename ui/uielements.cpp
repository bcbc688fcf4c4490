/*
 * uielements.cpp -- the "actionbtn" prompt image and the "data" shorthand.
 */
#include "ui/uielements.h"

#include <RmlUi/Core/ElementDocument.h>
#include <RmlUi/Core/ElementUtilities.h>

#include "ui/uicommon.h"

namespace {

const char *const kDirectionActions[] = {"up", "down", "left", "right", "up_down", "left_right", "all_dirs"};

bool IsDirectionName(const std::string &action)
{
    for (const char *name : kDirectionActions)
        if (action == name)
            return true;
    return false;
}

} // namespace

bool UI_IsSafePromptName(const std::string &name)
{
    return name.find("..") == std::string::npos && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool UI_IsSafeDataHandle(const std::string &handle)
{
    return handle.find("}}") == std::string::npos && handle.find("{{") == std::string::npos &&
           handle.find('\0') == std::string::npos;
}

ActionBtnElement::ActionBtnElement(const Rml::String &tag) : Rml::ElementImage(tag)
{
}

ActionBtnElement::~ActionBtnElement() = default;

std::string ActionBtnElement::GetPromptImagePath()
{
    std::string folder = deviceSeen == 1 ? "xbox" : "pc";
    if (!platformName.empty())
        folder = platformName;
    if (IsDirectionName(actionName))
        folder = "common";
    imageSource = "controller/" + folder + "/ui_prompt_" + folder + "_" + actionName + ".tga";
    return imageSource;
}

bool ActionBtnElement::LoadTexture()
{
    texture_dirty = false;
    geometry_dirty = true;
    dimensions_scale = 1.f;
    const std::string source = GetPromptImagePath();
    if (source.empty()) {
        texture = Rml::Texture();
        return false;
    }
    Rml::String url;
    if (Rml::ElementDocument *document = GetOwnerDocument())
        url = document->GetSourceURL();
    texture.Set(source, url);
    dimensions_scale = Rml::ElementUtilities::GetDensityIndependentPixelRatio(this);
    return true;
}

void ActionBtnElement::OnUpdate()
{
    Rml::ElementImage::OnUpdate();
    if (UIPadInputActive != deviceSeen) {
        deviceSeen = UIPadInputActive;
        LoadTexture();
    }
}

void ActionBtnElement::OnRender()
{
    Rml::ElementImage::OnRender();
}

void ActionBtnElement::OnAttributeChange(const Rml::ElementAttributes &changed_attributes)
{
    Rml::ElementImage::OnAttributeChange(changed_attributes);
    bool valid_action = false;
    for (const auto &entry : changed_attributes) {
        if (entry.first != "platform" && entry.first != "action")
            continue;
        const std::string value = entry.second.Get<Rml::String>();
        if (value.empty())
            continue;
        if (!UI_IsSafePromptName(value)) {
            Rml::Log::Message(Rml::Log::LT_ERROR, "actionbtn: the %s \"%s\" is refused: a prompt name holds no path.",
                              entry.first.c_str(), value.c_str());
            continue;
        }
        if (entry.first == "platform") {
            platformName = value;
            LoadTexture();
        } else {
            actionName = value;
            LoadTexture();
            valid_action = true;
        }
    }
    if (!valid_action)
        SetInnerRML(UI_ACTIONBTN_INVALID_RML);
}

DataElement::DataElement(const Rml::String &tag) : Rml::Element(tag)
{
}

DataElement::~DataElement() = default;

void DataElement::OnAttributeChange(const Rml::ElementAttributes &changed_attributes)
{
    Rml::Element::OnAttributeChange(changed_attributes);
    auto found = changed_attributes.find("handle");
    if (found == changed_attributes.end())
        return;
    const std::string value = found->second.Get<Rml::String>();
    if (value.empty())
        return;
    if (!UI_IsSafeDataHandle(value)) {
        Rml::Log::Message(Rml::Log::LT_ERROR, "data: the handle \"%s\" is refused: it would close its binding.",
                          value.c_str());
        return;
    }
    SetInnerRML("{{" + value + "}}");
}
