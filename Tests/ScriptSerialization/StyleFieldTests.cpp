// GUI styles and rect offsets held by script fields: their stored layout
// through the writer, both readers and the type tree, the managed side's
// refresh after a style is read, the nine references a remap meets, and the
// skin's renamed custom styles.
#include <gtest/gtest.h>

#include "Runtime/Mono/ICalls/ManagedObjectHelpers.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Objects/Transfer/AllowNameConversions.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/ScriptSerialization/ScriptingFieldAccess.h"
#include "Tests/ScriptSerialization/ScriptSerializationTestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace ScriptSerializationTest;

namespace StyleFieldTest
{
MonoObject* FieldObject(MonoObject* instance, const char* name)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(instance), name);
    EXPECT_NE(nullptr, field) << name;
    MonoObject* value = nullptr;
    if (field != nullptr)
        mono_field_get_value(instance, field, &value);
    return value;
}

template<class T>
T* NativeOf(MonoObject* wrapper)
{
    return static_cast<T*>(NativeObjectOfScriptingWrapper(wrapper));
}

GUIStyle* StyleElement(MonoObject* instance, const char* arrayField, int index)
{
    MonoArray* array = reinterpret_cast<MonoArray*>(FieldObject(instance, arrayField));
    return array != nullptr ? NativeOf<GUIStyle>(mono_array_get(array, MonoObject*, index)) : nullptr;
}

// The text of a default style as the probe prints it.
std::string DefaultStyleText()
{
    return "<style \"\" refs=0,0,0,0,0,0,0,0,0 normalText=0/1 offsets=0,0,0,0;0,0,0,0;0,0,0,0;0,0,0,0 font=0/0 align=0 wrap=0 "
           "rich=1 clip=0 image=0 content=0,0 fixed=0,0 stretch=10 fontObject=null>";
}

class StyleFields : public ScriptFixture
{
protected:
    static void SetUpTestSuite()
    {
        ScriptFixture::SetUpTestSuite();
        InitializeStdConverters();
    }
    void SetUp() override
    {
        font = MonoCreateGameObject("Font");
        ASSERT_NE(nullptr, font);
        fontID = font->GetInstanceID();
    }
    void TearDown() override
    {
        if (font != nullptr)
            DestroyObjectHighLevel(font, false);
    }
    std::string FontName() const { return "GameObject#" + std::to_string(fontID); }

    // Every member of the style away from its default, the font included.
    Held FilledStyled()
    {
        Held styled = NewScript("Styled");
        GUIStyle& style = *NativeOf<GUIStyle>(FieldObject(styled.Get(), "style"));
        style.m_Name = "box";
        style.m_States[4].textColor = ColorRGBAf(1.0f, 0.5f, 0.25f, 0.75f);
        style.m_Offsets[0] = RectOffset{1, 2, 3, 4};
        style.m_Offsets[3] = RectOffset{-1, -2, -3, -4};
        style.m_Font.SetInstanceID(fontID);
        style.m_FontSize = 12;
        style.m_FontStyle = 1;
        style.m_Alignment = 4;
        style.m_WordWrap = true;
        style.m_RichText = false;
        style.m_TextClipping = 1;
        style.m_ImagePosition = 2;
        style.m_ContentOffset = Vector2f(3.0f, 4.5f);
        style.m_FixedWidth = 10.0f;
        style.m_FixedHeight = 20.0f;
        style.m_StretchWidth = false;
        style.m_StretchHeight = true;
        *NativeOf<RectOffset>(FieldObject(styled.Get(), "offset")) = RectOffset{5, 6, 7, 8};
        StyleElement(styled.Get(), "styles", 0)->m_Name = "first";
        StyleElement(styled.Get(), "styles", 0)->m_Font.SetInstanceID(fontID);
        return styled;
    }
    std::string FilledStyleText() const
    {
        return "<style \"box\" refs=0,0,0,0,0,0,0,0," + std::to_string(fontID) +
               " normalText=0/1 offsets=1,2,3,4;0,0,0,0;0,0,0,0;-1,-2,-3,-4 font=12/1 align=4 wrap=1 rich=0 clip=1 image=2 "
               "content=3,4.5 fixed=10,20 stretch=01 fontObject=";
    }

    Vezod::GameObject* font = nullptr;
    int fontID = 0;
};
}  // namespace StyleFieldTest

using namespace StyleFieldTest;

