/*
 * The licence reader on the title screen's markup and the sample licence text: the box's
 * speeds from its height, the held keys, the rest at the top when it opens, the clamp at
 * the top, the end rule (the full scroll height), a new start on every entry, and a text
 * that is missing or empty.
 */
#include "tests/ui/screens/screen_fixture.h"
#include "ui/screens/scrollreader.h"

namespace {

class Reader : public SubScreenTest<ScrollReaderController> {
protected:
    /* The reader on file, entered from a title screen showing its panel. */
    void EnterReader(const std::string &file = "frontend/licenses.txt")
    {
        Enter("licenses", "licenses", file);
        reader = sub.get();
        ASSERT_TRUE(reader->Initialize(owner.get(), &entry));
        ASSERT_NE(reader->GetScrollBox(), nullptr);
        viewer = doc->GetElementById("license-viewer");
        ASSERT_NE(viewer, nullptr);
    }
    ScrollReaderController *reader = nullptr;
    Rml::Element *viewer = nullptr;
};

TEST_F(Reader, AFiveHundredFortyPixelBoxScrollsAtFifteenAndThreeHundredWhileHeld)
{
    EnterReader();
    ASSERT_FLOAT_EQ(reader->GetScrollBox()->GetClientHeight(), 540.f);
    EXPECT_FLOAT_EQ(reader->GetVelocity(), 15.f);
    struct Case {
        int key;
        bool down;
        float velocity;
    } cases[] = {
        {Rml::Input::KI_DOWN, true, 300.f},
        {Rml::Input::KI_UP, false, 300.f}, /* releasing the other direction changes nothing */
        {Rml::Input::KI_DOWN, false, 15.f},
        {Rml::Input::KI_UP, true, -300.f},
        {Rml::Input::KI_DOWN, false, -300.f}, /* Up still held */
        {Rml::Input::KI_LEFT, true, -300.f},
        {Rml::Input::KI_UP, false, 15.f},
    };
    for (const Case &c : cases) {
        Key(viewer, c.key, c.down);
        EXPECT_FLOAT_EQ(reader->GetVelocity(), c.velocity) << c.key << (c.down ? " down" : " up");
    }
}

TEST_F(Reader, TheTextScrollsToItsFullScrollHeightAndRestsThereUntilAKeyMovesIt)
{
    EnterReader();
    EXPECT_NE(reader->GetText().find("Licences of the libraries"), std::string::npos);
    Key(viewer, Rml::Input::KI_UP);
    reader->Update(1.f);
    EXPECT_EQ(reader->GetPosition(), 0.f) << "held at the top";
    Key(viewer, Rml::Input::KI_UP, false);

    Rml::Element *box = reader->GetScrollBox();
    const float height = box->GetScrollHeight();
    ASSERT_GT(height, box->GetClientHeight()) << "the sample text is longer than its box";
    Key(viewer, Rml::Input::KI_DOWN);
    int frames = 0;
    float last = -1.f;
    while (reader->GetPosition() != last && frames < 10000) {
        last = reader->GetPosition();
        reader->Update(0.1f);
        frames++;
    }
    EXPECT_FLOAT_EQ(reader->GetScrollHeight(), height);
    EXPECT_GT(reader->GetPosition(), height);
    EXPECT_LE(reader->GetPosition(), height + 30.f);
    EXPECT_FLOAT_EQ(box->GetScrollTop(), height - box->GetClientHeight()) << "the box shows its last lines";
    Key(viewer, Rml::Input::KI_UP);
    reader->Update(0.1f);
    EXPECT_LT(reader->GetPosition(), last) << "a key moves it again";

    /* Entering again starts at the top at the base speed. */
    ASSERT_TRUE(reader->Initialize(owner.get(), &entry));
    EXPECT_EQ(reader->GetPosition(), 0.f);
    EXPECT_FLOAT_EQ(reader->GetVelocity(), 15.f);
}

/* Opened, the text rests at its top for a few seconds, so its first line is read before
 * it scrolls away under the heading; then it scrolls at the base speed. A key moves it at
 * once, and every opening rests again. */
TEST_F(Reader, TheTextRestsAtItsTopWhenTheReaderOpens)
{
    EnterReader();
    Rml::Element *box = reader->GetScrollBox();
    for (float t = 0.f; t + 0.5f < SCROLL_READER_START_HOLD; t += 0.5f) {
        reader->Update(0.5f);
        ASSERT_EQ(reader->GetPosition(), 0.f) << "after " << t + 0.5f << " s";
        ASSERT_EQ(box->GetScrollTop(), 0.f);
    }
    reader->Update(0.5f);
    reader->Update(1.f);
    EXPECT_FLOAT_EQ(reader->GetPosition(), 15.f);

    /* Left scrolled down, opened again: at the top from its first frame, resting. */
    ASSERT_TRUE(reader->Initialize(owner.get(), &entry));
    EXPECT_EQ(box->GetScrollTop(), 0.f);
    reader->Update(1.f);
    EXPECT_EQ(reader->GetPosition(), 0.f);
    Key(viewer, Rml::Input::KI_DOWN);
    reader->Update(0.1f);
    EXPECT_FLOAT_EQ(reader->GetPosition(), 30.f);
}

/* A missing or empty text is logged and leaves nothing to scroll: the reader stays at
 * its end from the start. */
TEST_F(Reader, AMissingOrEmptyTextIsLoggedAndDoesNotScroll)
{
    struct Case {
        const char *file;
        const char *line;
    } cases[] = {
        {"frontend/no-such-licences.txt", "ScrollReaderController: File frontend/no-such-licences.txt not found."},
        {"frontend/empty-licences.txt", "ScrollReaderController: File frontend/empty-licences.txt is empty."},
    };
    UIFolderWith("frontend/empty-licences.txt", "");
    for (const Case &c : cases) {
        CapturedLog().clear();
        EnterReader(c.file);
        EXPECT_EQ(CountLog(c.line, -SDL_LOG_PRIORITY_ERROR), 1) << c.file;
        EXPECT_TRUE(reader->GetText().empty());
        for (int i = 0; i < 20; i++)
            reader->Update(0.5f);
        EXPECT_EQ(reader->GetPosition(), 0.f) << c.file;
    }
}

} // namespace
