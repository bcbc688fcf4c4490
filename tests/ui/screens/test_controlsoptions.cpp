/*
 * The controls sub-screen on the title screen's markup: the invert steps with their
 * sounds and what the game hears, the settings read again on entry, the save on every
 * leave, and the pre-fade colour pushed once per entry and taken off by the leave.
 */
#include "tests/ui/screens/screen_fixture.h"
#include "ui/screens/controlsoptions.h"

namespace {

class Controls : public SubScreenTest<ShowControlsController> {
protected:
    void SetUp() override
    {
        SubScreenTest::SetUp();
        if (!IsSkipped())
            Enter("controls", "controls-screen");
        controls = sub.get();
    }
    ShowControlsController *controls = nullptr;
};

TEST_F(Controls, InvertStepsClampWithTheirSoundsAndTheGameHearsOnlyChanges)
{
    game->invert[UI_CAMERA_AXIS_X] = 0;
    game->invert[UI_CAMERA_AXIS_Y] = 1;
    ASSERT_TRUE(controls->Initialize(owner.get(), &entry));
    EXPECT_EQ(controls->GetInvertX(), 0);
    EXPECT_EQ(controls->GetInvertY(), 1);
    Rml::Element *row_x = doc->GetElementById("invert-x");
    Rml::Element *row_y = doc->GetElementById("invert-y");
    ASSERT_TRUE(row_x && row_y);
    struct Case {
        Rml::Element *row;
        int key;
        int x, y;
        std::vector<std::string> sounds;
    } cases[] = {
        {row_x, Rml::Input::KI_LEFT, 0, 1, {"BON_BEEP"}},
        {row_x, Rml::Input::KI_RIGHT, 1, 1, {"SELECT"}},
        {row_x, Rml::Input::KI_RIGHT, 1, 1, {"BON_BEEP"}},
        {row_y, Rml::Input::KI_RIGHT, 1, 1, {"BON_BEEP"}},
        {row_y, Rml::Input::KI_LEFT, 1, 0, {"SELECT"}},
        {row_y, Rml::Input::KI_RETURN, 1, 0, {}},
        {row_x, Rml::Input::KI_UP, 1, 0, {}},
    };
    int i = 0;
    for (const Case &c : cases) {
        TakeSounds();
        Key(c.row, c.key);
        EXPECT_EQ(controls->GetInvertX(), c.x) << i;
        EXPECT_EQ(controls->GetInvertY(), c.y) << i;
        EXPECT_EQ(game->invert[UI_CAMERA_AXIS_X], c.x) << i;
        EXPECT_EQ(game->invert[UI_CAMERA_AXIS_Y], c.y) << i;
        EXPECT_EQ(TakeSounds(), c.sounds) << i;
        i++;
    }
    /* The rows show the values. */
    Context()->Update();
    EXPECT_NE(row_x->GetInnerRML().find("On"), std::string::npos) << row_x->GetInnerRML();
    EXPECT_NE(row_y->GetInnerRML().find("Off"), std::string::npos) << row_y->GetInnerRML();
}

TEST_F(Controls, EveryLeaveSavesAndThePreFadeStaysBalancedAcrossReEntries)
{
    float rgba[4] = {};
    const int depth = RendererPreFadeDepth();
    ASSERT_TRUE(controls->Initialize(owner.get(), &entry));
    ASSERT_EQ(RendererPreFadeDepth(), depth + 1);
    ASSERT_TRUE(RendererGetPreFadeColour(rgba));
    EXPECT_FLOAT_EQ(rgba[3], 0.8f);
    /* Entered again without leaving (the owner re-enters its state). */
    ASSERT_TRUE(controls->Initialize(owner.get(), &entry));
    EXPECT_EQ(RendererPreFadeDepth(), depth + 1);

    EXPECT_TRUE(controls->HandleEscape(UI_ACTION_BACK));
    EXPECT_EQ(RendererPreFadeDepth(), depth);
    EXPECT_EQ(game->Count("save"), 1) << "saved although nothing changed";
    /* A colour pushed by someone else is not taken by a second leave. */
    const float other[4] = {1.f, 0.f, 0.f, 0.5f};
    RendererPushPreFadeColour(other);
    EXPECT_TRUE(controls->HandleEscape(UI_ACTION_BACK));
    EXPECT_EQ(RendererPreFadeDepth(), depth + 1);
    EXPECT_EQ(game->Count("save"), 2);
    RendererPopPreFadeColour();

    /* A failed entry pushes nothing. */
    EXPECT_FALSE(controls->Initialize(nullptr, &entry));
    EXPECT_EQ(RendererPreFadeDepth(), depth);
}

} // namespace