// The writer's bytes are what the native reader consumes and what the tree
// lays out; both readers load the same values, null fields and elements get
// default objects, and each style read has taken its font afterwards.
TEST_F(StyleFields, WriterReadersAndTreeAgree)
{
    Held source = FilledStyled();
    std::vector<uint8_t> bytes = WriteFields(source.Get());
    TypeTree tree;
    BuildScriptTree(source.Get(), tree);
    EXPECT_EQ(bytes.size(), TreeLayoutSize(tree, bytes));
    // The offsets field is its four numbers; the null style behind it is
    // written as a default style (empty name, no background, opaque black
    // text), and both null fields stay null.
    EXPECT_NE(std::string::npos, Hex(bytes).find("05 00 00 00 06 00 00 00 07 00 00 00 08 00 00 00 "
                                                  "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                                                  "00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3f"))
        << Hex(bytes);
    std::string sourceDump = Dump(source.Get());
    EXPECT_NE(std::string::npos, sourceDump.find("nullStyle=null,nullOffset=null,")) << sourceDump;

    const std::string expected = "{before=1,style=" + FilledStyleText() + FontName() +
                                 ">,offset=offset(5,6,7,8),nullStyle=" + DefaultStyleText() +
                                 ",nullOffset=offset(0,0,0,0),styles=[<style \"first\" refs=0,0,0,0,0,0,0,0," +
                                 std::to_string(fontID) +
                                 " normalText=0/1 offsets=0,0,0,0;0,0,0,0;0,0,0,0;0,0,0,0 font=0/0 align=0 wrap=0 rich=1 clip=0 "
                                 "image=0 content=0,0 fixed=0,0 stretch=10 fontObject=" +
                                 FontName() + ">," + DefaultStyleText() +
                                 "],offsets=List(2/4)[offset(0,0,0,0),offset(0,0,0,0)],after=2}";
    Held native = NewScript("Styled");
    // An array of the stored length keeps its style objects (pinned here, so
    // their addresses can be compared).
    MonoArray* styles = reinterpret_cast<MonoArray*>(FieldObject(native.Get(), "styles"));
    uint32_t kept = mono_gchandle_new(mono_array_get(styles, MonoObject*, 0), 1);
    LogCapture capture;
    ReadOutcome outcome = ReadFields(native.Get(), bytes);
    EXPECT_EQ(bytes.size(), outcome.position);
    EXPECT_FALSE(outcome.outOfBounds);
    EXPECT_EQ(expected, Dump(native.Get()));
    styles = reinterpret_cast<MonoArray*>(FieldObject(native.Get(), "styles"));
    EXPECT_EQ(mono_gchandle_get_target(kept), mono_array_get(styles, MonoObject*, 0));
    mono_gchandle_free(kept);

    Held tolerant = NewScript("Styled");
    outcome = ReadTolerantly(tolerant.Get(), tree, bytes);
    EXPECT_FALSE(outcome.outOfBounds);
    EXPECT_EQ(expected, Dump(tolerant.Get()));
    EXPECT_TRUE(capture.Errors().empty()) << capture.Console();
}

// The nodes of a style, its states and offsets: type names, sizes and the
// alignment flags behind the name and the flags.
TEST_F(StyleFields, TypeTreeNodes)
{
    Held source = NewScript("Styled");
    TypeTree tree;
    BuildScriptTree(source.Get(), tree);
    struct Case
    {
        const char* name;
        const char* type;
        int32_t size;
        uint32_t flags;
    };
    const Case cases[] = {
        {"style", "GUIStyle", -1, 0x800},
        {"m_Name", "string", -1, 0x4000},
        {"m_Normal", "GUIStyleState", 28, 0x800},
        {"m_Background", "PPtr<Texture2D>", 12, 0x800},
        {"m_TextColor", "ColorRGBA", 16, 0x200000},
        {"m_Border", "RectOffset", 16, 0x800},
        {"m_Left", "int", 4, 0x800},
        {"m_Font", "PPtr<Font>", 12, 0x800},
        {"m_WordWrap", "bool", 1, 0x800},
        {"m_RichText", "bool", 1, 0x4000},
        {"m_ContentOffset", "Vector2f", 8, 0x200000},
        {"m_StretchHeight", "bool", 1, 0x4000},
        {"offset", "RectOffset", 16, 0x800},
    };
    for (const Case& c : cases)
    {
        TypeTreeIterator node = FindNode(tree, c.name);
        ASSERT_FALSE(node.IsNull()) << c.name;
        EXPECT_STREQ(c.type, node.Type()) << c.name;
        EXPECT_EQ(c.size, node.GetNode()->m_ByteSize) << c.name;
        EXPECT_EQ(c.flags, node.GetNode()->m_MetaFlag & c.flags) << c.name;
    }
    // A collection of styles is described by one default element.
    TypeTreeIterator styles = FindNode(tree, "styles");
    ASSERT_FALSE(styles.IsNull());
    EXPECT_STREQ("vector", styles.Type());
    EXPECT_STREQ("GUIStyle", styles.Children().Children().Next().Type());
    // Describing changed nothing: the null fields stay null.
    std::string dump = Dump(source.Get());
    EXPECT_NE(std::string::npos, dump.find("nullStyle=null,nullOffset=null,")) << dump;
}

// Fields not stored keep their objects as they are, and a style not read does
// not refresh its managed side; a stored style read into a null field is a new
// style that has.
TEST_F(StyleFields, AbsentStylesKeepTheirObjects)
{
    Held source = FilledStyled();
    std::vector<uint8_t> bytes = WriteFields(source.Get());
    TypeTree tree;
    BuildScriptTree(source.Get(), tree);
    for (const char* name : {"style", "offset", "styles", "offsets"})
        tree.AssignNameString(FindNode(tree, name), (std::string("gone_") + name).c_str());

    // The kept style's managed side holds an object its refresh would drop
    // (its native font is none).
    Held target = NewScript("Styled");
    CallVoidWithObjects(target.Get(), "SetFontMarker",
                        {ScriptFieldReferenceToObject(fontID, EngineClass("GameObject"), kNoTransferInstructionFlags, "test")});
    NativeOf<RectOffset>(FieldObject(target.Get(), "offset"))->top = 33;
    ReadOutcome outcome = ReadTolerantly(target.Get(), tree, bytes);
    EXPECT_FALSE(outcome.outOfBounds);
    std::string dump = Dump(target.Get());
    EXPECT_EQ(0u, dump.find("{before=1,style=<style \"\" refs=0,0,0,0,0,0,0,0,0")) << dump;
    EXPECT_NE(std::string::npos, dump.find("fontObject=" + FontName() + ">,offset=offset(0,0,33,0),nullStyle=" + DefaultStyleText()))
        << dump;
    EXPECT_NE(std::string::npos, dump.find(",styles=[" + DefaultStyleText() + ",null],offsets=List(2/4)[offset(0,0,0,0),null]"))
        << dump;
}

// A remap meets the eight backgrounds and then the font of every style, with
// the field's flags. Without write-back nothing changes (null styles stay
// null); with it the answers replace the references and null styles are made.
TEST_F(StyleFields, RemapMeetsNineReferencesPerStyle)
{
    for (bool writeBack : {false, true})
    {
        Held styled = NewScript("Styled");
        GUIStyle& style = *NativeOf<GUIStyle>(FieldObject(styled.Get(), "style"));
        for (int i = 0; i < GUIStyle::kStateCount; ++i)
            style.m_States[i].background.SetInstanceID(101 + i);
        style.m_Font.SetInstanceID(109);
        StyleElement(styled.Get(), "styles", 0)->m_States[7].background.SetInstanceID(201);

        TableRemap remap;
        for (int id = 101; id <= 109; ++id)
            remap.table.push_back({id, 0});
        remap.table.push_back({201, 301});
        LogCapture capture;
        RemapFields(styled.Get(), remap, writeBack);

        // style, nullStyle, then the two elements of styles; offsets hold none.
        ASSERT_EQ(36u, remap.asked.size()) << writeBack;
        for (int i = 0; i < 9; ++i)
        {
            EXPECT_EQ(101 + i, remap.asked[i].first) << i;
            EXPECT_EQ(0x800u, remap.asked[i].second & 0x800u) << i;
        }
        for (int i = 9; i < 18; ++i)
            EXPECT_EQ(0, remap.asked[i].first) << i;
        EXPECT_EQ(201, remap.asked[18 + 7].first);

        std::string dump = Dump(styled.Get());
        if (writeBack)
        {
            EXPECT_EQ(0u, dump.find("{before=1,style=<style \"\" refs=0,0,0,0,0,0,0,0,0")) << dump;
            EXPECT_EQ(301, StyleElement(styled.Get(), "styles", 0)->m_States[7].background.GetInstanceID());
            EXPECT_NE(std::string::npos, dump.find("nullStyle=" + DefaultStyleText())) << dump;
            EXPECT_NE(std::string::npos, dump.find(DefaultStyleText() + "],offsets=")) << dump;
        }
        else
        {
            EXPECT_EQ(0u, dump.find("{before=1,style=<style \"\" refs=101,102,103,104,105,106,107,108,109")) << dump;
            EXPECT_EQ(201, StyleElement(styled.Get(), "styles", 0)->m_States[7].background.GetInstanceID());
            EXPECT_NE(std::string::npos, dump.find("nullStyle=null,")) << dump;
            EXPECT_NE(std::string::npos, dump.find(",null],offsets=")) << dump;
        }
    }
}

// A skin saved when its custom styles were stored as "customStyles" loads them
// into "m_CustomStyles" through the skin's registered rename.
TEST_F(StyleFields, SkinLoadsRenamedCustomStyles)
{
    Held old = NewScriptIn("GameOld", "GUISkin");
    StyleElement(old.Get(), "customStyles", 0)->m_Name = "a";
    StyleElement(old.Get(), "customStyles", 1)->m_Name = "b";
    StyleElement(old.Get(), "customStyles", 1)->m_FontSize = 14;
    TypeTree tree;
    BuildScriptTree(old.Get(), tree);
    std::vector<uint8_t> bytes = WriteFields(old.Get());

    Held skin = NewScript("GUISkin");
    ReadTolerantly(skin.Get(), tree, bytes);
    EXPECT_EQ("a", StyleElement(skin.Get(), "m_CustomStyles", 0)->m_Name);
    EXPECT_EQ("b", StyleElement(skin.Get(), "m_CustomStyles", 1)->m_Name);
    EXPECT_EQ(14, StyleElement(skin.Get(), "m_CustomStyles", 1)->m_FontSize);
    std::string dump = Dump(skin.Get());
    EXPECT_NE(std::string::npos, dump.find("],after=9}")) << dump;
}

// Style data cut at every length: the native reader reports each cut, the
// tolerant reader stops at the stored bytes, and neither reads beyond them.
TEST_F(StyleFields, TruncatedStyleDataIsReportedAtEveryCut)
{
    Held source = FilledStyled();
    const std::vector<uint8_t> whole = WriteFields(source.Get());
    TypeTree tree;
    BuildScriptTree(source.Get(), tree);
    LogCapture capture;
    for (size_t size = 0; size < whole.size(); ++size)
    {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + size);
        Held native = NewScript("Styled");
        EXPECT_TRUE(ReadFields(native.Get(), cut).outOfBounds) << size;
        Held tolerant = NewScript("Styled");
        EXPECT_LE(ReadTolerantly(tolerant.Get(), tree, cut).position, size) << size;
    }
}

// Styles stored as a byte array: a few load as default styles (nothing of a
// style is stored), while a count whose styles would take far more memory
// than the data holds bytes is refused instead of sized.
TEST_F(StyleFields, ElementsThatGrowWithoutBoundAreRefused)
{
    TypeTree tree;
    {
        ProxyTransfer proxy(tree, kNoTransferInstructionFlags, nullptr, 0);
        proxy.BeginTransfer("Base", "MonoBehaviour", nullptr, kNoTransferFlags);
        std::vector<uint8_t> bytes;
        proxy.Transfer(bytes, "styles");
        proxy.EndTransfer();
    }
    for (int32_t count : {3, 400000})
    {
        Blob blob;
        blob.I32(count).Raw(std::vector<uint8_t>(static_cast<size_t>(count), 7)).Align();
        Held target = NewScript("StyleArrays");
        ReadOutcome outcome = ReadTolerantly(target.Get(), tree, blob.Bytes());
        EXPECT_FALSE(outcome.outOfBounds) << count;
        std::string dump = Dump(target.Get());
        if (count == 3)
            EXPECT_EQ(0u, dump.find("{styles=[" + DefaultStyleText() + "," + DefaultStyleText() + "," + DefaultStyleText() + "],"))
                << dump.substr(0, 300);
        else
            EXPECT_EQ(0u, dump.find("{styles=[],")) << dump.substr(0, 300);
    }
}
