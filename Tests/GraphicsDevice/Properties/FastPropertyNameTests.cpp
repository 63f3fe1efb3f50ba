// Property names: plain and built-in values, the common names and their fixed
// values, the 28-bit hash against zlib's crc32, the hash lookup with its
// collision rule, the stored form, and interning from several threads.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/GraphicsDevice/Properties/FastPropertyNameSerialization.h"
#include "Tests/Serialization/ObjectTransferSupport.h"

using Rizuzev::FastPropertyName;

namespace
{
    // Registers a plain name that is not known yet, so calling this is more than a lookup and can
    // raise the name count.
    FastPropertyName NameOf(const char* text)
    {
        FastPropertyName name;
        name.Init(text);
        return name;
    }
}

TEST(FastPropertyName, PlainNamesTakeTheNextIndexOnce)
{
    // Read at run time, since static names and earlier tests have already taken values. The two
    // names below must be new to the process, as a known name takes no further index.
    const int before = Rizuzev::GetFastPropertyNameCount();
    const FastPropertyName first = NameOf("_FastNameTestA");
    const FastPropertyName second = NameOf("_FastNameTestB");
    EXPECT_EQ(first.index, before);
    EXPECT_EQ(second.index, before + 1);
    EXPECT_EQ(NameOf("_FastNameTestA"), first);
    EXPECT_NE(NameOf("_fastNameTestA"), first);   // case-sensitive
    EXPECT_STREQ(first.GetName(), "_FastNameTestA");
    EXPECT_FALSE(first.IsBuiltin());
}

TEST(FastPropertyName, ScriptStringsShortAsciiLongOrWideGiveTheNameOfTheSameText)
{
    const std::u16string shortText = u"_ScriptNameTest";
    // The length is passed in UTF-16 units.
    EXPECT_EQ(ScriptingStringToProperty(reinterpret_cast<const uint16_t*>(shortText.data()), static_cast<int>(shortText.size())),
              NameOf("_ScriptNameTest").index);

    // Past the stack buffer: the same name through UTF-8.
    const std::string longAscii(300, 'p');
    // Widens one byte to one unit, which is right for ASCII text only.
    const std::u16string longText(longAscii.begin(), longAscii.end());
    EXPECT_EQ(ScriptingStringToProperty(reinterpret_cast<const uint16_t*>(longText.data()), 300), NameOf(longAscii.c_str()).index);

    // The last letter is one UTF-16 unit but two UTF-8 bytes, C3 A4. The text is 7 units long and
    // 8 bytes once converted, so neither length can stand in for the other.
    const std::u16string wide = u"_Farbe\u00e4";
    EXPECT_EQ(ScriptingStringToProperty(reinterpret_cast<const uint16_t*>(wide.data()), static_cast<int>(wide.size())),
              NameOf("_Farbe\xc3\xa4").index);

    // A null string gives the value of a name that was never set.
    EXPECT_EQ(ScriptingStringToProperty(nullptr, 0), -1);
}

TEST(FastPropertyName, BuiltinNamesAreTaggedAndTakeNoPlainIndex)
{
    const int before = Rizuzev::GetFastPropertyNameCount();
    const FastPropertyName time = NameOf("_Time");
    // The tag sits in the high bits and the built-in index, 70, in the low ones, so built-in
    // values cannot meet the small plain indices.
    EXPECT_EQ(static_cast<uint32_t>(time.index), 0x40000000u + 70);
    EXPECT_TRUE(time.IsBuiltinVector());
    EXPECT_STREQ(time.GetName(), "_Time");
    const FastPropertyName world = NameOf("glstate_matrix_projection");
    EXPECT_TRUE(world.IsBuiltinMatrix());
    // The index comes back without its tag.
    EXPECT_EQ(world.BuiltinIndex(), 1);
    EXPECT_TRUE(NameOf("white").IsBuiltinTexEnv());
    EXPECT_EQ(Rizuzev::GetFastPropertyNameCount(), before);
}

TEST(FastPropertyName, UnknownValuesPrintAsNotInitialised)
{
    EXPECT_STREQ(FastPropertyName().GetName(), "<noninit>");
    // One below the vector tag, so it reads as a plain index far beyond the names registered here
    // and prints like an unset name.
    EXPECT_STREQ(FastPropertyName(0x3FFFFFFF).GetName(), "<noninit>");
    FastPropertyName name;
    name.Init(nullptr);
    EXPECT_EQ(name.index, -1);
}

