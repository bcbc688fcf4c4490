/*
 * The bonus-content browser's media on its real document, in a game folder of its own:
 * the content scan's numbering and text keys, book and gallery slide classes, carousel
 * steps, zoom and pan with given time steps, films handed to the film player and the
 * way back, the music player's navigation and playing rules over streams whose end the
 * test decides, and the thumbnail grid's mapping and error texts.
 */
#include <SDL.h>

#include <RmlUi/Core.h>
#include <RmlUi/Core/ElementDocument.h>
#include <RmlUi/Core/ElementText.h>
#include <RmlUi/Core/Transform.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "tests/support/test_support.h"
#include "tests/ui/screens/bonus_fixture.h"
#include "tests/ui/ui_fake_game.h"
#include "ui/screens/bonuscontentcontroller.h"
#include "ui/screens/bonuslink.h"
#include "ui/tarqui.h"
#include "ui/tarquiroot.h"

namespace fs = std::filesystem;

/* A track stream of the fake link: what was done to it and whether it has ended. */
struct BonusTrackStream {
    std::string path;
    bool started = false;
    bool atEnd = false;
    int seeks = 0;
};

namespace {

/* Generated child i of e, passing over a list's template. */
Rml::Element *Item(Rml::Element *e, int i)
{
    for (int c = 0; e && c < e->GetNumChildren(); c++)
        if (!e->GetChild(c)->GetAttribute("data-for") && i-- == 0)
            return e->GetChild(c);
    return nullptr;
}

struct FakeMedia {
    std::vector<int> states;
    std::vector<int> music; /* -1 stop, -2 pause, -3 resume, else the track played */
    std::vector<std::vector<std::string>> films;
    std::string filmFolder;
    std::map<std::string, BonusTrackStream *> open;
    int closed = 0;
    float axes[8] = {};
    std::vector<std::string> errors;
    static FakeMedia &Get()
    {
        static FakeMedia media;
        return media;
    }
};

void LogToFake(void *, int, SDL_LogPriority priority, const char *message)
{
    if (priority == SDL_LOG_PRIORITY_ERROR)
        FakeMedia::Get().errors.push_back(message);
}

class BonusMediaTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        real = TestGameDir() + "/remaster/ui";
        if (!fs::exists(real + "/bonus_content.rml"))
            GTEST_SKIP() << "the game folder is not built";
        LinkUiFolderWithoutBonus(real, path("remaster/ui"));
        game = &FakeGame::Install(path("remaster"));
        FakeMedia::Get() = FakeMedia();
        FakeMedia::Get().filmFolder = path("films");
        BonusGameLink link = {};
        link.setGameState = [](int s) { FakeMedia::Get().states.push_back(s); };
        link.stopMusic = [] { FakeMedia::Get().music.push_back(-1); };
        link.playMusic = [](int t) { FakeMedia::Get().music.push_back(t); };
        link.pauseMusic = [] { FakeMedia::Get().music.push_back(-2); };
        link.resumeMusic = [] { FakeMedia::Get().music.push_back(-3); };
        link.filmFolder = [] { return FakeMedia::Get().filmFolder; };
        link.startFilms = [](const std::vector<std::string> &names, int next) {
            FakeMedia::Get().films.push_back(names);
            FakeMedia::Get().states.push_back(next);
            return true;
        };
        /* A file holding "bad" is a damaged track: it does not open. */
        link.openTrack = [](const char *p) -> BonusTrackStream * {
            std::ifstream in(p);
            std::string text;
            if (!in || (std::getline(in, text), text == "bad"))
                return nullptr;
            auto *s = new BonusTrackStream();
            s->path = p;
            FakeMedia::Get().open[fs::path(p).filename().string()] = s;
            return s;
        };
        link.closeTrack = [](BonusTrackStream *s) {
            FakeMedia::Get().open.erase(fs::path(s->path).filename().string());
            FakeMedia::Get().closed++;
            delete s;
        };
        link.startTrack = [](BonusTrackStream *s) {
            s->started = true;
            s->atEnd = false;
        };
        link.stopTrack = [](BonusTrackStream *s) { s->started = false; };
        link.seekTrack = [](BonusTrackStream *s, unsigned long long) { s->seeks++; };
        link.trackAtEnd = [](BonusTrackStream *s) { return s->atEnd; };
        link.trackLength = [](BonusTrackStream *) { return 125.5f; };
        link.padAxis = [](int a) { return FakeMedia::Get().axes[a]; };
        BONUS_SetGameLink(&link);
        SDL_LogGetOutputFunction(&oldLog, &oldLogData);
        SDL_LogSetOutputFunction(LogToFake, nullptr);
        SDL_LogSetPriority(SDL_LOG_CATEGORY_ERROR, SDL_LOG_PRIORITY_ERROR);
        ui = std::make_unique<TarqUI>(nullptr);
        root = ui->GetRoot();
        root->CreateScreens();
        bc = dynamic_cast<BonusContentUIController *>(root->GetScreen(UI_SCREEN_BONUS_CONTENT));
        ASSERT_NE(bc, nullptr);
        root->SwitchScreen(UI_SCREEN_BONUS_CONTENT);
        Frame();
    }
    void TearDown() override
    {
        if (probe)
            probe->Close();
        ui.reset();
        if (oldLog)
            SDL_LogSetOutputFunction(oldLog, oldLogData);
        SDL_LogResetPriorities();
        BONUS_SetGameLink(nullptr);
        UI_SetGameLink(nullptr);
        TempDirTest::TearDown();
    }
    void Frame() { root->Render(1.f / 60.f); }
    void Touch(const std::string &relative, const std::string &text = "x")
    {
        fs::create_directories(fs::path(path(relative)).parent_path());
        std::ofstream(path(relative)) << text;
    }
    void Picture(const std::string &name, const std::string &file)
    {
        Touch("remaster/ui/bonus_content/images/" + name + "/" + file);
    }
    /* A key sent to the event of the "bonus_content" model, as the pages' elements do. */
    void Key(const char *event, int key, bool pressed = true)
    {
        if (!probe) {
            probe = root->GetContext()->LoadDocumentFromMemory(
                "<rml><body data-model=\"bonus_content\">"
                "<div id=\"carousel\" data-event-keydown=\"update_carousel(true)\" "
                "data-event-keyup=\"update_carousel(false)\" data-event-mousescroll=\"update_carousel(false)\" "
                "data-event-mousemove=\"update_carousel(true)\"/>"
                "<div id=\"music\" data-event-keydown=\"update_music_inputs\"/>"
                "<div id=\"thumbs\" data-event-keydown=\"scroll_thumb_grid\"/></body></rml>");
            root->GetContext()->Update();
        }
        Rml::Dictionary p;
        p["key_identifier"] = key;
        const std::string id = event;
        if (id == "wheel") {
            p["wheel_delta_y"] = key;
            p.erase("key_identifier");
            probe->GetElementById("carousel")->DispatchEvent("mousescroll", p);
            return;
        }
        probe->GetElementById(id)->DispatchEvent(pressed ? "keydown" : "keyup", p);
    }
    std::vector<std::string> Paths()
    {
        std::vector<std::string> out;
        for (const BCImageData &i : bc->GetModel()->GetCarousel())
            out.push_back(i.path);
        return out;
    }
    std::vector<std::string> Sounds()
    {
        std::vector<std::string> names;
        for (auto &s : game->sounds)
            names.push_back(s.first);
        game->sounds.clear();
        return names;
    }
    BonusContentUIModel *M() { return bc->GetModel(); }

    std::string real;
    FakeGame *game = nullptr;
    std::unique_ptr<TarqUI> ui;
    TarqUIRoot *root = nullptr;
    BonusContentUIController *bc = nullptr;
    Rml::ElementDocument *probe = nullptr;
    SDL_LogOutputFunction oldLog = nullptr;
    void *oldLogData = nullptr;
};

