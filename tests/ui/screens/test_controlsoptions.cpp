/*
 * The controls sub-screen on the title screen's markup: the invert steps with their
 * sounds and what the game hears, the settings read again on entry, the save on every
 * leave, the pre-fade colour pushed once per entry and taken off by the leave, and the
 * control layout: the game's bindings read at each entry and shown by their names.
 */
#include <string.h>

#include <algorithm>
#include <string>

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

/* An input's name as config.ini writes it, shown as a player reads it. */
TEST(InputLabel, NamesReadAsTheKeysAndButtonsArePrinted)
{
    const struct {
        const char *name;
        const char *label;
    } cases[] = {
        {"", "-"},
        {"KEY_NONE", "-"},
        {"KEY_Q", "Q"},
        {"KEY_NUMBER_7", "7"},
        {"KEY_F12", "F12"},
        {"KEY_SPACE", "#KeySpace"},
        {"KEY_LSHIFT", "#KeyLeftShift"},
        {"KEY_LCTRL", "#KeyLeftCtrl"},
        {"KEY_NUMPAD_8", "#KeyNumpad 8"},
        {"KEY_NUMPAD_ENTER", "#KeyNumpadEnter"},
        {"KEY_SEMICOLON", ";"},
        {"KEY_PRINTSCR", "Printscr"},
        {"KEY_NUMPAD_ASTERISK", "Numpad Asterisk"},
        {"GP1_BTN_A", "A"},
        {"GP3_BTN_RS", "RS"},
        {"GP1_BTN_DPAD_LEFT", "#PadLeft"},
        {"GP1_BTN_START", "#PadStart"},
        {"GP1_BTN_SELECT", "#PadBack"},
        {"AXIS_GP1_LT", "LT"},
        {"AXIS_GP2_RX", "#PadRightStick"},
        {"AXIS_GP1_LY", "#PadLeftStick"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UI_InputLabel(c.name), c.label) << c.name;
}

/* A list of inputs: a whole group as one, each text once, a chord joined by '+', and
 * several joined by commas (each translated there, as the document translates only one
 * token of a text). */
TEST_F(Controls, AListOfInputsReadsAsItsGroupsAndChords)
{
    const struct {
        const char *names;
        const char *label;
    } cases[] = {
        {"", "-"},
        {"KEY_ESCAPE", "#KeyEscape"},
        {"KEY_UP KEY_DOWN KEY_LEFT KEY_RIGHT", "#KeyArrows"},
        {"GP1_BTN_DPAD_UP GP1_BTN_DPAD_DOWN GP1_BTN_DPAD_LEFT GP1_BTN_DPAD_RIGHT", "#PadDpad"},
        {"AXIS_GP1_LX AXIS_GP1_LY", "#PadLeftStick"},
        {"KEY_UP KEY_DOWN", "Up, Down"},
        {"KEY_Z KEY_X", "Z, X"},
    };
    for (const auto &c : cases) {
        std::string label = UI_InputListLabel(c.names);
        /* Where this fixture's database does not translate, the tokens stay. */
        for (const char *word : {"Up", "Down"})
            if (size_t at = label.find(std::string("#Key") + word); at != std::string::npos)
                label.replace(at, 4 + strlen(word), word);
        EXPECT_EQ(label, c.label) << c.names;
    }
    const std::string chord = UI_InputListLabel("KEY_ALT+KEY_ENTER");
    EXPECT_NE(chord.find(" + "), std::string::npos) << chord;
    const std::string many = UI_InputListLabel("KEY_ENTER KEY_ESCAPE GP1_BTN_START");
    EXPECT_EQ(std::count(many.begin(), many.end(), ','), 2) << many;
}

TEST_F(Controls, TheLayoutShowsTheGamesBindingsAsTheyAreAtEachEntry)
{
    static std::vector<UIControlBinding> bound;
    bound = {{"ControlsJump", "KEY_SPACE", "GP1_BTN_A"}, {"ControlsCameraUp", "KEY_Q", "AXIS_GP1_LT"}};
    UIGameLink link = UI_GetGameLink();
    link.controlBindings = [] { return bound; };
    UI_SetGameLink(&link);
    ASSERT_TRUE(controls->Initialize(owner.get(), &entry));
    ASSERT_EQ(controls->GetBindings().size(), 2u);
    EXPECT_EQ(controls->GetBindings()[0].action, "#ControlsJump");
    EXPECT_EQ(controls->GetBindings()[0].key, "#KeySpace");
    EXPECT_EQ(controls->GetBindings()[1].pad, "LT");

    /* Bound again elsewhere (another config.ini read): the next entry shows it. */
    bound[0].key = "KEY_J";
    bound.push_back({"ControlsStart", "", "GP1_BTN_START"});
    bound.push_back({"ControlsMenuBack", "KEY_ESCAPE", "GP1_BTN_B", true});
    ASSERT_TRUE(controls->Initialize(owner.get(), &entry));
    ASSERT_EQ(controls->GetBindings().size(), 3u);
    EXPECT_EQ(controls->GetBindings()[0].key, "J");
    EXPECT_EQ(controls->GetBindings()[2].key, "-");
    /* A menu's row is listed apart. */
    ASSERT_EQ(controls->GetMenuBindings().size(), 1u);
    EXPECT_EQ(controls->GetMenuBindings()[0].action, "#ControlsMenuBack");
    EXPECT_EQ(controls->GetMenuBindings()[0].pad, "B");
    controls->HandleEscape(UI_ACTION_BACK);
}

} // namespace
