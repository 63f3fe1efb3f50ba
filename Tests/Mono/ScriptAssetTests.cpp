// Text assets and script assets: the bytes a text asset keeps, the UTF-8 check,
// script class identifiers and a script asset finding its class.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Runtime/Mono/Assets/MonoScript.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Scripts/MonoScriptCache.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Tests/Mono/MonoTestSupport.h"

namespace
{
// Set up once for the suite, not for each test: the tests share the loaded manager, and those that
// produce engine objects destroy them again.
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
    // The valid rows cover ASCII, a zero byte inside the text and sequences of three and four
    // bytes. The invalid ones are an overlong form, the surrogate D800, the code point 110000, a
    // three-byte sequence cut after two bytes and a byte that starts no sequence. The explicit
    // length 9 is 4 + 1 + 4; without it the text would end at the zero.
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
        // Storing succeeds for invalid text as well: validity is something the asset reports, not
        // a condition for keeping the bytes.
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
    // Two colons give all three parts, and a single one leaves the namespace empty. Without a
    // colon the whole text is the assembly. Three colons are one too many: "a:b:c:d" keeps just
    // the "a" before the first, and ":::" has nothing there to keep.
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
        // Filled beforehand, so that a part the split fails to write shows up as "x"; missing
        // parts must be set to empty text.
        std::string assembly = "x", nameSpace = "x", className = "x";
        GetScriptClassIdComponents(c.identifier, assembly, nameSpace, className);
        EXPECT_EQ(c.assembly, assembly);
        EXPECT_EQ(c.nameSpace, nameSpace);
        EXPECT_EQ(c.className, className);
    }
    EXPECT_EQ("Assembly-CSharp:Game:Square", BuildScriptClassId("Assembly-CSharp", "Game", "Square"));
}

// A nested class's identifier names its declaring classes outermost first,
// each followed by "+"; without a namespace there are two colons in a row. The
// identifier finds the class again.
TEST_F(ScriptAssetTest, NestedClassIdentifiers)
{
    struct Case
    {
        const char* outer;
        const char* inner;
        const char* nameSpace;
        const char* identifier;
        const char* className;
    };
    const Case cases[] = {
        {"Outer", "Inner", "Game", "Assembly-CSharp:Game:Outer+Inner", "Outer+Inner"},
        {"GlobalOuter", "GlobalInner", "", "Assembly-CSharp::GlobalOuter+GlobalInner", "GlobalOuter+GlobalInner"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.identifier);
        MonoClass* outer = GameClass(c.outer, c.nameSpace);
        ASSERT_NE(nullptr, outer);
        MonoClass* inner = nullptr;
        void* iterator = nullptr;
        // The iterator starts as null and mono keeps its place in it. The names compared are
        // simple ones, "Inner" without the "Outer+" that the identifier carries.
        while (MonoClass* nested = mono_class_get_nested_types(outer, &iterator))
            if (std::string(mono_class_get_name(nested)) == c.inner)
                inner = nested;
        ASSERT_NE(nullptr, inner);
        EXPECT_EQ(c.identifier, BuildScriptClassIdForCache(inner));
        std::string assembly, nameSpace, className;
        GetScriptClassIdComponents(c.identifier, assembly, nameSpace, className);
        EXPECT_EQ("Assembly-CSharp", assembly);
        EXPECT_EQ(c.nameSpace, nameSpace);
        EXPECT_EQ(c.className, className);
        // Compares pointers: the identifier must lead back to the very class it was built from.
        EXPECT_EQ(inner, GetClassFromScriptClassId(c.identifier));
    }
}

namespace
{
// The stored form of a version-1 script asset: the assembly as an identifier.
struct StoredScriptVersion1
{
    std::string name = "Old";
    std::string className = "Square";
    std::string nameSpace = "Game";
    std::string assemblyIdentifier;
    // The name of the real class, so that the type tree describes these bytes as a MonoScript's.
    static const char* GetTypeString() { return "MonoScript"; }

