/*
 * The public API as the UI code uses it: custom elements through instancers, a subclassed
 * image element, a font engine with every virtual, data-model bindings of the kinds the
 * screens bind, transforms read and written.
 */
#include "tests/platform/rml/support/rml_test_support.h"

#include <array>

using namespace RmlTest;

namespace {

/* An image element that supplies its own source, as the game's prompt buttons do. */
class PromptImage : public Rml::ElementImage {
public:
    explicit PromptImage(const Rml::String &tag) : Rml::ElementImage(tag) {}
    std::vector<std::string> seen;
    int loads = 0;

protected:
    void OnAttributeChange(const Rml::ElementAttributes &changed) override
    {
        Rml::ElementImage::OnAttributeChange(changed);
        for (auto &entry : changed)
            seen.push_back(entry.first + "=" + entry.second.Get<Rml::String>());
        if (!changed.count("action"))
            SetInnerRML("INVALID ACTIONBTN RML");
    }
    bool LoadTexture() override
    {
        loads++;
        texture_dirty = false;
        geometry_dirty = true;
        dimensions_scale = 1.f;
        texture.Set("prompt.tga", GetOwnerDocument() ? GetOwnerDocument()->GetSourceURL() : "");
        return true;
    }
};

/* An element whose "handle" attribute becomes a data binding text. */
class HandleElement : public Rml::Element {
public:
    explicit HandleElement(const Rml::String &tag) : Rml::Element(tag) {}

protected:
    void OnAttributeChange(const Rml::ElementAttributes &changed) override
    {
        Rml::Element::OnAttributeChange(changed);
        auto it = changed.find("handle");
        if (it != changed.end() && !it->second.Get<Rml::String>().empty())
            SetInnerRML("{{" + it->second.Get<Rml::String>() + "}}");
    }
};

struct Slot {
    int id = 0;
    Rml::String name;
    std::vector<int> pips;
};

} // namespace

class RmlApiTest : public RmlTest {};

TEST_F(RmlApiTest, InstancedElementsSeeEveryAttributeAtCreation)
{
    Rml::ElementInstancerGeneric<PromptImage> prompts;
    Rml::ElementInstancerGeneric<HandleElement> handles;
    Rml::Factory::RegisterElementInstancer("actionbtn", &prompts);
    Rml::Factory::RegisterElementInstancer("data", &handles);
    /* Layout asks images for their size, so the file is there before the load. */
    render.texture_files["ui/prompt.tga"] = Rml::Vector2i(32, 16);
    auto *doc = Load("ui/a.rml", R"(<rml><body>
        <actionbtn id="b1" action="jump" platform="pc"/>
        <actionbtn id="b2" platform="xbox"/>
        <data id="d" handle="player_lives"/>
        </body></rml>)");
    ASSERT_NE(doc, nullptr);
    auto *b1 = dynamic_cast<PromptImage *>(doc->GetElementById("b1"));
    auto *b2 = dynamic_cast<PromptImage *>(doc->GetElementById("b2"));
    ASSERT_TRUE(b1 && b2);
    std::sort(b1->seen.begin(), b1->seen.end());
    EXPECT_EQ(b1->seen, (std::vector<std::string>{"action=jump", "id=b1", "platform=pc"}));
    EXPECT_EQ(b1->GetNumChildren(), 0);
    ASSERT_EQ(b2->GetNumChildren(), 1);
    EXPECT_EQ(dynamic_cast<Rml::ElementText *>(b2->GetChild(0))->GetText(), "INVALID ACTIONBTN RML");
    Rml::Element *d = doc->GetElementById("d");
    ASSERT_EQ(d->GetNumChildren(), 1);
    EXPECT_EQ(dynamic_cast<Rml::ElementText *>(d->GetChild(0))->GetText(), "{{player_lives}}");
    EXPECT_EQ(d->GetInstancer(), &handles);

    /* The image loads through the override, relative to the document. */
    Rml::Vector2f size;
    float ratio = 0;
    ASSERT_TRUE(b1->GetIntrinsicDimensions(size, ratio));
    EXPECT_EQ(b1->loads, 1);
    EXPECT_EQ(size, Rml::Vector2f(32, 16));
    EXPECT_FLOAT_EQ(ratio, 2.f);
    /* Elements go back through their instancer before it goes. */
    doc->Close();
    context->ReleaseUnloadedDocuments();
}