TEST_F(BonusMediaTest, ScanCountsNumberedFilesFromTheUnnumberedOne)
{
    struct Case {
        std::vector<std::string> files;
        std::vector<std::string> stems;
    } cases[] = {
        {{"CA.tga"}, {"CA"}},
        {{"CA.tga", "CA01.tga"}, {"CA"}},
        {{"CA.tga", "CA02.tga"}, {"CA", "CA02"}},
        {{"CA01.tga", "CA02.tga", "CA04.tga"}, {"CA01", "CA02"}},
        {{}, {}},
    };
    for (const Case &c : cases) {
        fs::remove_all(path("remaster/ui/bonus_content"));
        for (const std::string &f : c.files)
            Picture("ConceptArt", f);
        bc->SetState(BC_STATE_CONCEPT_ART);
        std::vector<std::string> expected;
        for (const std::string &s : c.stems)
            expected.push_back("bonus_content/images/ConceptArt/" + s + ".tga");
        EXPECT_EQ(Paths(), expected) << c.files.size();
        if (!c.stems.empty()) {
            EXPECT_EQ(M()->GetCarouselItem(0).description, "#BCImageDescriptionCA01");
        }
        bc->HandleAction(UI_ACTION_BACK);
    }
    /* Twelve items: two digits up to 9, then the plain number; the probe stops at 13. */
    fs::remove_all(path("remaster/ui/bonus_content"));
    for (int i = 1; i <= 12; i++)
        Picture("ConceptArt", (i < 10 ? "CA0" : "CA") + std::to_string(i) + ".tga");
    int count = 0;
    std::string found;
    const std::string base = path("remaster/ui");
    while (ProbeNumberedFile(base, "bonus_content/images/ConceptArt/CA", ".tga", count, found)) {
    }
    EXPECT_EQ(count, 12);
    EXPECT_EQ(found, "bonus_content/images/ConceptArt/CA13");
    bc->SetState(BC_STATE_CONCEPT_ART);
    ASSERT_EQ(Paths().size(), 12u);
    EXPECT_EQ(Paths()[8], "bonus_content/images/ConceptArt/CA09.tga");
    EXPECT_EQ(Paths()[9], "bonus_content/images/ConceptArt/CA10.tga");
    EXPECT_EQ(M()->GetCarouselItem(11).description, "#BCImageDescriptionCA12");
    EXPECT_EQ(M()->GetCarouselItem(11).name, "#BCMenuTitleConceptArt");
}

