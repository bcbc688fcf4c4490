/*
 * The audio sub-screen: volume steps with their pips, clamps and sounds, the reset modal,
 * and the saves when the player leaves.
 */
#include "tests/ui/screens/option_fixture.h"
#include "ui/screens/audiooptions.h"
#include "ui/screens/displayoptions.h"
#include "ui/screens/ingamemodels.h"

namespace {

class AudioOptions : public OptionScreens {
protected:
    void SetUp() override
    {
        OptionScreens::SetUp();
        audio = std::make_unique<AudioOptionsController>(context, "audio-options");
        Document("<div data-model='audio-options'><div id='audio-settings'>"
                 "<div data-for='row : volume_settings' data-attr-id='row.id' data-event-keydown='update_volume(row.id)'>"
                 "<span data-for='pip : row.volume' data-class-on='pip == 1'>o</span></div>"
                 "<div id='bad' data-event-keydown=\"update_volume('treble')\"/>"
                 "<div id='none' data-event-keydown='update_volume()'/>"
                 "<div id='open' data-event-click='open_modal()'/></div>"
                 "<div id='audio-modal'><div id='reset-no-button' style='tab-index: auto;' data-event-click='close_modal()'/>"
                 "<div id='reset-yes-button' data-event-click='reset_defaults()'/></div></div>",
                 "audio-settings");
        ASSERT_TRUE(audio->Initialize(owner.get(), &entry));
        Sounds();
    }
    void TearDown() override
    {
        CloseDocument();
        audio.reset();
        OptionScreens::TearDown();
    }
    std::vector<int> Pips(int level)
    {
        std::vector<int> p(16, 0);
        for (int i = 0; i < level; i++)
            p[size_t(i)] = 1;
        return p;
    }
    std::unique_ptr<AudioOptionsController> audio;
};

TEST_F(AudioOptions, StepsClampAtBothEndsAndRebuildTheRow)
{
    struct Case {
        const char *id;
        uint8_t OptionBlock::*level;
        int start, key, after;
        std::string sound;
        const char *call; /* the setter call, or null */
        size_t row;
    } cases[] = {
        {"music-volume", &OptionBlock::musicVolume, 5, 92, 6, kSelect, "music 6", 0},
        {"music-volume", &OptionBlock::musicVolume, 16, 92, 16, kReject, nullptr, 0},
        {"sfx-volume", &OptionBlock::effectsVolume, 0, 90, 0, kReject, nullptr, 1},
        {"sfx-volume", &OptionBlock::effectsVolume, 1, 90, 0, kSelect, "effects 0", 1},
        {"ambient-volume", &OptionBlock::ambienceVolume, 15, 92, 16, kSelect, "ambient 16", 2},
        {"ambient-volume", &OptionBlock::ambienceVolume, 7, 91, 7, "", nullptr, 2}, /* Up: nothing */
    };
    for (const Case &c : cases) {
        fake->options.*c.level = uint8_t(c.start);
        audio->Initialize(owner.get(), &entry);
        context->Update();
        fake->calls.clear();
        Sounds();
        Fire(c.id, c.key);
        EXPECT_EQ(fake->options.*c.level, c.after) << c.id << " " << c.start;
        EXPECT_EQ(Sounds(), c.sound.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.sound}) << c.id;
        EXPECT_EQ(fake->calls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{}) << c.id;
        EXPECT_EQ(audio->GetVolumeSettings()[c.row].volume, Pips(c.after)) << c.id;
        /* A refused step leaves the rows untouched for the document. */
        EXPECT_EQ(audio->GetModelHandle().IsVariableDirty("volume_settings"), c.call != nullptr) << c.id;
    }
    EXPECT_EQ(fake->saves, 0); /* stepping saves nothing */
    /* The pips reach the document. */
    fake->options.ambienceVolume = 16;
    audio->Initialize(owner.get(), &entry);
    Rml::Element *row = doc->GetElementById("ambient-volume");
    int lit = 0;
    for (int i = 0; i < row->GetNumChildren(); i++)
        lit += row->GetChild(i)->IsClassSet("on") ? 1 : 0;
    EXPECT_EQ(lit, 16);
}

TEST_F(AudioOptions, UnknownIdsRejectOnlyForStepKeysAndMissingIdsDoNothing)
{
    Fire("bad", 92);
    Fire("bad", 72);
    Fire("none", 92);
    EXPECT_EQ(Sounds(), std::vector<std::string>{kReject});
    EXPECT_TRUE(fake->calls.empty());
}

