/*
 * ingamemodels.cpp -- the in-game document's data models.
 */
#include "ui/screens/ingamemodels.h"

#include <SDL.h>

#include "ui/screens/ingamelink.h"
#include "ui/uicommon.h"
#include "ui/uilink.h"

namespace {

/* Makes the model; an empty constructor (logged) when the name is taken. */
Rml::DataModelConstructor MakeModel(Rml::Context *context, const std::string &name, const char *who)
{
    if (!context)
        return Rml::DataModelConstructor();
    Rml::DataModelConstructor constructor = context->CreateDataModel(name);
    if (!constructor)
        SDL_LogError(SDL_LOG_CATEGORY_ERROR, "%s: Data model %s already exists.", who, name.c_str());
    return constructor;
}

void RemoveModel(Rml::Context *context, const std::string &name, const Rml::DataModelHandle &handle)
{
    /* Only a model this object made: a taken name belongs to its first owner. */
    if (context && handle)
        context->RemoveDataModel(name);
}

uint32_t Counter(const int32_t *value)
{
    return value ? (uint32_t)*value : 0u;
}

/* Portrait and name token by boss id. */
const struct {
    const char *icon;
    const char *name;
} kBossTable[BOSS_ID_MAX + 1] = {
    {"boss/zudivu_icon.tga", "#IngameBossNameTooty"},    {"boss/vededo_icon.tga", "#IngameBossNameVededo"},
    {"boss/ridozov_icon.tga", "#IngameBossNameRidozov"}, {"boss/skitta_icon.tga", "#IngameBossNameSkitta"},
    {"boss/raruzev_icon.tga", "#IngameBossNameRaruzev"}, {"boss/cactus_icon.tga", "#IngameBossNameCactus"},
    {"boss/vedudi_icon.tga", "#IngameBossNameVedudi"},   {"boss/zudoz1_icon.tga", "#IngameBossNameZudoz"},
    {"boss/zudoz2_icon.tga", "#IngameBossNameZudoz"},    {"boss/zudoz3_icon.tga", "#IngameBossNameZudoz"},
    {"boss/zudozC_icon.tga", "#IngameBossNameCrysZudoz"},
};

const char *const kBonusVariables[] = {"bonus_b", "bonus_o", "bonus_n", "bonus_u", "bonus_s"};

} // namespace

/* ---------------------------------------------------------------------------------- */
/* "pickups"                                                                          */
/* ---------------------------------------------------------------------------------- */

PickupsUIModel::PickupsUIModel(Rml::Context *context_, std::string name)
    : context(context_), modelName(std::move(name))
{
    Rml::DataModelConstructor c = MakeModel(context, modelName, "PickupsUIModel::PickupsUIModel");
    if (!c)
        return;
    c.BindFunc("pickup_count", [](Rml::Variant &v) { v = (unsigned)Counter(UI_GetIngameLink().pickupCount); });
    c.BindFunc("pickup_total", [](Rml::Variant &v) { v = (unsigned)Counter(UI_GetIngameLink().pickupTotal); });
    c.BindFunc("plimm_count", [](Rml::Variant &v) { v = (unsigned)Counter(UI_GetIngameLink().plimmCount); });
    /* The spare lives: the one being played is not shown. */
    c.BindFunc("player_lives", [](Rml::Variant &v) {
        const uint32_t lives = Counter(UI_GetIngameLink().playerLives);
        v = (unsigned)(lives ? lives - 1 : 0);
    });
    c.BindFunc("key_collected", [](Rml::Variant &v) { v = Counter(UI_GetIngameLink().keyCollected) != 0; });
    c.BindFunc("little_key_collected",
               [](Rml::Variant &v) { v = Counter(UI_GetIngameLink().littleKeyCollected) != 0; });
    c.BindFunc("jigsaw_count", [](Rml::Variant &v) {
        const int32_t *pieces = UI_GetIngameLink().jigsawPieces;
        int count = 0;
        for (int i = 0; pieces && i < PICKUPS_JIGSAW_PIECES; i++)
            count += pieces[i] != 0;
        v = count;
    });
    for (int i = 0; i < 5; i++) {
        const unsigned bit = 1u << i;
        c.BindFunc(kBonusVariables[i],
                   [bit](Rml::Variant &v) { v = (unsigned)(Counter(UI_GetIngameLink().bonusLetters) & bit); });
    }
    c.BindFunc("plimm_count_visible", [this](Rml::Variant &v) { v = plimmCountVisible; });
    c.BindFunc("jigsaw_count_visible", [this](Rml::Variant &v) { v = jigsawCountVisible; });
    handle = c.GetModelHandle();
}