TEST_F(BonusMediaTest, TextKeysFollowThePageKind)
{
    for (const char *f : {"Interview01.ogv", "Interview02.ogv"})
        Touch(std::string("films/bonus_content/Interviews/") + f);
    Picture("Interviews", "Interview01.tga");
    Picture("Interviews", "Interview02.tga");
    Touch("films/bonus_content/TestLevels/TL01.ogv");
    Picture("TestLevels", "TL01.tga");
    for (int i = 1; i <= 3; i++)
        Picture("GDD1", "GDD0" + std::to_string(i) + ".tga");

    bc->SetState(BC_STATE_INTERVIEWS);
    ASSERT_EQ(M()->GetVideoCount(), 2);
    EXPECT_EQ(M()->GetVideo(1)->path, "bonus_content/Interviews/Interview02");
    EXPECT_EQ(M()->GetVideo(1)->name, "");
    EXPECT_EQ(M()->GetCarouselItem(1).name, "#BCImageTitleInterview02");
    EXPECT_EQ(M()->GetCarouselItem(1).text_field, "#BCImageTextFieldInterview02");
    EXPECT_EQ(M()->GetCarouselItem(1).description, "#BCImageDescriptionInterview02");
    EXPECT_EQ(bc->GetStateEntry(BC_STATE_INTERVIEWS).elementId, "bc-vid-detailed-screen");
    /* The page itself has the focus, so that its keys reach the carousel. */
    Frame();
    EXPECT_EQ(root->GetContext()->GetFocusElement(), bc->GetStateEntry(BC_STATE_INTERVIEWS).element);
    bc->HandleAction(UI_ACTION_BACK);

    bc->SetState(BC_STATE_TEST_LEVELS);
    ASSERT_EQ(M()->GetVideoCount(), 1);
    EXPECT_EQ(M()->GetCarouselItem(0).name, "#BCMenuTitleTestLevels");
    EXPECT_EQ(M()->GetCarouselItem(0).text_field, "");
    bc->HandleAction(UI_ACTION_BACK);

    /* A book shares its first description. */
    bc->SetState(BC_STATE_GDD);
    ASSERT_EQ(Paths().size(), 3u);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(M()->GetCarouselItem(i).description, "#BCImageDescriptionGDD01") << i;
}

TEST_F(BonusMediaTest, BooksSlideTheirFirstItemsAndTurnTheRestAsPages)
{
    for (int i = 1; i <= 3; i++) {
        Picture("GDD1", "GDD0" + std::to_string(i) + ".tga");
        Picture("Guidebook", "GBJ0" + std::to_string(i) + ".tga");
    }
    for (int i = 1; i <= 30; i++)
        Picture("Patterns", (i < 10 ? "PT0" : "PT") + std::to_string(i) + ".tga");
    struct Case {
        int state;
        int slides; /* items styled as slides; the rest are pages */
        size_t count;
    } cases[] = {{BC_STATE_GDD, 0, 3}, {BC_STATE_GUIDEBOOK, 1, 3}, {BC_STATE_CRAFT_BOOK, 28, 30}};
    for (const Case &c : cases) {
        bc->SetState(c.state);
        ASSERT_EQ(bc->GetLeftSlideClasses().size(), c.count) << c.state;
        for (size_t i = 0; i < c.count; i++) {
            const bool slide = (int)i < c.slides;
            EXPECT_EQ(bc->GetLeftSlideClasses()[i], slide ? "bc-slide-left" : "bc-page-left") << c.state << " " << i;
            EXPECT_EQ(bc->GetRightSlideClasses()[i], slide ? "bc-slide-right" : "bc-page-right") << c.state << " " << i;
        }
        bc->HandleAction(UI_ACTION_BACK);
    }
}