TEST(FastPropertyName, ConcurrentInterningGivesOneValuePerText)
{
    // Sized before the threads start, so the outer vector never grows while they run. Each thread
    // appends only to its own inner vector, which needs no lock.
    std::vector<std::vector<int>> seen(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &seen] {
            // The four threads intern the same 200 texts, so they compete to register each one
            // first.
            for (int i = 0; i < 200; ++i)
                seen[t].push_back(NameOf(("_Concurrent" + std::to_string(i)).c_str()).index);
        });
    // The lists may be read only after the joins.
    for (std::thread& thread : threads)
        thread.join();
    // Equal lists mean that whichever thread registered a text, the others received the same value
    // for it.
    for (int t = 1; t < 4; ++t)
        EXPECT_EQ(seen[t], seen[0]);
}

namespace
{
    // The common names written out again by hand (the numbered runs
    // expanded), independently of the engine's own list.
    std::vector<std::string> ExpectedCommonNames()
    {
        // The order counts as much as the names, because a name's position in this list is its
        // expected value. The 59 names written here take 0 to 58.
        std::vector<std::string> names = {
            "_MainTex", "_LightPos", "_LightDir", "_LightColor", "_LightTexture0", "_LightBuffer", "_LightAsQuad", "_StencilNonBackground",
            "_ShadowMapTexture", "_CameraDepthTexture", "_CameraNormalsTexture", "_CameraReflectionsTexture", "_CameraGBufferTexture0",
            "_CameraGBufferTexture1", "_CameraGBufferTexture2", "_CameraGBufferTexture3", "_SrcBlend", "_DstBlend", "_CameraDepthNormalsTexture",
            "_Reflection", "_Texel", "_Level", "_Scale", "_Radius", "_TexA", "_TexB", "_value", "_FlareTexture", "vezod_Lightmap_HDR",
            "vezod_DynamicLightmap_HDR", "_LightTextureB0", "_HaloFalloff", "_ShadowProjectionParams", "_ST_WindVector", "_ST_WindGlobal",
            "_ST_WindBranch", "_ST_WindBranchTwitch", "_ST_WindBranchWhip", "_ST_WindBranchAnchor", "_ST_WindBranchAdherences",
            "_ST_WindTurbulences", "_ST_WindLeaf1Ripple", "_ST_WindLeaf1Tumble", "_ST_WindLeaf1Twitch", "_ST_WindLeaf2Ripple",
            "_ST_WindLeaf2Tumble", "_ST_WindLeaf2Twitch", "_ST_WindFrondRipple", "_ST_WindAnimation", "_WindEnabled", "_AlphaTex",
            "_AlphaSplitEnabled", "_MainTex_TexelSize", "_BumpMap", "_Cutoff", "_Shininess", "_BillboardTangent", "_BillboardNormal",
            "_CameraXZAngle"};
        // Appends the stem with the numbers 0 to count - 1.
        auto run = [&names](const char* stem, int count) {
            for (int i = 0; i < count; ++i)
                names.push_back(stem + std::to_string(i));
        };
        // Takes 59 to 62, from "_TreeInfo0" to "_TreeInfo3".
        run("_TreeInfo", 4);
        run("_TreeSize", 4);
        run("_ImageTexCoords", 32);
        for (const char* name : {"_EmissionColor", "_GrabTexture", "_maxDistanceSqr", "_CameraPosition", "_WaveAndDistance", "_WavingTint",
                                 "_CameraRight", "_CameraUp", "_Control", "_SpecColor", "_Smoothness", "_SpecularTex", "_MetallicTex"})
            names.push_back(name);
        // All four numbers of one stem come before the next stem. "_Smoothness0" to "_Smoothness3"
        // are separate names from the plain "_Smoothness" above.
        for (const char* stem : {"_Splat", "_Normal", "_Specular", "_Metallic", "_Smoothness"})
            run(stem, 4);
        names.push_back("_Wind");
        names.push_back("_WindQuality");
        run("_TerrainTreeLightDirections", 4);
        run("_TerrainTreeLightColors", 4);
        for (const char* name : {"_TextureSampleAdd", "_UseClipRect", "_ClipRect", "vezod_OneOverOutputBoost", "vezod_MaxOutputValue",
                                 "vezod_UseLinearSpace"})
            names.push_back(name);
        return names;
    }