PickupsUIModel::~PickupsUIModel()
{
    RemoveModel(context, modelName, handle);
}

void PickupsUIModel::Update(float)
{
    const IngameGameLink &g = UI_GetIngameLink();
    struct {
        uint32_t live;
        uint32_t *seen;
        const char *variable;
    } const counters[] = {
        {Counter(g.pickupCount), &lastPickupCount, "pickup_count"},
        {Counter(g.pickupTotal), &lastPickupTotal, "pickup_total"},
        {Counter(g.plimmCount), &lastPlimmCount, "plimm_count"},
        {Counter(g.playerLives), &lastPlayerLives, "player_lives"},
        {Counter(g.keyCollected), &lastKey, "key_collected"},
        {Counter(g.littleKeyCollected), &lastLittleKey, "little_key_collected"},
    };
    for (const auto &c : counters) {
        if (c.live == *c.seen)
            continue;
        if (handle)
            handle.DirtyVariable(c.variable);
        *c.seen = c.live;
    }
    const uint32_t bonus = Counter(g.bonusLetters);
    if (bonus != lastBonus) {
        for (const char *name : kBonusVariables)
            if (handle)
                handle.DirtyVariable(name);
        lastBonus = bonus;
    }
}

bool PickupsUIModel::IsPickupCountDirty()
{
    return handle && handle.IsVariableDirty("pickup_count");
}

bool PickupsUIModel::IsPlayerLivesDirty()
{
    return handle && handle.IsVariableDirty("player_lives");
}

bool PickupsUIModel::IsPlimmCountDirty()
{
    return handle && handle.IsVariableDirty("plimm_count");
}

bool PickupsUIModel::IsBonusDirty()
{
    for (const char *name : kBonusVariables)
        if (handle && handle.IsVariableDirty(name))
            return true;
    return false;
}

void PickupsUIModel::SetPlimmCountVisible(bool visible)
{
    if (handle)
        handle.DirtyVariable("plimm_count_visible");
    plimmCountVisible = visible;
}

void PickupsUIModel::SetJigsawCountVisible(bool visible)
{
    if (handle)
        handle.DirtyVariable("jigsaw_count_visible");
    jigsawCountVisible = visible;
}

/* ---------------------------------------------------------------------------------- */
/* "ui_ingame"                                                                        */
/* ---------------------------------------------------------------------------------- */

IngameUIModel::IngameUIModel(Rml::Context *context_, std::string name)
    : context(context_), modelName(std::move(name))
{
    constructor = MakeModel(context, modelName, "IngameUIModel::IngameUIModel");
    if (!constructor)
        return;
    constructor.BindFunc("secrets_unlocked", [](Rml::Variant &v) {
        const IngameGameLink &g = UI_GetIngameLink();
        v = g.secretsUnlocked && g.secretsUnlocked() != 0;
    });
    constructor.BindFunc("debug_unlocked", [](Rml::Variant &v) {
        const uint8_t *flag = UI_GetIngameLink().debugUnlocked;
        v = flag && *flag != 0;
    });
    constructor.Bind("active_menu", &activeMenu);
    constructor.Bind("panel_visible", &panelVisible);
    constructor.BindFunc("game_paused", [](Rml::Variant &v) {
        const UIGameLink &g = UI_GetGameLink();
        v = (unsigned)(g.gamePaused ? g.gamePaused() : 0);
    });
    handle = constructor.GetModelHandle();
}

IngameUIModel::~IngameUIModel()
{
    RemoveModel(context, modelName, handle);
}

void IngameUIModel::SetActiveMenu(int menu)
{
    if (handle)
        handle.DirtyVariable("game_paused");
    activeMenu = menu;
    if (handle)
        handle.DirtyVariable("active_menu");
}

void IngameUIModel::SetPanelVisible(bool visible)
{
    panelVisible = visible;
    if (handle)
        handle.DirtyVariable("panel_visible");
}

/* ---------------------------------------------------------------------------------- */
/* "boss"                                                                             */
/* ---------------------------------------------------------------------------------- */