TEST_F(BonusMediaTest, CarouselStepsAndRefusesAtTheEnds)
{
    for (int i = 1; i <= 5; i++)
        Picture("ConceptArt", "CA0" + std::to_string(i) + ".tga");
    bc->SetState(BC_STATE_CONCEPT_ART);
    Frame();
    EXPECT_EQ(M()->GetCarouselItem(0).class_names, "bc-image-visible");
    EXPECT_EQ(M()->GetCarouselItem(1).class_names, "bc-slide-right");
    Key("carousel", Rml::Input::KI_RIGHT);
    Key("carousel", Rml::Input::KI_RIGHT);
    EXPECT_EQ(M()->GetActiveCarouselIndex(), 2u);
    Sounds();
    Key("carousel", Rml::Input::KI_RIGHT);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"SELECT"});
    EXPECT_EQ(M()->GetCarouselItem(2).class_names, "bc-slide-left");
    EXPECT_EQ(M()->GetCarouselItem(4).class_names, "bc-slide-right");
    EXPECT_EQ(M()->GetCarouselItem(3).class_names, "bc-image-visible");
    EXPECT_EQ(M()->GetCarouselItem(1).class_names, "bc-slide-left"); /* kept from before */
    EXPECT_EQ(M()->GetSelectionInfo(), "#BCImageDescriptionCA04");
    Key("carousel", Rml::Input::KI_RIGHT);
    Sounds();
    /* At the last item: refused, but the arrow flashes and motion stops. */
    bc->zoomFrames = 7;
    bc->panVelocity[0] = 1.f;
    bc->GetRootElement()->SetClass("on-right-arrow-select", false);
    Key("carousel", Rml::Input::KI_RIGHT);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"BON_BEEP"});
    EXPECT_EQ(M()->GetActiveCarouselIndex(), 4u);
    EXPECT_TRUE(bc->GetRootElement()->IsClassSet("on-right-arrow-select"));
    EXPECT_EQ(bc->zoomFrames, 0);
    EXPECT_EQ(bc->panVelocity[0], 0.f);
    for (int i = 0; i < 4; i++)
        Key("carousel", Rml::Input::KI_LEFT);
    Key("carousel", Rml::Input::KI_LEFT);
    EXPECT_EQ(M()->GetActiveCarouselIndex(), 0u);
    EXPECT_EQ(Sounds().back(), "BON_BEEP");

    /* Return zooms; the first back leaves the zoom, the second the gallery. */
    Key("carousel", Rml::Input::KI_RETURN);
    EXPECT_EQ(M()->GetScreenType(), BC_SCREEN_CAROUSEL_ZOOMED);
    EXPECT_EQ(M()->GetReturnScreenType(), BC_SCREEN_CAROUSEL);
    bc->HandleAction(UI_ACTION_BACK);
    EXPECT_EQ(M()->GetScreenType(), BC_SCREEN_CAROUSEL);
    EXPECT_EQ(M()->GetState(), BC_STATE_CONCEPT_ART);
    bc->HandleAction(UI_ACTION_BACK);
    EXPECT_EQ(M()->GetState(), BC_STATE_DESIGN);
    EXPECT_TRUE(M()->GetCarousel().empty());
}