TEST_F(AudioOptions, RowsStayThreeInOrderAcrossEntries)
{
    for (int entry_count = 0; entry_count < 3; entry_count++)
        ASSERT_TRUE(audio->Initialize(owner.get(), &entry));
    const auto &rows = audio->GetVolumeSettings();
    ASSERT_EQ(rows.size(), 3u);
    const char *ids[] = {"music-volume", "sfx-volume", "ambient-volume"};
    const char *names[] = {"#CDVolume", "#SFXVolume", "#AmbiVolume"};
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(rows[i].id, ids[i]);
        EXPECT_EQ(rows[i].name, names[i]);
        EXPECT_EQ(rows[i].volume, Pips(11));
    }
}

TEST_F(AudioOptions, ResetModalDimsRestoresSavesAndEscapeOnlyClosesIt)
{
    fake->options.musicVolume = 3;
    Click("open");
    EXPECT_TRUE(audio->IsModalOpen());
    EXPECT_TRUE(owner->suppressNavSound);
    EXPECT_EQ(RendererPreFadeDepth(), 1);
    EXPECT_TRUE(entry.element->IsClassSet("disabled"));
    EXPECT_TRUE(doc->GetElementById("audio-modal")->IsClassSet("onscreen"));
    EXPECT_EQ(context->GetFocusElement(), doc->GetElementById("reset-no-button"));
    EXPECT_EQ(Sounds(), std::vector<std::string>{kStart});

    /* Escape with the modal open closes it and keeps the player here, saving nothing. */
    EXPECT_FALSE(audio->HandleEscape(UI_ACTION_BACK));
    EXPECT_FALSE(audio->IsModalOpen());
    EXPECT_EQ(RendererPreFadeDepth(), 0);
    EXPECT_FALSE(entry.element->IsClassSet("disabled"));
    EXPECT_EQ(fake->saves, 0);
    EXPECT_TRUE(Sounds().empty());

    /* Reset: effects, music, ambience to 11, saved, modal closed, start sound. Twice: the
     * second time every level is 11 already and it still saves. */
    for (int pass = 1; pass <= 2; pass++) {
        Click("open");
        fake->calls.clear();
        Sounds();
        Click("reset-yes-button");
        EXPECT_EQ(fake->calls, (std::vector<std::string>{"effects 11", "music 11", "ambient 11"}));
        EXPECT_EQ(fake->saves, pass);
        EXPECT_FALSE(audio->IsModalOpen());
        EXPECT_EQ(RendererPreFadeDepth(), 0);
        EXPECT_EQ(audio->GetVolumeSettings()[0].volume, Pips(11));
        EXPECT_EQ(Sounds(), std::vector<std::string>{kStart});
    }

    /* The next escape saves and leaves. */
    EXPECT_TRUE(audio->HandleEscape(UI_ACTION_BACK));
    EXPECT_EQ(fake->saves, 3);
}

TEST_F(AudioOptions, ClosingAClosedModalOrOpeningTwiceKeepsTheDimBalanced)
{
    /* A close with nothing open must not pop a dim another screen pushed. */
    const float tally[4] = {0.f, 0.f, 0.f, 0.5f};
    RendererPushPreFadeColour(tally);
    audio->CloseModal();
    EXPECT_EQ(RendererPreFadeDepth(), 1);
    /* Opened again over itself (a re-entry after a reload): one dim for one close. */
    audio->OpenModal();
    ASSERT_TRUE(audio->Initialize(owner.get(), &entry));
    audio->OpenModal();
    EXPECT_EQ(RendererPreFadeDepth(), 2);
    audio->CloseModal();
    EXPECT_EQ(RendererPreFadeDepth(), 1);
    RendererPopPreFadeColour();
}

/* The volume pips, the display lists and the boss's health cells are all int lists in one
 * context: made together, no model registers the type a second time, which the library
 * would log as an error, and each still binds its list. */
TEST_F(AudioOptions, ModelsSharingTheIntListTypeMakeItOnceAndEachBindsIt)
{
    auto display = std::make_unique<DisplayOptionsController>(context, "display-options");
    auto boss = std::make_unique<BossUIModel>(context, "boss");
    EXPECT_EQ(system.Messages(Rml::Log::LT_ERROR), std::vector<std::string>{});

    Rml::DataModelConstructor model = context->GetDataModel("display-options");
    ASSERT_TRUE(model);
    Rml::ElementDocument *levels = context->LoadDocumentFromMemory(
        "<rml><body data-model='display-options'><p id='msaa'>{{msaa_levels.size}} {{msaa_levels[2]}}</p></body></rml>");
    ASSERT_NE(levels, nullptr);
    context->Update();
    EXPECT_EQ(levels->GetElementById("msaa")->GetInnerRML(), "4 4");
    levels->Close();
    context->Update();
    EXPECT_EQ(system.Messages(Rml::Log::LT_ERROR), std::vector<std::string>{});
}

} // namespace
