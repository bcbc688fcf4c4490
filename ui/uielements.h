/*
 * uielements.h -- the game's own element types for the menu documents:
 *  - "actionbtn": an image of the button prompt for a named input ("action") on the
 *    device the player last used (keyboard "pc" or pad "xbox", or the set named by
 *    "platform"); direction prompts come from the "common" set on every device;
 *  - "data": shorthand for a data-model text, <data handle="name"/> showing {{name}}.
 * The UI root registers both with generic instancers.
 *
 * Attribute values are outside text: an action or platform name that could leave the
 * prompt folder ("..", '/', '\') and a handle that could close the binding ("{{", "}}")
 * are refused with a logged error.
 *
 * Platform services: the UI library.
 */
#pragma once

#include <RmlUi/Core.h>
#include <RmlUi/Core/ElementImage.h>

#include <string>

class ActionBtnElement : public Rml::ElementImage {
public:
    explicit ActionBtnElement(const Rml::String &tag);
    ~ActionBtnElement() override;
    /* The prompt picture's path, relative to the document: "controller/<set>/ui_prompt_
     * <set>_<action>.tga"; stored as the image source. */
    std::string GetPromptImagePath();
    const std::string &GetImageSource() const { return imageSource; }
    int GetDeviceSeen() const { return deviceSeen; }

protected:
    void OnUpdate() override;
    void OnRender() override;
    void OnAttributeChange(const Rml::ElementAttributes &changed_attributes) override;
    bool LoadTexture() override;

private:
    std::string actionName;
    std::string platformName;
    std::string imageSource;
    int deviceSeen = 0;
};

class DataElement : public Rml::Element {
public:
    explicit DataElement(const Rml::String &tag);
    ~DataElement() override;

protected:
    void OnAttributeChange(const Rml::ElementAttributes &changed_attributes) override;
};

/* The text an actionbtn shows when its attributes change without a usable action. */
#define UI_ACTIONBTN_INVALID_RML "INVALID ACTIONBTN RML"

/* True when a prompt name may become part of a path (no "..", no '/' or '\', no NUL). */
bool UI_IsSafePromptName(const std::string &name);
/* True when a data handle may go between "{{" and "}}". */
bool UI_IsSafeDataHandle(const std::string &handle);