TEST_F(BonusMediaTest, ZoomAndPanFollowTheGivenTimeSteps)
{
    /* A real picture, so that the image has a size to pan within. */
    fs::create_directories(path("remaster/ui/bonus_content/images/ConceptArt"));
    fs::copy_file(real + "/bonus_content/images/ConceptArt/CA01.tga",
                  path("remaster/ui/bonus_content/images/ConceptArt/CA01.tga"));
    bc->SetState(BC_STATE_CONCEPT_ART);
    Key("carousel", Rml::Input::KI_RETURN);
    Frame();
    Rml::Element *image = Item(Item(bc->GetDocument()->GetElementById("bc-carousel"), 0), 0);
    ASSERT_NE(image, nullptr);
    /* The picture's own size, as its texture gives it once drawn (this headless root
     * draws nothing, so no texture loads). */
    image->SetAttribute("width", 640);
    image->SetAttribute("height", 480);
    auto prims = [&] { return image->GetProperty("transform")->Get<Rml::TransformPtr>()->GetPrimitives(); };
    auto scale = [&] { return prims()[0].scale_x.values[0]; };
    auto tx = [&] { return prims()[2].translate_x.values[0].number; };
    ASSERT_EQ(prims().size(), 4u);
    const float dt = 0.05f;
    /* A wheel notch towards the player zooms in, 40 steps of one factor each. */
    Key("wheel", -1);
    EXPECT_EQ(bc->zoomFrames, 40);
    float expected = 1.f;
    for (int frame = 0; frame < 3; frame++) {
        bc->UpdateZoomedImage(dt);
        expected *= 1.f + 4.f * dt * 0.5f;
        EXPECT_FLOAT_EQ(scale(), expected) << frame;
    }
    EXPECT_EQ(bc->zoomFrames, 34); /* scale-x and scale-y each count */
    for (int frame = 0; frame < 100; frame++)
        bc->UpdateZoomedImage(dt);
    EXPECT_EQ(bc->zoomFrames, 0);
    const float after_notch = scale();
    /* Held K zooms in until the ceiling. */
    Key("carousel", Rml::Input::KI_K);
    for (int frame = 0; frame < 200; frame++)
        bc->UpdateZoomedImage(dt);
    EXPECT_GT(scale(), after_notch);
    EXPECT_GE(scale(), 8.25f);
    EXPECT_LT(scale(), 8.25f * 1.1f + 0.01f);
    /* Releasing J while zooming in changes nothing; releasing K stops. */
    Key("carousel", Rml::Input::KI_J, false);
    EXPECT_LT(bc->zoomFrames, 0);
    Key("carousel", Rml::Input::KI_K, false);
    EXPECT_EQ(bc->zoomFrames, 0);
    /* A wheel notch away zooms out, never below the floor. */
    for (int n = 0; n < 20; n++) {
        Key("wheel", 1);
        for (int frame = 0; frame < 25; frame++)
            bc->UpdateZoomedImage(dt);
    }
    EXPECT_LE(scale(), 1.24f);
    EXPECT_GT(scale(), 1.24f * 0.9f - 0.01f);

    /* Panning with A moves right by the pan speed, and stops short of half the width. */
    Key("carousel", Rml::Input::KI_A);
    const float before = tx();
    bc->UpdateZoomedImage(dt);
    EXPECT_NEAR(tx() - before, bc->panSpeed * dt * 0.5f, 1e-3f);
    for (int frame = 0; frame < 2000; frame++)
        bc->UpdateZoomedImage(dt);
    const float dh = image->GetProperty("height")->Get<float>() * bc->GetRootElement()->GetClientHeight() / 1080.f;
    Rml::Vector2f dims;
    float ratio = 0.f;
    image->GetIntrinsicDimensions(dims, ratio);
    EXPECT_LT(tx(), dh * ratio / 2.f);
    EXPECT_GT(tx(), dh * ratio / 2.f - bc->panSpeed * dt * 0.5f - 0.01f);
    Key("carousel", Rml::Input::KI_A, false);
    EXPECT_EQ(bc->panVelocity[0], 0.f);
    /* A drag: the first pointer position only records; the second sets a tenth of it. */
    Rml::Dictionary p;
    p["mouse_x"] = 100;
    p["mouse_y"] = 100;
    probe->GetElementById("carousel")->DispatchEvent("mousemove", p);
    EXPECT_EQ(bc->panVelocity[0], 0.f);
    p["mouse_x"] = 130;
    p["mouse_y"] = 80;
    probe->GetElementById("carousel")->DispatchEvent("mousemove", p);
    EXPECT_FLOAT_EQ(bc->panVelocity[0], 3.f);
    EXPECT_FLOAT_EQ(bc->panVelocity[1], -2.f);
}

TEST_F(BonusMediaTest, FilmsGoThroughTheFilmPlayerAndTheListComesBackAsItWas)
{
    /* No film found: logged, nothing started, the list stays. */
    bc->SetState(BC_STATE_INTERVIEWS);
    Key("carousel", Rml::Input::KI_RETURN);
    EXPECT_EQ(FakeMedia::Get().errors, std::vector<std::string>{"BonusContentUIController::PlayVideo: Video not found"});
    EXPECT_TRUE(FakeMedia::Get().films.empty());
    EXPECT_EQ(M()->GetState(), BC_STATE_INTERVIEWS);
    bc->HandleAction(UI_ACTION_BACK);

    for (int i = 1; i <= 3; i++) {
        Touch("films/bonus_content/Interviews/Interview0" + std::to_string(i) + ".ogv");
        Picture("Interviews", "Interview0" + std::to_string(i) + ".tga");
    }
    bc->SetState(BC_STATE_INTERVIEWS);
    Key("carousel", Rml::Input::KI_RIGHT);
    Key("carousel", Rml::Input::KI_RIGHT);
    Key("carousel", Rml::Input::KI_RETURN);
    ASSERT_EQ(FakeMedia::Get().films.size(), 1u);
    EXPECT_EQ(FakeMedia::Get().films[0], std::vector<std::string>{"bonus_content/Interviews/Interview03"});
    EXPECT_EQ(FakeMedia::Get().states.back(), UI_SCREEN_BONUS_CONTENT);
    /* The film plays on its own screen; coming back re-enters the list without a scan. */
    root->SwitchScreen(UI_SCREEN_FMV);
    fs::remove_all(path("films"));
    root->SwitchScreen(UI_SCREEN_BONUS_CONTENT);
    Frame();
    EXPECT_EQ(M()->GetState(), BC_STATE_INTERVIEWS);
    EXPECT_EQ(M()->GetVideoCount(), 3);
    EXPECT_EQ(M()->GetActiveCarouselIndex(), 2u);
    EXPECT_EQ(M()->GetCarouselItem(2).class_names, "bc-image-visible");
    /* Escape clears it, so the next entry scans again (and finds nothing now). */
    bc->HandleAction(UI_ACTION_BACK);
    bc->SetState(BC_STATE_INTERVIEWS);
    EXPECT_EQ(M()->GetVideoCount(), 0);
    bc->HandleAction(UI_ACTION_BACK);

    /* The single film plays at once and the browser comes back on its submenu. */
    Touch("films/bonus_content/TarqCommercial/Commercial01.ogv");
    bc->SetState(BC_STATE_JAPAN);
    bc->SetState(BC_STATE_COMMERCIAL);
    EXPECT_EQ(FakeMedia::Get().films.back(), std::vector<std::string>{"bonus_content/TarqCommercial/Commercial01"});
    EXPECT_EQ(M()->GetState(), BC_STATE_JAPAN);
    EXPECT_FALSE(bc->IsVisible());
    EXPECT_EQ(M()->GetVideoCount(), 0);
}

