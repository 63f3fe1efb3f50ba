// Text assets and script assets: the bytes a text asset keeps, the UTF-8 check,
// script class identifiers and a script asset finding its class.
#include <gtest/gtest.h>

#include "Runtime/Mono/Assets/MonoScript.h"
#include "Runtime/Mono/Scripts/MonoScriptCache.h"
#include "Tests/Mono/MonoTestSupport.h"

namespace
{
class ScriptAssetTest : public ::testing::Test
{
protected:
    // Registers the classes and loads the test scripts.
    static void SetUpTestSuite() { LoadTestScripts(); }
};
}  // namespace

TEST_F(ScriptAssetTest, EveryByteIsKeptAndUTF8IsCheckedNatively)
{
    struct Case
    {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"plain", true},
        {std::string("with\0zero", 9), true},
        {"\xE2\x82\xAC euro", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xC0\xAF overlong", false},
        {"\xED\xA0\x80 surrogate", false},
        {"\xF4\x90\x80\x80 past U+10FFFF", false},
        {"\xE2\x82", false},
        {"\xFF", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(c.valid, IsValidUTF8(c.bytes.data(), c.bytes.size()));
        TextAsset* asset = static_cast<TextAsset*>(Object::Produce(kTextAssetClassID, 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_TRUE(asset->SetScript(c.bytes));
        EXPECT_EQ(c.bytes, asset->GetScript()) << "not valid text is still kept whole";
        EXPECT_EQ(c.valid, asset->IsValidText());
        EXPECT_EQ("", asset->GetScriptClassName());
        DestroySingleObject(asset);
    }
}

TEST_F(ScriptAssetTest, ScriptClassIdentifiersSplitIntoTheirParts)
{
    struct Case
    {
        const char* identifier;
        const char* assembly;
        const char* nameSpace;
        const char* className;
    };
    const Case cases[] = {
        {"Assembly-CSharp:Game:Square", "Assembly-CSharp", "Game", "Square"},
        {"Assembly-CSharp::Square", "Assembly-CSharp", "", "Square"},
        {"Assembly-CSharp:Square", "Assembly-CSharp", "", "Square"},
        {"Assembly-CSharp", "Assembly-CSharp", "", ""},
        {"a:b:c:d", "a", "", ""},
        {":::", "", "", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.identifier);
        std::string assembly = "x", nameSpace = "x", className = "x";
        GetScriptClassIdComponents(c.identifier, assembly, nameSpace, className);
        EXPECT_EQ(c.assembly, assembly);
        EXPECT_EQ(c.nameSpace, nameSpace);
        EXPECT_EQ(c.className, className);
    }
    EXPECT_EQ("Assembly-CSharp:Game:Square", BuildScriptClassId("Assembly-CSharp", "Game", "Square"));
}

TEST_F(ScriptAssetTest, AScriptFindsItsClassOrHoldsTheMissingScriptsCache)
{
    struct Case
    {
        const char* className;
        const char* nameSpace;
        bool found;
    };
    const Case cases[] = {{"Square", "Game", true}, {"Square", "Elsewhere", false}, {"NoSuchClass", "Game", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        MonoScript* script = static_cast<MonoScript*>(Object::Produce(kMonoScriptClassID, 0, kMemBaseObject, kCreateObjectDefault));
        script->Reset();
        script->SetNames(c.className, c.nameSpace, "Assembly-CSharp.dll");
        script->RebuildFromAwake();
        ASSERT_NE(nullptr, script->GetScriptCache());
        EXPECT_EQ(c.found ? GameClass(c.className) : nullptr, script->GetClass());
        EXPECT_EQ(c.found, script->GetScriptType() != kScriptTypeScriptMissing);
        EXPECT_EQ(std::string(c.nameSpace) + "." + c.className, script->GetScriptFullClassName());
        DestroySingleObject(script);
    }
    EXPECT_EQ(GameClass("Square"), GetClassFromScriptClassId("Assembly-CSharp:Game:Square"));
    EXPECT_EQ(nullptr, GetClassFromScriptClassId(""));
}