    // A name made by a static constructor, before the runtime starts: the
    // registry is made on this first use, common names first.
    const FastPropertyName s_StaticName = NameOf("_FastNameMadeStatically");
    // A built-in name made that early is still told apart from plain names.
    const FastPropertyName s_StaticBuiltin = NameOf("_Time");

    // Two names in a stored structure.
    struct NameHolder
    {
        FastPropertyName name;
        // Left at its default, to show how a name that was never set is stored.
        FastPropertyName unset;
        static const char* GetTypeString() { return "NameHolder"; }
        // Writing and reading both go through this function, so the order and labels of the two
        // fields agree.
        template<class T>
        void Transfer(T& transfer)
        {
            transfer.Transfer(name, "m_Name");
            transfer.Transfer(unset, "m_Unset");
        }
    };

    // Keeps the low 28 bits of the CRC and clears the top four, so texts whose CRCs differ only in
    // those four bits get the same hash.
    uint32_t ZlibHash28(const std::string& text)
    {
        return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()))) & 0x0FFFFFFFu;
    }
}

TEST(FastPropertyName, CommonNamesHoldTheValues0To147)
{
    const std::vector<std::string> expected = ExpectedCommonNames();
    // Stops the test here if the list has the wrong length, since one missing name would shift
    // every value after it.
    ASSERT_EQ(expected.size(), 148u);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        // Checked both ways, from text to value and from value to text.
        EXPECT_EQ(NameOf(expected[i].c_str()).index, static_cast<int>(i)) << expected[i];
        EXPECT_EQ(FastPropertyName(static_cast<int32_t>(i)).GetName(), expected[i]);
    }
    // Names made before anything else still come after them.
    EXPECT_GE(s_StaticName.index, 148);
    EXPECT_STREQ(s_StaticName.GetName(), "_FastNameMadeStatically");
    EXPECT_EQ(NameOf("_FastNameMadeStatically"), s_StaticName);
    EXPECT_EQ(static_cast<uint32_t>(s_StaticBuiltin.index), 0x40000000u + 70);
}

TEST(FastPropertyName, The28BitHashIsZlibsCrc32Masked)
{
    std::vector<std::string> texts = ExpectedCommonNames();
    // Random byte strings too (any byte but the terminator), of lengths 0 to 63.
    std::mt19937 random(46);
    for (int i = 0; i < 200; ++i)
    {
        // A length of 0 is possible, so the empty text can turn up among the random ones as well.
        std::string text(random() % 64, ' ');
        // Gives the values 1 to 255. The hash under test takes a C string and stops at a zero
        // byte, while zlib is given the length, so a zero inside the text would make the two cover
        // different bytes.
        for (char& c : text)
            c = static_cast<char>(1 + random() % 255);
        texts.push_back(text);
    }
    for (const std::string& text : texts)
        EXPECT_EQ(Rizuzev::GenerateFastPropertyName28BitHash(text.c_str()), ZlibHash28(text)) << text;
    EXPECT_EQ(Rizuzev::GenerateFastPropertyName28BitHash(""), 0u);
}

TEST(FastPropertyName, InitBy28BitHashFindsRegisteredNamesAndTheLastOfACollision)
{
    // Two names whose CRC-32s differ only in the top four bits: the one that
    // sorts last wins.
    const FastPropertyName first = NameOf("_Hash3985819");
    const FastPropertyName last = NameOf("_Hash4420602");
    // The collision case below means something only if the masked hashes are equal while the full
    // CRCs, checked next, differ. Both names are 12 bytes long.
    ASSERT_EQ(ZlibHash28("_Hash3985819"), ZlibHash28("_Hash4420602"));
    ASSERT_NE(crc32(0L, reinterpret_cast<const Bytef*>("_Hash3985819"), 12), crc32(0L, reinterpret_cast<const Bytef*>("_Hash4420602"), 12));

    // A hash above 28 bits is refused rather than masked, so the full CRC of a registered name
    // finds nothing. The name expected to be unknown is only hashed here; passing it to NameOf
    // would register it and break its case.
    const struct
    {
        uint32_t hash;
        int32_t expected;
        const char* what;
    } cases[] = {
        {ZlibHash28("_MainTex"), 0, "a common name"},
        {ZlibHash28("_Time"), static_cast<int32_t>(0x40000000u + 70), "a built-in name"},
        {ZlibHash28("_Hash3985819"), last.index, "a collision"},
        {static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>("_Hash3985819"), 12)), -1, "the full CRC: top bits set"},
        {ZlibHash28("_FastNameNeverRegistered"), -1, "an unregistered name"},
        {0x10000000u | ZlibHash28("_MainTex"), -1, "above 28 bits"},
    };
    // Makes sure the built-in name has been used before its hash is looked up, whichever tests ran
    // earlier.
    NameOf("_Time");
    for (const auto& c : cases)
    {
        // Starts as a valid name that none of the cases expects, so a failed lookup is seen to
        // reset it to -1.
        FastPropertyName name(5);
        name.InitBy28BitHash(c.hash);
        EXPECT_EQ(name.index, c.expected) << c.what;
    }
    EXPECT_NE(first, last);
}