TEST_F(BonusMediaTest, MusicSelectionMovesByColumnsAndRows)
{
    struct Move {
        int from, key, to; /* to -1: refused */
    };
    struct Album {
        int tracks;
        std::vector<Move> moves;
    } albums[] = {
        {20,
         {{3, Rml::Input::KI_RIGHT, 18},
          {18, Rml::Input::KI_RIGHT, -1},
          {10, Rml::Input::KI_RIGHT, 19},
          {18, Rml::Input::KI_LEFT, 3},
          {3, Rml::Input::KI_LEFT, -1},
          {19, Rml::Input::KI_DOWN, 19},
          {0, Rml::Input::KI_UP, -1}}},
        {12,
         {{0, Rml::Input::KI_RIGHT, -1},
          {11, Rml::Input::KI_RIGHT, -1},
          {11, Rml::Input::KI_DOWN, -1},
          {0, Rml::Input::KI_UP, -1},
          {4, Rml::Input::KI_DOWN, 5}}},
        {0, {{0, Rml::Input::KI_DOWN, -1}, {0, Rml::Input::KI_RIGHT, -1}}},
    };
    MusicUIModel *music = bc->GetMusicModel();
    for (const Album &a : albums) {
        music->SetTracks(std::vector<MusicUIModel::TrackData>((size_t)a.tracks));
        for (const Move &m : a.moves) {
            music->SetSelectedTrackIndex(m.from);
            Sounds();
            Key("music", m.key);
            EXPECT_EQ(music->GetSelectedTrackIndex(), m.to < 0 ? m.from : m.to) << a.tracks << ": " << m.from;
            EXPECT_EQ(Sounds(), std::vector<std::string>{m.to < 0 ? "BON_BEEP" : "SELECT"}) << a.tracks << ": " << m.from;
        }
    }
}

