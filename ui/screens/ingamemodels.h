/*
 * ingamemodels.h -- the four data models of the in-game document:
 *  - PickupsUIModel "pickups": the game's counters for the heads-up panels, read live,
 *    with a per-frame change check that marks a changed counter dirty so that its panel
 *    slides in;
 *  - IngameUIModel "ui_ingame": the active menu state, the panel flag, whether the game
 *    is paused and whether secrets and the debug options are unlocked;
 *  - BossUIModel "boss": the boss of the running fight (portrait, name token, strat
 *    name) and its health bar;
 *  - SecretsUIModel "secrets": the five secrets' rows (unlocked, switched on).
 * Each is a plain class that makes its model in the context under the name it is given
 * and removes it by that name when it goes. None binds the common bindings; the in-game
 * screen binds them and its event callbacks into "ui_ingame" and "secrets" itself.
 *
 * Platform services: the UI library; the in-game link (ingamelink.h) and the menus' link
 * (uilink.h) for the game's values.
 */
#pragma once

#include <RmlUi/Core.h>

#include <stdint.h>

#include <string>
#include <vector>

class IngameBoss;

/* Model names of the in-game document. */
#define PICKUPS_MODEL_NAME "pickups"
#define INGAME_MODEL_NAME "ui_ingame"
#define BOSS_MODEL_NAME "boss"
#define SECRETS_MODEL_NAME "secrets"

#define PICKUPS_JIGSAW_PIECES 8
#define SECRETS_COUNT 5
#define BOSS_ID_MAX 10 /* ids 0..10 have a portrait and a name */

/* The "onscreen" state the in-game screen's model starts in: the overlay. */
#define INGAME_MODEL_START_MENU 4

class PickupsUIModel {
public:
    PickupsUIModel(Rml::Context *context, std::string name);
    ~PickupsUIModel();
    PickupsUIModel(const PickupsUIModel &) = delete;
    PickupsUIModel &operator=(const PickupsUIModel &) = delete;

    /* Marks dirty each counter that differs from the value seen last, and remembers it. */
    void Update(float dt);
    bool IsPickupCountDirty();
    bool IsPlayerLivesDirty();
    bool IsPlimmCountDirty();
    /* Any of the five letter variables. */
    bool IsBonusDirty();
    /* Each marks its variable dirty on every call, then stores the flag. */
    void SetPlimmCountVisible(bool visible);
    void SetJigsawCountVisible(bool visible);
    bool IsPlimmCountVisible() const { return plimmCountVisible; }
    bool IsJigsawCountVisible() const { return jigsawCountVisible; }
    Rml::DataModelHandle GetModelHandle() const { return handle; }

private:
    Rml::Context *context;
    std::string modelName;
    Rml::DataModelHandle handle;
    uint32_t lastPickupCount = 0;
    uint32_t lastPickupTotal = 0;
    uint32_t lastPlimmCount = 0;
    uint32_t lastPlayerLives = 0;
    uint32_t lastKey = 0;
    uint32_t lastLittleKey = 0;
    uint32_t lastBonus = 0;
    bool plimmCountVisible = true;
    bool jigsawCountVisible = false;
};

class IngameUIModel {
public:
    IngameUIModel(Rml::Context *context, std::string name);
    ~IngameUIModel();
    IngameUIModel(const IngameUIModel &) = delete;
    IngameUIModel &operator=(const IngameUIModel &) = delete;

    Rml::DataModelConstructor &GetModelConstructor() { return constructor; }
    Rml::DataModelHandle GetModelHandle() const { return handle; }
    int GetActiveMenu() const { return activeMenu; }
    /* Marks "game_paused" dirty, stores the index, marks "active_menu" dirty: on every
     * call, also for the index already active. */
    void SetActiveMenu(int menu);
    /* Stores the flag and marks "panel_visible" dirty (on every call). */
    void SetPanelVisible(bool visible);
    bool IsPanelVisible() const { return panelVisible; }

private:
    Rml::Context *context;
    std::string modelName;
    Rml::DataModelHandle handle;
    Rml::DataModelConstructor constructor;
    int activeMenu = INGAME_MODEL_START_MENU;
    bool panelVisible = false;
};

class BossUIModel {
public:
    BossUIModel(Rml::Context *context, std::string name);
    ~BossUIModel();
    BossUIModel(const BossUIModel &) = delete;
    BossUIModel &operator=(const BossUIModel &) = delete;

    /* A tracker becomes the current boss when none is shown or it is the one shown (every
     * variable marked dirty); another tracker while one is shown changes nothing. Null
     * marks everything dirty, empties the bar and clears the boss. */
    void SetBoss(IngameBoss *tracker);
    /* cells entries: 1 for each index below filled, else 0; "boss_health_bar" dirty. */
    void SetHealthBar(uint32_t filled, int32_t cells);
    /* The current boss's portrait path and name token; empty without a boss or for an id
     * outside 0..10. */
    std::string GetIconPath() const;
    std::string GetNameToken() const;
    IngameBoss *GetBoss() const { return currentBoss; }
    const std::vector<int32_t> &GetHealthBar() const { return healthCells; }
    Rml::DataModelHandle GetModelHandle() const { return handle; }

private:
    void DirtyAll();
    Rml::Context *context;
    std::string modelName;
    Rml::DataModelHandle handle;
    IngameBoss *currentBoss = nullptr;
    std::vector<int32_t> healthCells;
};

class SecretsUIModel {
public:
    struct SecretData {
        int32_t enabled; /* 1 when the secret is unlocked */
        int32_t on;      /* 1 when it is switched on */
    };

    SecretsUIModel(Rml::Context *context, std::string name);
    ~SecretsUIModel();
    SecretsUIModel(const SecretsUIModel &) = delete;
    SecretsUIModel &operator=(const SecretsUIModel &) = delete;

    Rml::DataModelConstructor &GetModelConstructor() { return constructor; }
    Rml::DataModelHandle GetModelHandle() const { return handle; }
    /* Marks "secrets" dirty and reads the rows from bits 0..4 of the game's masks. */
    void Refresh();
    /* False for an index outside 0..4. */
    bool IsSecretOn(int32_t index) const;
    /* Sets a row's switch (not the game's mask); an index outside 0..4 does nothing, not
     * even mark the list dirty. */
    void SetSecretOn(int32_t index, bool on);
    /* The first unlocked row, or -1. */
    int32_t GetFirstEnabled() const;
    const std::vector<SecretData> &GetSecrets() const { return secrets; }

private:
    Rml::Context *context;
    std::string modelName;
    Rml::DataModelHandle handle;
    Rml::DataModelConstructor constructor;
    std::vector<SecretData> secrets;
};