TEST(FastPropertyName, StoredAsItsTextAndInternedWhenRead)
{
    NameHolder written;
    written.name = NameOf("_FastNameStored");
    StoredObject stored = StoreLayout(written, "NameHolder");
    // "FastPropertyName" { string "name" }: the text and its alignment.
    std::string tree;
    stored.tree.Root().DebugPrint(tree);
    EXPECT_NE(tree.find("m_Name Type:FastPropertyName"), std::string::npos) << tree;
    EXPECT_NE(tree.find("name Type:string"), std::string::npos) << tree;
    const std::string bytes(stored.bytes.begin(), stored.bytes.end());
    // The length 15 as four little-endian bytes, then the 15 characters, 19 bytes in all. The
    // explicit 19 is needed because the literal contains zero bytes, which would otherwise end the
    // string early.
    EXPECT_EQ(bytes.substr(0, 4 + 15), std::string("\x0F\0\0\0_FastNameStored", 19));
    // One padding byte brings 19 up to 20, where the second name starts. An unset name is stored
    // as its printed text.
    EXPECT_EQ(bytes.substr(20, 4 + 9), std::string("\x09\0\0\0<noninit>", 13));

    NameHolder read;
    dynamic_array<uint8_t> array(kMemTempAlloc);
    // The reader works on this array, so it has to stay alive and unchanged until the reading is
    // done.
    array.assign(stored.bytes.begin(), stored.bytes.end());
    MemoryCacheReader cacher(array);
    StreamedBinaryRead<false> reader;
    reader.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, array.size());
    read.Transfer(reader);
    // Ends the cached reading after the last field has been transferred.
    reader.GetCachedReader().End();
    EXPECT_EQ(read.name, written.name);
    // Compares the text only, which would be the same for an unset name and for a plain name
    // spelled this way.
    EXPECT_STREQ(read.unset.GetName(), "<noninit>");
}

namespace
{
    // In a child process: cleanup empties the registry, and the next name makes
    // a fresh one that starts again with the common names.
    void CleanupAndStartAgainInChild()
    {
        const FastPropertyName made = NameOf("_FastNameBeforeCleanup");
        Rizuzev::CommonPropertyNames::StaticCleanup();
        // Looked up before any new name is made. Once a fresh registry fills up, the old value
        // could belong to another text.
        const bool forgotten = strcmp(made.GetName(), "<noninit>") == 0;
        const bool commonFirst = NameOf("_MainTex").index == 0 && NameOf("vezod_UseLinearSpace").index == 147;
        // The common names take 0 to 147 again, so the first new plain name gets 148. This holds
        // only if no other plain name is made in between.
        const bool next = NameOf("_FastNameAfterCleanup").index == 148;
        // The parent process sees nothing but the exit code and the text on stderr, so the three
        // results are printed there instead of being checked here.
        fprintf(stderr, "forgotten %d common %d next %d\n", forgotten, commonFirst, next);
        fflush(stderr);
        // Leaves without running static destructors or exit handlers. It does not flush stdio
        // either, hence the flush before it.
        _exit(0);
    }
}

TEST(FastPropertyName, CleanupFreesTheRegistryAndTheNextNameMakesAFreshOne)
{
    // This style runs the test binary again for the child instead of continuing from a plain fork,
    // which matters because another test in this program starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The cleanup happens in a child because it would invalidate the names that the static
    // variables and other tests of this process hold. The pattern matches only if all three
    // results are 1.
    EXPECT_EXIT(CleanupAndStartAgainInChild(), ::testing::ExitedWithCode(0), "forgotten 1 common 1 next 1");
}