TEST_F(BonusMediaTest, MusicPlaysPausesSwitchesWrapsAndLeavesForTheTitleMusic)
{
    Touch("remaster/media/music/bonus_content/OGS/om01.ogg");
    Touch("remaster/media/music/bonus_content/OGS/om02.ogg", "bad");
    Touch("remaster/media/music/bonus_content/OGS/om03.ogg");
    MusicUIModel *music = bc->GetMusicModel();
    EXPECT_FALSE(music->GetIsPlaying());
    EXPECT_EQ(music->GetPlayingTrackIndex(), -1);
    bc->SetState(BC_STATE_OGS);
    auto &open = FakeMedia::Get().open;
    ASSERT_EQ(music->GetTrackCount(), 3);
    ASSERT_EQ(open.size(), 2u); /* the damaged track stays in the list, silent */
    EXPECT_EQ(music->GetTrack(1)->stream, nullptr);
    EXPECT_EQ(music->GetTrack(1)->length_min, 0);
    EXPECT_EQ(music->GetTrack(0)->length_min, 2);
    EXPECT_EQ(music->GetTrack(0)->length_sec, 5);
    EXPECT_EQ(music->GetTrack(2)->name, "#BCAudioTrackom03");
    EXPECT_EQ(music->GetCoverPath(), "bonus_content/images/Audio/AlbumCover_OGS.tga");
    EXPECT_EQ(FakeMedia::Get().music.front(), -1); /* the title music stopped */
    /* The first track starts. */
    EXPECT_TRUE(open["om01.ogg"]->started);
    EXPECT_TRUE(music->GetIsPlaying());
    EXPECT_EQ(music->GetPlayingName(), "#BCAudioTrackom01");

    /* Return on the playing track pauses the music group; again resumes it. */
    FakeMedia::Get().music.clear();
    Key("music", Rml::Input::KI_RETURN);
    EXPECT_TRUE(music->GetTrack(0)->paused);
    EXPECT_FALSE(music->GetIsPlaying());
    Key("music", Rml::Input::KI_RETURN);
    EXPECT_FALSE(music->GetTrack(0)->paused);
    EXPECT_TRUE(music->GetTrack(0)->playing);
    EXPECT_EQ(FakeMedia::Get().music, (std::vector<int>{-2, -3}));
    /* Pause, then switch: the first rewinds and stops (its pause mark stays). */
    Key("music", Rml::Input::KI_RETURN);
    music->SetSelectedTrackIndex(2);
    Key("music", Rml::Input::KI_RETURN);
    EXPECT_FALSE(open["om01.ogg"]->started);
    EXPECT_EQ(open["om01.ogg"]->seeks, 1);
    EXPECT_TRUE(music->GetTrack(0)->paused);
    EXPECT_TRUE(open["om03.ogg"]->started);
    EXPECT_EQ(music->GetPlayingTrackIndex(), 2);

    /* The end of the last track starts the first; the selection stays. */
    open["om03.ogg"]->atEnd = true;
    bc->Update(1.f / 60.f);
    EXPECT_EQ(music->GetPlayingTrackIndex(), 0);
    EXPECT_TRUE(open["om01.ogg"]->started);
    EXPECT_EQ(music->GetSelectedTrackIndex(), 2);
    EXPECT_FALSE(music->GetTrack(2)->playing); /* only the sounding track shows as playing */
    /* The silent track never ends: the next one waits. */
    open["om01.ogg"]->atEnd = true;
    bc->Update(1.f / 60.f);
    EXPECT_EQ(music->GetPlayingTrackIndex(), 1);
    bc->Update(1.f / 60.f);
    EXPECT_EQ(music->GetPlayingTrackIndex(), 1);

    /* Outside the music pages a finished track stays finished. */
    music->SetSelectedTrackIndex(0);
    Key("music", Rml::Input::KI_RETURN);
    FakeMedia::Get().music.clear();
    bc->HandleAction(UI_ACTION_BACK);
    EXPECT_EQ(M()->GetState(), BC_STATE_OS);
    EXPECT_EQ(FakeMedia::Get().music, std::vector<int>{BC_TITLE_MUSIC_TRACK});
    EXPECT_EQ(music->GetTrackCount(), 0);
    EXPECT_TRUE(open.empty());
    EXPECT_EQ(FakeMedia::Get().closed, 2);
}

/* The prompts a page shows, each as its button's action and its word; Return plays and
 * pauses a track on the music pages, so their prompt says so where the others say Select. */
TEST_F(BonusMediaTest, TheMusicPagesPromptPlayAndPause)
{
    Touch("remaster/media/music/bonus_content/OGS/om01.ogg");
    auto prompts = [&] {
        Frame();
        std::vector<std::string> shown;
        Rml::ElementList found;
        bc->GetDocument()->GetElementsByClassName(found, "prompt");
        for (Rml::Element *p : found) {
            if (!p->IsVisible(true))
                continue;
            std::string action, word;
            for (int i = 0; i < p->GetNumChildren(); i++) {
                Rml::Element *child = p->GetChild(i);
                if (child->GetTagName() == "actionbtn")
                    action = child->GetAttribute<Rml::String>("action", "");
                else if (auto *text = dynamic_cast<Rml::ElementText *>(child))
                    word += text->GetText();
            }
            shown.push_back(action + " " + word);
        }
        return shown;
    };
    const std::vector<std::string> select = {"accept #PromptSelect", "back #PromptBack"};
    EXPECT_EQ(prompts(), select);
    for (int state : {BC_STATE_OGS, BC_STATE_WIP}) {
        bc->SetState(state);
        ASSERT_EQ(M()->GetState(), state);
        EXPECT_EQ(prompts(), (std::vector<std::string>{"accept #PromptPlayPause", "back #PromptBack"})) << state;
        bc->HandleAction(UI_ACTION_BACK);
        EXPECT_EQ(prompts(), select) << "back from " << state;
    }
}

