/*
 * The SDL system interface (time, cursor names, cursors and clipboard under a real X
 * video driver) and the translation of SDL events into context calls.
 */
#include <SDL.h>

#include <functional>

#include "platform/rml/src/ElementInternal.h"
#include "tests/platform/rml/support/rml_test_support.h"
#include "ui/systeminterface_sdl.h"

using namespace Rml::Input;

/* The interface reads a counter the test moves: the first reading is the start. */
uint64_t g_counter = 0, g_frequency = 0;

TEST(UiSystemSdl, ElapsedTimeStartsAtZeroAndGrows)
{
    SystemInterface_SDL system;
    system.SetCounter([] { return g_counter; }, [] { return g_frequency; });
    g_frequency = 1000000;
    g_counter = 123456789;
    EXPECT_EQ(system.GetElapsedTime(), 0.0);
    g_counter += 20000;
    EXPECT_DOUBLE_EQ(system.GetElapsedTime(), 0.02);
    g_counter += 1500000;
    EXPECT_DOUBLE_EQ(system.GetElapsedTime(), 1.52);

    /* A counter without a frequency counts in whole units rather than dividing by zero. */
    SystemInterface_SDL bare;
    bare.SetCounter([] { return g_counter; }, [] { return g_frequency; });
    g_frequency = 0;
    EXPECT_EQ(bare.GetElapsedTime(), 0.0);
    g_counter += 3;
    EXPECT_EQ(bare.GetElapsedTime(), 3.0);

    /* SDL's own counter is the default: it starts at zero and does not go back. */
    SystemInterface_SDL real;
    const double first = real.GetElapsedTime();
    EXPECT_EQ(first, 0.0);
    EXPECT_GE(real.GetElapsedTime(), first);
}

TEST(UiSystemSdl, CursorNames)
{
    const struct {
        const char *name;
        int cursor;
    } table[] = {
        {"", UI_CURSOR_DEFAULT},
        {"arrow", UI_CURSOR_DEFAULT},
        {"move", UI_CURSOR_MOVE},
        {"pointer", UI_CURSOR_POINTER},
        {"resize", UI_CURSOR_RESIZE},
        {"cross", UI_CURSOR_CROSS},
        {"text", UI_CURSOR_TEXT},
        {"unavailable", UI_CURSOR_UNAVAILABLE},
        {"rmlui-scroll", UI_CURSOR_MOVE},
        {"rmlui-scroll-up", UI_CURSOR_MOVE},
        {"rmlui-scrol", -1},
        {"Pointer", -1},
        {"hand", -1},
        {"pointer ", -1},
        {"x-rmlui-scroll", -1},
    };
    for (const auto &row : table)
        EXPECT_EQ(UI_CursorForName(row.name), row.cursor) << '"' << row.name << '"';
}

/* Under a real X display (the tests run under Xvfb) SDL makes the system cursors and owns
 * a clipboard: the named cursor becomes current, an unknown name leaves it, and the
 * clipboard round-trips. */