    // One method serves both the binary writer and the type tree builder, so the field order and
    // the alignment of the two cannot drift apart.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(name, "m_Name");
        // A string can end at any byte, so each one is followed by padding that puts the next
        // field on a boundary.
        transfer.Align();
        transfer.Transfer(className, "m_ClassName");
        transfer.Align();
        transfer.Transfer(nameSpace, "m_Namespace");
        transfer.Align();
        transfer.Transfer(assemblyIdentifier, "m_AssemblyIdentifier");
        transfer.Align();
    }
};
}  // namespace

// Version-1 data names the assembly by an identifier: the two special ones
// become the engine's and the editor's assembly with their namespaces, any
// other X the assembly "Assembly - X.dll" with the stored namespace.
TEST_F(ScriptAssetTest, AVersion1ScriptConvertsItsAssemblyIdentifier)
{
    struct Case
    {
        const char* identifier;
        const char* assembly;
        const char* nameSpace;
    };
    // Each row stores the namespace "Game", so the first two show it being replaced and the third
    // shows it being kept.
    const Case cases[] = {
        {"Vezod Engine Special", "VezodEngine.dll", "VezodEngine"},
        {"Vezod Editor Special", "VezodEditor.dll", "VezodEditor"},
        {"Foo", "Assembly - Foo.dll", "Game"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.identifier);
        StoredScriptVersion1 stored;
        stored.assemblyIdentifier = c.identifier;
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        {
            // The writer lives only in this block, so nothing is still writing to the bytes when
            // the reader opens them.
            MemoryCacheWriter writer(bytes);
            StreamedBinaryWrite<false> transfer;
            transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(writer);
            stored.Transfer(transfer);
            ASSERT_TRUE(transfer.GetCachedWriter().CompleteWriting());
        }
        TypeTree tree(kMemTempAlloc);
        ProxyTransfer proxy(tree, kNoTransferInstructionFlags, nullptr, 0);
        // Built from the same stored object, the tree holds the version-1 layout. The reader gets
        // it as the description of the old data and can so tell it from the current layout.
        proxy.Transfer(stored, "Base");
        MemoryCacheReader cacher(bytes);
        SafeBinaryRead reader;
        reader.Init(tree.Root(), 0, bytes.size(), kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
        MonoScript* script = static_cast<MonoScript*>(Object::Produce(kMonoScriptClassID, 0, kMemBaseObject, kCreateObjectDefault));
        script->Reset();
        script->VirtualRedirectTransfer(reader);
        reader.GetCachedReader().End();
        EXPECT_EQ(c.assembly, script->GetAssemblyName());
        EXPECT_EQ(c.nameSpace, script->GetNameSpace());
        EXPECT_EQ("Square", script->GetScriptClassName());
        DestroySingleObject(script);
    }
}

TEST_F(ScriptAssetTest, AScriptFindsItsClassOrHoldsTheMissingScriptsCache)
{
    struct Case
    {
        const char* className;
        const char* nameSpace;
        bool found;
    };
    // The second row has a class name that exists, but in another namespace, so a search by name
    // alone would fail it.
    const Case cases[] = {{"Square", "Game", true}, {"Square", "Elsewhere", false}, {"NoSuchClass", "Game", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        MonoScript* script = static_cast<MonoScript*>(Object::Produce(kMonoScriptClassID, 0, kMemBaseObject, kCreateObjectDefault));
        script->Reset();
        script->SetNames(c.className, c.nameSpace, "Assembly-CSharp.dll");
        // The lookup works from the names, so it has to come after SetNames.
        script->RebuildFromAwake();
        // A missing class still gives a cache rather than null. Callers tell the two apart by the
        // script type, or by GetClass, which is then null.
        ASSERT_NE(nullptr, script->GetScriptCache());
        EXPECT_EQ(c.found ? GameClass(c.className) : nullptr, script->GetClass());
        EXPECT_EQ(c.found, script->GetScriptType() != kScriptTypeScriptMissing);
        // Put together from the stored names, so it is there for a class that was not found too.
        EXPECT_EQ(std::string(c.nameSpace) + "." + c.className, script->GetScriptFullClassName());
        DestroySingleObject(script);
    }
    // The identifier names the assembly without ".dll", whereas SetNames above takes it with the
    // extension.
    EXPECT_EQ(GameClass("Square"), GetClassFromScriptClassId("Assembly-CSharp:Game:Square"));
    EXPECT_EQ(nullptr, GetClassFromScriptClassId(""));
}