TEST_F(RmlApiTest, DataModelBindsTheKindsOfVariablesScreensUse)
{
    Rml::DataModelConstructor c = context->CreateDataModel("frontend");
    ASSERT_TRUE(c);
    EXPECT_FALSE(context->CreateDataModel("frontend"));

    int menu_state = 2;
    float volume = 0.5f;
    bool flag = true;
    Rml::String title = "#Title";
    std::array<int, 15> password{};
    std::vector<Slot> slots(3);
    std::vector<std::vector<std::vector<int>>> grid(2, std::vector<std::vector<int>>(2, std::vector<int>(2, 7)));

    auto slot_handle = c.RegisterStruct<Slot>();
    ASSERT_TRUE(slot_handle);
    EXPECT_TRUE(c.RegisterArray<std::vector<int>>());
    slot_handle.RegisterMember("id", &Slot::id).RegisterMember("name", &Slot::name).RegisterMember("pips", &Slot::pips);
    EXPECT_TRUE(c.RegisterArray<std::vector<Slot>>());
    EXPECT_TRUE((c.RegisterArray<std::array<int, 15>>()));
    EXPECT_TRUE(c.RegisterArray<std::vector<std::vector<int>>>());
    EXPECT_TRUE(c.RegisterArray<std::vector<std::vector<std::vector<int>>>>());
    EXPECT_TRUE(c.Bind("menu_state", &menu_state));
    EXPECT_TRUE(c.Bind("volume", &volume));
    EXPECT_TRUE(c.Bind("flag", &flag));
    EXPECT_TRUE(c.Bind("title", &title));
    EXPECT_TRUE(c.Bind("password", &password));
    EXPECT_TRUE(c.Bind("save_slots", &slots));
    EXPECT_TRUE(c.Bind("grid", &grid));
    EXPECT_TRUE(c.BindFunc("is_desktop", [](Rml::Variant &v) { v = true; }));
    int clicks = 0;
    EXPECT_TRUE(c.BindEventCallback("play_sound",
                                    [&clicks](Rml::DataModelHandle, Rml::Event &, const Rml::VariantList &) { clicks++; }));

    /* A second model registering the same types gets refusals, logged, and binds anyway. */
    Rml::DataModelConstructor c2 = context->CreateDataModel("audio");
    system.log.clear();
    EXPECT_FALSE(c2.RegisterStruct<Slot>());
    EXPECT_FALSE(c2.RegisterArray<std::vector<int>>());
    EXPECT_EQ(system.Messages(Rml::Log::LT_ERROR).size(), 2u);
    std::vector<int> volumes(16);
    EXPECT_TRUE(c2.Bind("volume", &volumes));

    Rml::DataModelHandle h = c.GetModelHandle();
    EXPECT_FALSE(h.IsVariableDirty("menu_state"));
    h.DirtyVariable("menu_state");
    EXPECT_TRUE(h.IsVariableDirty("menu_state"));
    system.log.clear();
    h.DirtyVariable("no_such_variable");
    EXPECT_EQ(system.Messages(Rml::Log::LT_WARNING).size(), 1u);
    context->Update();
    EXPECT_FALSE(h.IsVariableDirty("menu_state"));

    EXPECT_TRUE(context->RemoveDataModel("frontend"));
    EXPECT_FALSE(context->RemoveDataModel("frontend"));
    EXPECT_TRUE(context->CreateDataModel("frontend"));
}

TEST_F(RmlApiTest, TransformPrimitivesAreReadAndWritten)
{
    using namespace Rml;
    Transform::PrimitiveList list = {Transforms::ScaleX(1.5f), Transforms::ScaleY(2.f),
                                     Transforms::TranslateX(10.f, Unit::PERCENT), Transforms::TranslateY(4.f)};
    TransformPtr t = Transform::MakeProperty(list);
    Property p(t, Unit::TRANSFORM);
    TransformPtr read = p.Get<TransformPtr>();
    ASSERT_TRUE(read);
    auto primitives = read->GetPrimitives();
    ASSERT_EQ(primitives.size(), 4u);
    EXPECT_EQ(primitives[0].type, TransformPrimitive::SCALEX);
    EXPECT_FLOAT_EQ(primitives[0].scale_x.values[0], 1.5f);
    EXPECT_EQ(primitives[2].translate_x.values[0].unit, Unit::PERCENT);
    primitives[2].translate_x.values[0].number = 30.f;
    primitives[2].translate_x.values[0].unit = Unit::PX;
    auto *doc = context->CreateDocument();
    ASSERT_TRUE(doc->SetProperty(PropertyId::Transform, Property(Transform::MakeProperty(primitives), Unit::TRANSFORM)));
    const Property *back = doc->GetProperty("transform");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Get<TransformPtr>()->GetPrimitives()[2].translate_x.values[0], NumericValue(30.f, Unit::PX));
}