TEST(UiSystemSdl, CursorsAndClipboardUnderX11)
{
    if (!getenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    const char *old_driver = getenv("SDL_VIDEODRIVER");
    std::string saved = old_driver ? old_driver : "";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window *window = SDL_CreateWindow("ui", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    {
        SystemInterface_SDL system;
        system.SetWindow(window);
        EXPECT_EQ(system.GetWindow(), window);
        for (int i = 0; i < UI_CURSOR_COUNT; i++)
            EXPECT_NE(system.GetCursor(i), nullptr) << i;
        EXPECT_EQ(system.GetCursor(UI_CURSOR_COUNT), nullptr);

        system.SetMouseCursor("pointer");
        EXPECT_EQ(SDL_GetCursor(), system.GetCursor(UI_CURSOR_POINTER));
        system.SetMouseCursor("no-such-cursor");
        EXPECT_EQ(SDL_GetCursor(), system.GetCursor(UI_CURSOR_POINTER));
        system.SetMouseCursor("rmlui-scroll-down");
        EXPECT_EQ(SDL_GetCursor(), system.GetCursor(UI_CURSOR_MOVE));
        system.SetMouseCursor("");
        EXPECT_EQ(SDL_GetCursor(), system.GetCursor(UI_CURSOR_DEFAULT));

        system.SetClipboardText("Mirewood \xc3\xa9");
        Rml::String text = "old";
        system.GetClipboardText(text);
        EXPECT_EQ(text, "Mirewood \xc3\xa9");
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (old_driver)
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
}

TEST(UiInput, KeyTable)
{
    const struct {
        int sdl;
        KeyIdentifier key;
    } table[] = {
        {SDLK_SPACE, KI_SPACE},
        {SDLK_0, KI_0}, {SDLK_5, KI_5}, {SDLK_9, KI_9},
        {SDLK_a, KI_A}, {SDLK_m, KI_M}, {SDLK_z, KI_Z},
        {'"', KI_OEM_7}, {'+', KI_OEM_PLUS},
        {SDLK_COMMA, KI_OEM_COMMA}, {SDLK_MINUS, KI_OEM_MINUS}, {SDLK_PERIOD, KI_OEM_PERIOD},
        {SDLK_SLASH, KI_OEM_2}, {SDLK_SEMICOLON, KI_OEM_1}, {SDLK_LEFTBRACKET, KI_OEM_4},
        {SDLK_BACKSLASH, KI_OEM_5}, {SDLK_RIGHTBRACKET, KI_OEM_6}, {SDLK_BACKQUOTE, KI_OEM_3},
        {SDLK_BACKSPACE, KI_BACK}, {SDLK_TAB, KI_TAB}, {SDLK_RETURN, KI_RETURN},
        {SDLK_ESCAPE, KI_ESCAPE}, {SDLK_DELETE, KI_DELETE}, {SDLK_CAPSLOCK, KI_CAPITAL},
        {SDLK_F1, KI_F1}, {SDLK_F12, KI_F12}, {SDLK_F13, KI_F13}, {SDLK_F15, KI_F15},
        {SDLK_SCROLLLOCK, KI_SCROLL}, {SDLK_PAUSE, KI_PAUSE}, {SDLK_INSERT, KI_INSERT},
        {SDLK_HOME, KI_HOME}, {SDLK_PAGEUP, KI_PRIOR}, {SDLK_END, KI_END}, {SDLK_PAGEDOWN, KI_NEXT},
        {SDLK_LEFT, KI_LEFT}, {SDLK_RIGHT, KI_RIGHT}, {SDLK_UP, KI_UP}, {SDLK_DOWN, KI_DOWN},
        {SDLK_NUMLOCKCLEAR, KI_NUMLOCK},
        {SDLK_KP_DIVIDE, KI_DIVIDE}, {SDLK_KP_MULTIPLY, KI_MULTIPLY}, {SDLK_KP_MINUS, KI_SUBTRACT},
        {SDLK_KP_PLUS, KI_ADD}, {SDLK_KP_ENTER, KI_NUMPADENTER},
        {SDLK_KP_1, KI_NUMPAD1}, {SDLK_KP_5, KI_NUMPAD5}, {SDLK_KP_9, KI_NUMPAD9}, {SDLK_KP_0, KI_NUMPAD0},
        {SDLK_KP_PERIOD, KI_DECIMAL}, {SDLK_KP_EQUALS, KI_OEM_NEC_EQUAL},
        {SDLK_HELP, KI_HELP}, {SDLK_CLEAR, KI_CLEAR},
        {SDLK_LCTRL, KI_LCONTROL}, {SDLK_RCTRL, KI_RCONTROL}, {SDLK_LSHIFT, KI_LSHIFT},
        {SDLK_RSHIFT, KI_RSHIFT}, {SDLK_LALT, KI_LMENU}, {SDLK_RALT, KI_RMENU},
        {SDLK_LGUI, KI_LMETA}, {SDLK_RGUI, KI_RMETA},
        /* Keys the UI does not take. */
        {'\'', KI_UNKNOWN}, {'=', KI_UNKNOWN}, {SDLK_F16, KI_UNKNOWN}, {SDLK_PRINTSCREEN, KI_UNKNOWN},
        {SDLK_UNKNOWN, KI_UNKNOWN}, {SDLK_KP_COMMA, KI_UNKNOWN}, {SDLK_MENU, KI_UNKNOWN}, {-1, KI_UNKNOWN},
        {0x7fffffff, KI_UNKNOWN},
    };
    for (const auto &row : table)
        EXPECT_EQ(int(UIConvertKey(row.sdl)), int(row.key)) << "SDL key " << row.sdl;
}

TEST(UiInput, MouseButtonTable)
{
    const int table[][2] = {{SDL_BUTTON_LEFT, 0}, {SDL_BUTTON_RIGHT, 1}, {SDL_BUTTON_MIDDLE, 2},
                            {SDL_BUTTON_X1, 3},   {SDL_BUTTON_X2, 3},    {0, 3}, {255, 3}};
    for (const auto &row : table)
        EXPECT_EQ(UIConvertMouseButton(row[0]), row[1]) << row[0];
}

TEST(UiInput, ModifierTable)
{
    const struct {
        int sdl;
        int bits;
    } table[] = {
        {KMOD_NONE, 0},
        {KMOD_LCTRL, KM_CTRL},
        {KMOD_RCTRL, KM_CTRL},
        {KMOD_LSHIFT, KM_SHIFT},
        {KMOD_RSHIFT, KM_SHIFT},
        {KMOD_LALT, KM_ALT},
        {KMOD_RALT, KM_ALT},
        {KMOD_CAPS, KM_CAPSLOCK},
        {KMOD_NUM, KM_NUMLOCK},
        {KMOD_LSHIFT | KMOD_LCTRL, 3},
        {KMOD_RSHIFT | KMOD_LCTRL | KMOD_RCTRL, 3},
        {KMOD_LGUI | KMOD_RGUI | KMOD_MODE | KMOD_SCROLL, 0}, /* not passed on */
        {KMOD_CTRL | KMOD_SHIFT | KMOD_ALT | KMOD_CAPS | KMOD_NUM, 1 | 2 | 4 | 16 | 32},
    };
    for (const auto &row : table) {
        SDL_SetModState(SDL_Keymod(row.sdl));
        EXPECT_EQ(UIGetKeyModifierState(), row.bits) << std::hex << row.sdl;
    }
    SDL_SetModState(KMOD_NONE);
}

/* Events handed to a context: what reaches the context's root (no focus, no hover) or a
 * box placed by hand under the mouse. */
class UiEventTest : public ::RmlTest::RmlTest {
protected:
    void SetUp() override
    {
        ::RmlTest::RmlTest::SetUp();
        doc = Load("ui/e.rml", R"(<rml><body><div id="box">x</div></body></rml>)");
        ASSERT_NE(doc, nullptr);
        doc->Show();
        box = doc->GetElementById("box");
        Rml::ElementInternal::SetBox(box, Rml::Box(Rml::Vector2f(100, 50)), Rml::Vector2f(10, 10),
                                     Rml::Vector2f(0, 0));
        for (const char *ev : {"keydown", "keyup", "textinput", "mousescroll", "mousemove", "mousedown", "mouseup",
                               "click", "mouseout"})
            context->AddEventListener(ev, &listener);
        listener.on_event = [this](Rml::Event &e) {
            params.push_back(e.GetParameters());
            Rml::Element *target = e.GetTargetElement();
            targets.push_back(e.GetType() + ":" + (target ? target->GetId() : ""));
            if (stop_type == e.GetType())
                e.StopPropagation();
        };
        SDL_SetModState(KMOD_NONE);
    }
    void TearDown() override
    {
        SDL_SetModState(KMOD_NONE);
        ::RmlTest::RmlTest::TearDown();
    }

    std::vector<std::string> log;
    std::vector<Rml::Dictionary> params;
    std::vector<std::string> targets; /* "type:target id" */
    std::string stop_type;
    ::RmlTest::RecordingListener listener{&log};
    Rml::ElementDocument *doc = nullptr;
    Rml::Element *box = nullptr;
};

static SDL_Event KeyEvent(Uint32 type, SDL_Keycode key)
{
    SDL_Event e = {};
    e.type = type;
    e.key.keysym.sym = key;
    return e;
}

TEST_F(UiEventTest, KeysAndText)
{
    SDL_SetModState(SDL_Keymod(KMOD_LSHIFT | KMOD_RCTRL));
    EXPECT_TRUE(UIProcessSDLEvent(context, KeyEvent(SDL_KEYDOWN, SDLK_KP_ENTER)));
    ASSERT_EQ(log, (std::vector<std::string>{"keydown:#root", "textinput:#root"}));
    EXPECT_EQ(params[0]["key_identifier"].Get<int>(), KI_NUMPADENTER);
    EXPECT_EQ(params[0]["shift_key"].Get<int>(), 1);
    EXPECT_EQ(params[0]["ctrl_key"].Get<int>(), 1);
    EXPECT_EQ(params[1]["text"].Get<Rml::String>(), "\n");

    /* Return types a line end too; any other key does not. */
    log.clear();
    params.clear();
    SDL_SetModState(KMOD_NONE);
    UIProcessSDLEvent(context, KeyEvent(SDL_KEYDOWN, SDLK_RETURN));
    UIProcessSDLEvent(context, KeyEvent(SDL_KEYDOWN, SDLK_a));
    UIProcessSDLEvent(context, KeyEvent(SDL_KEYUP, SDLK_a));
    EXPECT_EQ(log, (std::vector<std::string>{"keydown:#root", "textinput:#root", "keydown:#root", "keyup:#root"}));
    EXPECT_EQ(params[0]["key_identifier"].Get<int>(), KI_RETURN);
    EXPECT_EQ(params[2]["key_identifier"].Get<int>(), KI_A);
    EXPECT_EQ(params[2]["shift_key"].Get<int>(), 0);
    EXPECT_EQ(params[3]["key_identifier"].Get<int>(), KI_A);

    /* The result is the AND of both: a consumed line end makes the key consumed. */
    stop_type = "textinput";
    EXPECT_FALSE(UIProcessSDLEvent(context, KeyEvent(SDL_KEYDOWN, SDLK_RETURN)));
    stop_type = "keydown";
    log.clear();
    EXPECT_FALSE(UIProcessSDLEvent(context, KeyEvent(SDL_KEYDOWN, SDLK_KP_ENTER)));
    EXPECT_EQ(log, (std::vector<std::string>{"keydown:#root", "textinput:#root"})); /* both still sent */
    stop_type = "keyup";
    EXPECT_FALSE(UIProcessSDLEvent(context, KeyEvent(SDL_KEYUP, SDLK_a)));

    SDL_Event text = {};
    text.type = SDL_TEXTINPUT;
    strcpy(text.text.text, "\xc3\xa9t\xc3\xa9");
    params.clear();
    EXPECT_TRUE(UIProcessSDLEvent(context, text));
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0]["text"].Get<Rml::String>(), "\xc3\xa9t\xc3\xa9");
}

TEST_F(UiEventTest, MouseWheelWindowAndOthers)
{
    SDL_Event wheel = {};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    EXPECT_TRUE(UIProcessSDLEvent(context, wheel));
    ASSERT_EQ(params.size(), 1u);
    EXPECT_EQ(params[0]["wheel_delta_y"].Get<float>(), -1.0f);
    wheel.wheel.y = -3;
    UIProcessSDLEvent(context, wheel);
    EXPECT_EQ(params[1]["wheel_delta_y"].Get<float>(), 3.0f);

    SDL_Event window = {};
    window.type = SDL_WINDOWEVENT;
    window.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    window.window.data1 = 800;
    window.window.data2 = 600;
    EXPECT_TRUE(UIProcessSDLEvent(context, window));
    EXPECT_EQ(context->GetDimensions(), Rml::Vector2i(800, 600));
    window.window.event = SDL_WINDOWEVENT_RESIZED; /* only size-changed resizes */
    window.window.data1 = 320;
    EXPECT_TRUE(UIProcessSDLEvent(context, window));
    EXPECT_EQ(context->GetDimensions(), Rml::Vector2i(800, 600));

    log.clear();
    for (Uint32 type : {Uint32(SDL_QUIT), Uint32(SDL_CONTROLLERBUTTONDOWN), Uint32(SDL_JOYAXISMOTION)}) {
        SDL_Event other = {};
        other.type = type;
        EXPECT_TRUE(UIProcessSDLEvent(context, other)) << type;
    }
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(UIProcessSDLEvent(nullptr, wheel));
}

TEST_F(UiEventTest, MouseMotionButtonsAndLeave)
{
    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 20;
    motion.motion.y = 30;
    SDL_SetModState(KMOD_LALT);
    EXPECT_TRUE(UIProcessSDLEvent(context, motion));
    EXPECT_EQ(context->GetHoverElement(), box);
    ASSERT_EQ(targets, (std::vector<std::string>{"mousemove:box"}));
    EXPECT_EQ(params[0]["mouse_x"].Get<int>(), 20);
    EXPECT_EQ(params[0]["mouse_y"].Get<int>(), 30);
    EXPECT_EQ(params[0]["alt_key"].Get<int>(), 1);

    SDL_Event button = {};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_RIGHT;
    targets.clear();
    params.clear();
    EXPECT_TRUE(UIProcessSDLEvent(context, button));
    button.type = SDL_MOUSEBUTTONUP;
    EXPECT_TRUE(UIProcessSDLEvent(context, button));
    button.button.button = SDL_BUTTON_LEFT;
    button.type = SDL_MOUSEBUTTONDOWN;
    UIProcessSDLEvent(context, button);
    button.type = SDL_MOUSEBUTTONUP;
    stop_type = "click";
    EXPECT_FALSE(UIProcessSDLEvent(context, button));
    EXPECT_EQ(targets, (std::vector<std::string>{"mousedown:box", "mouseup:box", "mousedown:box", "mouseup:box",
                                                 "click:box"}));
    EXPECT_EQ(params[0]["button"].Get<int>(), 1);
    EXPECT_EQ(params[2]["button"].Get<int>(), 0);

    SDL_Event leave = {};
    leave.type = SDL_WINDOWEVENT;
    leave.window.event = SDL_WINDOWEVENT_LEAVE;
    targets.clear();
    EXPECT_TRUE(UIProcessSDLEvent(context, leave));
    EXPECT_EQ(context->GetHoverElement(), nullptr);
    EXPECT_EQ(targets, (std::vector<std::string>{"mouseout:box"}));
}
