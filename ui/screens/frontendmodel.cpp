/*
 * frontendmodel.cpp -- the title screen's data model.
 */
#include "ui/screens/frontendmodel.h"

#include <SDL.h>
#include <stddef.h>
#include <string.h>

#include "source/csource/app/save.h"
#include "ui/screens/frontendlink.h"

namespace {

/* Option-block bytes the document reads. */
uint8_t OptionByte(size_t offset)
{
    const uint8_t *options = FRONTEND_GetGameLink().options;
    return options ? options[offset] : 0;
}

} // namespace

FrontendUIModel::FrontendUIModel(Rml::Context *context_, std::string name_)
    : context(context_), name(std::move(name_)), saveSlots(FRONTEND_SAVE_SLOTS)
{
    if (!context)
        return;
    if (context->GetDataModel(name)) {
        SDL_LogError(SDL_LOG_CATEGORY_ERROR, "FrontendUIModel::FrontendUIModel: Data model %s already exists.",
                     name.c_str());
        return;
    }
    constructor = context->CreateDataModel(name);
    if (!constructor)
        return;
    ownsModel = true;

    constructor.Bind("menu_state", &menuState);
    constructor.BindFunc("can_skip_publisher",
                         [](Rml::Variant &v) { v = OptionByte(offsetof(OptionBlock, canSkipPublisher)) != 0; });
    constructor.Bind("modal_state", &modalState);
    /* A second model of this name in the same context finds the types registered. */
    if (Rml::StructHandle<SaveSlotData> row = constructor.RegisterStruct<SaveSlotData>()) {
        row.RegisterMember("level", &SaveSlotData::level);
        row.RegisterMember("sublevel", &SaveSlotData::sublevel);
        row.RegisterMember("lives", &SaveSlotData::lives);
        row.RegisterMember("jigsaw_no", &SaveSlotData::jigsaw_no);
        row.RegisterMember("completion", &SaveSlotData::completion);
        row.RegisterMember("achievements", &SaveSlotData::achievements);
    }
    constructor.RegisterArray<std::vector<SaveSlotData>>();
    constructor.Bind("save_slots", &saveSlots);
    constructor.RegisterArray<Password>();
    constructor.Bind("password", &password);
    constructor.BindFunc("debug_unlocked",
                         [](Rml::Variant &v) { v = OptionByte(offsetof(OptionBlock, debugUnlocked)) != 0; });
    constructor.BindFunc("show_delete_prompt", [](Rml::Variant &v) { v = ShowDeletePrompt(); });
    handle = constructor.GetModelHandle();
}

FrontendUIModel::~FrontendUIModel()
{
    if (context && ownsModel)
        context->RemoveDataModel(name);
}

void FrontendUIModel::Dirty(const char *variable)
{
    if (handle)
        handle.DirtyVariable(variable);
}

void FrontendUIModel::SetMenuState(int state)
{
    if (state == menuState)
        return;
    Dirty("menu_state");
    menuState = state;
}

void FrontendUIModel::SetModalState(int modal)
{
    Dirty("modal_state");
    modalState = modal;
}

void FrontendUIModel::SetSaveSlots(const std::vector<SaveSlotData> &rows)
{
    Dirty("save_slots");
    if (&rows != &saveSlots)
        saveSlots = rows;
}

void FrontendUIModel::SetPasswordSymbol(int index, int value)
{
    Dirty("password");
    if (index >= 0 && index < FRONTEND_PASSWORD_LENGTH)
        password[size_t(index)] = value;
}

void FrontendUIModel::ClearPassword()
{
    Dirty("password");
    password.fill(FRONTEND_PASSWORD_CLEARED);
}

bool FrontendUIModel::ShowDeletePrompt()
{
    const uint8_t *progress = FRONTEND_GetGameLink().progress;
    if (!progress)
        return false;
    int32_t completion;
    memcpy(&completion, progress + PROGRESS_PERCENT, sizeof completion);
    return completion != 0 || progress[PROGRESS_ACHIEVEMENTS] == 0;
}