BossUIModel::BossUIModel(Rml::Context *context_, std::string name) : context(context_), modelName(std::move(name))
{
    Rml::DataModelConstructor c = MakeModel(context, modelName, "BossUIModel::BossUIModel");
    if (!c)
        return;
    UI::RegisterSharedTypes(context);
    c.BindFunc("boss_active", [this](Rml::Variant &v) { v = currentBoss != nullptr; });
    c.BindFunc("boss_icon", [this](Rml::Variant &v) { v = GetIconPath(); });
    c.BindFunc("boss_name", [this](Rml::Variant &v) { v = GetNameToken(); });
    c.Bind("boss_health_bar", &healthCells);
    c.BindFunc("boss_strat_name", [this](Rml::Variant &v) {
        size_t length = 0;
        const char *text = currentBoss ? currentBoss->GetName(&length) : nullptr;
        v = text ? std::string(text, length) : std::string();
    });
    handle = c.GetModelHandle();
}

BossUIModel::~BossUIModel()
{
    RemoveModel(context, modelName, handle);
}

void BossUIModel::DirtyAll()
{
    if (handle)
        handle.DirtyAllVariables();
}

void BossUIModel::SetBoss(IngameBoss *tracker)
{
    if (tracker) {
        /* The first boss shown keeps the panel until it is cleared. */
        if (currentBoss && currentBoss != tracker)
            return;
        DirtyAll();
        currentBoss = tracker;
        return;
    }
    DirtyAll();
    SetHealthBar(0, 0);
    currentBoss = nullptr;
}

void BossUIModel::SetHealthBar(uint32_t filled, int32_t cells)
{
    if (handle)
        handle.DirtyVariable("boss_health_bar");
    healthCells.clear();
    for (int32_t i = 0; i < cells; i++)
        healthCells.push_back((uint32_t)i < filled ? 1 : 0);
}

std::string BossUIModel::GetIconPath() const
{
    const int id = currentBoss ? currentBoss->GetBossId() : -1;
    return id >= 0 && id <= BOSS_ID_MAX ? kBossTable[id].icon : std::string();
}

std::string BossUIModel::GetNameToken() const
{
    const int id = currentBoss ? currentBoss->GetBossId() : -1;
    return id >= 0 && id <= BOSS_ID_MAX ? kBossTable[id].name : std::string();
}

/* ---------------------------------------------------------------------------------- */
/* "secrets"                                                                          */
/* ---------------------------------------------------------------------------------- */

SecretsUIModel::SecretsUIModel(Rml::Context *context_, std::string name)
    : context(context_), modelName(std::move(name)), secrets(SECRETS_COUNT, SecretData{0, 0})
{
    constructor = MakeModel(context, modelName, "SecretsUIModel::SecretsUIModel");
    if (!constructor)
        return;
    if (auto row = constructor.RegisterStruct<SecretData>()) {
        row.RegisterMember("enabled", &SecretData::enabled);
        row.RegisterMember("on", &SecretData::on);
    }
    constructor.RegisterArray<std::vector<SecretData>>();
    constructor.Bind("secrets", &secrets);
    handle = constructor.GetModelHandle();
}

SecretsUIModel::~SecretsUIModel()
{
    RemoveModel(context, modelName, handle);
}

void SecretsUIModel::Refresh()
{
    if (handle)
        handle.DirtyVariable("secrets");
    const IngameGameLink &g = UI_GetIngameLink();
    const uint32_t unlocked = g.secretsUnlocked ? g.secretsUnlocked() : 0;
    const uint32_t on = g.secretsOn ? g.secretsOn() : 0;
    for (int i = 0; i < SECRETS_COUNT; i++) {
        secrets[i].enabled = (int32_t)((unlocked >> i) & 1u);
        secrets[i].on = (int32_t)((on >> i) & 1u);
    }
}

bool SecretsUIModel::IsSecretOn(int32_t index) const
{
    return index >= 0 && index < SECRETS_COUNT && secrets[index].on != 0;
}

void SecretsUIModel::SetSecretOn(int32_t index, bool on)
{
    if (index < 0 || index >= SECRETS_COUNT)
        return;
    if (handle)
        handle.DirtyVariable("secrets");
    secrets[index].on = on ? 1 : 0;
}

int32_t SecretsUIModel::GetFirstEnabled() const
{
    for (int i = 0; i < SECRETS_COUNT; i++)
        if (secrets[i].enabled)
            return i;
    return -1;
}