TEST_F(BonusMediaTest, ThumbGridMapsIndicesAndNamesItsErrors)
{
    /* An empty grid: every move and the open fail with their texts. */
    Sounds();
    Key("thumbs", Rml::Input::KI_RIGHT);
    Key("thumbs", Rml::Input::KI_RETURN);
    EXPECT_EQ(FakeMedia::Get().errors,
              (std::vector<std::string>{"BonusContentUIController::SetCurrentThumb: Empty grid.",
                                        "BonusContentUIController::GetCarouselIndex: Index not found."}));
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"BON_BEEP", "START"}));

    BCImageData thumb;
    thumb.path = "t.tga";
    BCThumbGrid grid(2, BCImagePage(3, BCImageRow(4, thumb)));
    M()->SetThumbGrid(grid);
    M()->SetScreenType(BC_SCREEN_THUMB_GRID, BC_SCREEN_CAROUSEL);
    Frame();
    EXPECT_EQ(bc->GetCarouselIndex(1, 2, 3), 23);
    const auto back = bc->ThumbFromCarouselIndex(23);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].page, 1);
    EXPECT_EQ(back[0].row, 2);
    EXPECT_EQ(back[0].col, 3);

    struct Step {
        int page, row, col, key;
        int to_page, to_row, to_col; /* -1: refused with the text */
        const char *error;
    } steps[] = {
        {0, 1, 3, Rml::Input::KI_RIGHT, 1, 1, 0, nullptr},
        {1, 1, 0, Rml::Input::KI_LEFT, 0, 1, 3, nullptr},
        {1, 1, 3, Rml::Input::KI_RIGHT, -1, 0, 0, "BonusContentUIController::SetCurrentThumb: Invalid page."},
        {0, 2, 1, Rml::Input::KI_DOWN, -1, 0, 0, "BonusContentUIController::SetCurrentThumb: Invalid page"},
        {0, 0, 1, Rml::Input::KI_UP, -1, 0, 0, "BonusContentUIController::SetCurrentThumb: Invalid row."},
        {0, 0, 0, Rml::Input::KI_LEFT, -1, 0, 0, "BonusContentUIController::SetCurrentThumb: Invalid page."},
    };
    for (const Step &s : steps) {
        M()->SetActiveThumb((unsigned)s.page, (unsigned)s.row, (unsigned)s.col);
        FakeMedia::Get().errors.clear();
        Sounds();
        Key("thumbs", s.key);
        if (s.to_page < 0) {
            EXPECT_EQ(FakeMedia::Get().errors, std::vector<std::string>{s.error}) << s.page << s.row << s.col;
            EXPECT_EQ(Sounds(), std::vector<std::string>{"BON_BEEP"});
            EXPECT_EQ(M()->GetActiveThumbCol(), s.col);
        } else {
            EXPECT_TRUE(FakeMedia::Get().errors.empty());
            EXPECT_EQ(M()->GetActiveThumbPage(), s.to_page);
            EXPECT_EQ(M()->GetActiveThumbRow(), s.to_row);
            EXPECT_EQ(M()->GetActiveThumbCol(), s.to_col);
            EXPECT_EQ(Sounds(), std::vector<std::string>{"SELECT"});
        }
    }
    /* Vertical carry into shorter rows: 5 -> 3 gives column 1; 3 -> 2 gives the last. */
    BCThumbGrid uneven(1, BCImagePage{BCImageRow(5, thumb), BCImageRow(3, thumb), BCImageRow(2, thumb)});
    M()->SetThumbGrid(uneven);
    Frame();
    M()->SetActiveThumb(0, 0, 2);
    Key("thumbs", Rml::Input::KI_DOWN);
    EXPECT_EQ(M()->GetActiveThumbCol(), 1);
    M()->SetActiveThumb(0, 1, 2);
    Key("thumbs", Rml::Input::KI_DOWN);
    EXPECT_EQ(M()->GetActiveThumbCol(), 1);
    /* Page classes around the current page of three. */
    M()->SetThumbGrid(BCThumbGrid(3, BCImagePage(3, BCImageRow(4, thumb))));
    Frame();
    M()->SetActiveThumb(0, 0, 3);
    Key("thumbs", Rml::Input::KI_RIGHT);
    Rml::Element *pages = bc->GetDocument()->GetElementById("bc-thumb");
    ASSERT_NE(Item(pages, 2), nullptr);
    EXPECT_TRUE(Item(Item(pages, 0), 0)->IsClassSet("bc-slide-left"));
    EXPECT_TRUE(Item(Item(pages, 2), 0)->IsClassSet("bc-slide-right"));
    EXPECT_FALSE(Item(Item(pages, 1), 0)->IsClassSet("bc-slide-left"));
    EXPECT_FALSE(Item(Item(pages, 1), 0)->IsClassSet("bc-slide-right"));
    /* The highlighted thumbnail has the focus. */
    EXPECT_EQ(root->GetContext()->GetFocusElement(), Item(Item(Item(Item(Item(pages, 1), 0), 0), 0), 0));
}

} // namespace
