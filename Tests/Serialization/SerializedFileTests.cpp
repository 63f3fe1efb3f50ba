/*
 * Tests the serialized file format from both ends: SerializedFileWriter builds files that
 * SerializedFile opens, and two fixtures spelled out byte by byte check each side against fixed
 * bytes. The round trips cover versions 2 to 15 in both byte orders, with and without type trees.
 * The corruption tests take a good file, change a field or cut the data, and expect the open to be
 * refused with a given result. The rest checks what opening does to class IDs and script
 * references, and the small helpers. The exact offsets of the fixtures carry over into the
 * corruption tests, so the two must change together.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/Transfer/CachedReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/TransferMetaFlags.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Tests/Serialization/SerializedFileTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

namespace
{
// ---------------------------------------------------------------------------
// Round trips through the builder and the reader.

struct RoundTripCase
{
    int version;
    bool bigEndian;
    bool typeTrees;
};

// Gives 14 versions times 2 byte orders times 2 tree settings, 56 cases in all.
std::vector<RoundTripCase> AllRoundTripCases()
{
    std::vector<RoundTripCase> cases;
    for (int version = 2; version <= 15; ++version)
        for (bool bigEndian : {false, true})
            for (bool typeTrees : {true, false})
                cases.push_back({version, bigEndian, typeTrees});
    return cases;
}

class SerializedFileRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
};

// One body serves every version. The conditions on c.version show from which version on a piece of
// data is stored, and what the reader reports when it is not.
TEST_P(SerializedFileRoundTrip, WhatTheBuilderWritesTheReaderReads)
{
    const RoundTripCase c = GetParam();
    SerializedFileWriterOptions options;
    options.version = c.version;
    options.bigEndian = c.bigEndian;
    options.typeTrees = c.typeTrees;
    options.targetPlatform = 27;
    options.userInformation = "built for a test";
    SerializedFileWriter writer(options);

    // The align flag sits on the second field only, so that its survival can be checked below
    // through m_B.
    TypeTree first = MakeTree("First", {{"m_A", "int", 4, 0}, {"m_B", "float", 4, kMetaAlignAfter}});
    TypeTree second = MakeTree("Second", {{"m_Name", "string", -1, 0}});
    writer.AddType(21, &first);
    writer.AddType(48, &second);
    // From version 14 on, identifiers have 64 bits.
    const bool wide = c.version >= 14;
    // The low 32 bits of the wide identifier are 3, which is also the identifier of another
    // object. A reader that kept only 32 bits would mix the two up. Older versions get 70000,
    // which is too large for 16 bits but fits in 32.
    const int64_t big = wide ? (int64_t(1) << 40) + 3 : 70000;
    const std::vector<uint8_t> a = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<uint8_t> b = {9, 10, 11};
    // The three objects differ in size, and 300 does not fit in a single byte.
    const std::vector<uint8_t> d(300, 0x5A);
    // Added out of order: the table is stored sorted, negative identifiers first.
    writer.AddObjectBytes(big, 48, 48, d.data(), d.size());
    writer.AddObjectBytes(-5, 21, 21, a.data(), a.size());
    // The last argument is an index into the script types, or -1 for none. Versions before 11 have
    // no such table, so the object must not point into it.
    writer.AddObjectBytes(3, 21, 21, b.data(), b.size(), c.version >= 11 ? 0 : -1);
    // Two to the power of 33 needs the 64-bit field. For version 11 to 13, -77 checks that the
    // 32-bit one keeps its sign.
    if (c.version >= 11)
        writer.AddScriptType(1, wide ? (int64_t(1) << 33) : -77);
    writer.AddExternal(FileIdentifier("sharedassets0.assets", VezodGUID(1, 2, 3, 4), 2), "Assets/Thing.asset");
    writer.AddExternal(FileIdentifier("library/other", VezodGUID(0xDEADBEEF, 0, 0, 7), 3));

    OpenedSerializedFile opened;
    LogCapture log;
    opened.OpenBuilt(writer);
    // Files without type trees need the engine version, which versions before 7 do not store.
    if (!c.typeTrees && c.version < 7)
    {
        // The message ends in "version: ." because the version found is an empty string.
        EXPECT_EQ(SerializedFile::kOpenFailed, opened.result);
        EXPECT_TRUE(log.Contains("Invalid serialized file version. File: \"MemoryStream\". Expected version: 5.2.0v3. Actual version: ."));
        return;
    }
    ASSERT_EQ(SerializedFile::kOpened, opened.result) << log.Console();
    EXPECT_TRUE(log.Errors().empty());
    SerializedFile& file = *opened.file;

    EXPECT_EQ(c.version, file.GetFormatVersion());
    EXPECT_EQ(c.bigEndian, file.IsBigEndian());
    EXPECT_EQ(c.version >= 7 ? "5.2.0v3" : "", file.GetEngineVersion());
    // Files before version 8 hold no target platform, and the reader then reports -2 instead of
    // the 27 given to the writer.
    EXPECT_EQ(c.version >= 8 ? 27 : -2, file.GetTargetPlatform());
    EXPECT_EQ(c.typeTrees, file.HasTypeTrees());
    EXPECT_EQ(0x100u, file.GetOptions() & 0x100u);

    const SerializedFile::ObjectMap& objects = file.GetObjects();
    ASSERT_EQ(3u, objects.size());
    // The expected order is by signed identifier, not the order in which the objects were added.
    const int64_t ids[] = {-5, 3, big};
    const std::vector<uint8_t>* datas[] = {&a, &b, &d};
    const int classes[] = {21, 21, 48};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(ids[i], objects[i].first);
        EXPECT_EQ(classes[i], objects[i].second.classID);
        EXPECT_EQ(datas[i]->size(), objects[i].second.byteSize);
        EXPECT_EQ(*datas[i], opened.ObjectBytes(ids[i]));
    }
    EXPECT_EQ(big, file.GetHighestID());
    EXPECT_EQ(c.version >= 11 ? 0 : -1, file.Find(3)->scriptTypeIndex);
    EXPECT_EQ(c.version >= 15, SerializedFile::CanHaveStrippedObject(c.version));

    if (c.version >= 11)
    {
        ASSERT_EQ(1u, file.GetScriptTypes().size());
        EXPECT_EQ(1, file.GetScriptTypes()[0].localSerializedFileIndex);
        EXPECT_EQ(wide ? (int64_t(1) << 33) : -77, file.GetScriptTypes()[0].localIdentifierInFile);
        int classID = 0;
        LocalSerializedObjectIdentifier script;
        MemLabelId label;
        // Object 3 names script type 0, so the lookup returns that entry's file index along with
        // the object's class.
        ASSERT_TRUE(file.GetProduceData(3, classID, script, label));
        EXPECT_EQ(21, classID);
        EXPECT_EQ(1, script.localSerializedFileIndex);
        EXPECT_EQ(kMemBaseObject.identifier, label.identifier);
    }
    else
        EXPECT_TRUE(file.GetScriptTypes().empty());

    const dynamic_block_vector<FileIdentifier>& externals = file.GetExternalRefs();
    ASSERT_EQ(2u, externals.size());
    EXPECT_EQ("sharedassets0.assets", externals[0].pathName);
    EXPECT_EQ("library/other", externals[1].pathName);
    if (c.version >= 5)
    {
        // The GUID and the type of an external are stored from version 5 on. In older files the
        // path alone identifies it, and the GUID stays invalid.
        EXPECT_EQ(VezodGUID(1, 2, 3, 4), externals[0].guid);
        EXPECT_EQ(2, externals[0].type);
        EXPECT_EQ(VezodGUID(0xDEADBEEF, 0, 0, 7), externals[1].guid);
        EXPECT_EQ(3, externals[1].type);
    }
    else
        EXPECT_FALSE(externals[0].guid.IsValid());

    if (c.typeTrees)
    {
        ASSERT_EQ(2u, file.GetTypes().size());
        const TypeTree* stored = file.GetTypeTree(-5);
        ASSERT_NE(nullptr, stored);
        // The root and its two fields.
        EXPECT_EQ(3u, stored->GetNodes().size());
        EXPECT_STREQ("First", stored->Root().Type());
        EXPECT_STREQ("m_B", stored->Root().Children().Next().Name());
        // Version 3 stores no meta flags.
        EXPECT_EQ(c.version == 3 ? 0u : uint32_t(kMetaAlignAfter), stored->Root().Children().Next().GetNode()->m_MetaFlag);
        EXPECT_STREQ("string", file.GetTypeTree(big)->Root().Children().Type());
        if (c.version >= 13)
        {
            // The type was added without a hash, so the writer has to store the one computed from
            // the tree.
            EXPECT_EQ(ComputeTypeTreeHash(first), file.GetTypes().at(21).GetOldTypeHash());
        }
    }
    else
        EXPECT_EQ(nullptr, file.GetTypeTree(-5));
}

// Test names must be unique and made of letters, digits and underscores, so the case is spelled
// out, as in "v15LittleEndianWithTrees".
std::string RoundTripName(const ::testing::TestParamInfo<RoundTripCase>& info)
{
    return "v" + std::to_string(info.param.version) + (info.param.bigEndian ? "BigEndian" : "LittleEndian") +
           (info.param.typeTrees ? "WithTrees" : "WithoutTrees");
}

INSTANTIATE_TEST_SUITE_P(EveryVersion, SerializedFileRoundTrip, ::testing::ValuesIn(AllRoundTripCases()), RoundTripName);

// A serialized file may be a stretch of a larger file.
TEST(SerializedFile, OpensAStretchOfALargerFile)
{
    SerializedFileWriter writer;
    TypeTree tree = MakeTree("Thing", {{"m_A", "int", 4, 0}});
    writer.AddType(21, &tree);
    const uint32_t value = 0xA1B2C3D4;
    writer.AddObjectBytes(1, 21, 21, &value, 4);
    dynamic_array<uint8_t> file(kMemTempAlloc);
    writer.Write(file);

    OpenedSerializedFile opened;
    // Filler before and after the file. A position that misses the offset of 100 lands on 0xEE
    // bytes or on the wrong part of the file.
    opened.bytes.resize_initialized(100, 0xEE);
    for (uint8_t byte : file)
        opened.bytes.push_back(byte);
    opened.bytes.resize_initialized(opened.bytes.size() + 50, 0xEE);
    // The end is exclusive, so the 50 filler bytes behind the file stay outside the stretch.
    opened.Open(100, 100 + file.size());
    ASSERT_EQ(SerializedFile::kOpened, opened.result);
    EXPECT_EQ(100u, opened.file->GetReadOffset());
    std::vector<uint8_t> stored = opened.ObjectBytes(1);
    ASSERT_EQ(4u, stored.size());
    uint32_t read;
    // The four bytes were stored from memory as they were and come back the same way, so the
    // comparison does not depend on the file's byte order.
    memcpy(&read, stored.data(), 4);
    EXPECT_EQ(value, read);
}

// ---------------------------------------------------------------------------
// Fixtures written byte by byte from the format's tables, so that the builder
// and the reader cannot share one misreading.

// Version 15, little-endian, no type trees, two objects whose 64-bit
// identifiers need padding counted from the start of the metadata.
std::vector<uint8_t> HandWrittenVersion15()
{
    // Offsets in the comments below count from the start of the metadata. The corruption tests
    // write to several of them: 8 for the platform, 13 for the type count, 37 for the object
    // count.
    HandBytes meta(false);
    meta.String("5.2.0v3");
    meta.I32(2);                   // target platform
    meta.U8(0);                    // no type trees
    meta.I32(1);                   // one type
    meta.I32(42);                  // type ID
    meta.U32(1); meta.U32(2); meta.U32(3); meta.U32(4);   // tree hash
    meta.I32(2);                   // two objects; the table starts at offset 41
    meta.Zeros(3);                 // padding to 44
    // Identifier at 44, start at 52, size at 56, then type ID, class ID, script index and the
    // stripped flag. That makes 25 bytes and ends at 69. The start counts from the data offset in
    // the header, not from the start of the file.
    meta.I64(7); meta.U32(0); meta.U32(4); meta.I32(42); meta.I16(42); meta.I16(-1); meta.U8(0);
    meta.Zeros(3);                 // 69 -> 72
    // The second entry starts at 72, with its size at 84, and ends at 97. It is the stripped one.
    meta.I64(9); meta.U32(8); meta.U32(4); meta.I32(42); meta.I16(42); meta.I16(-1); meta.U8(1);
    meta.I32(1);                   // one script type
    // The file index ends at 105, so three zero bytes bring the 64-bit identifier to 108.
    meta.I32(1); meta.Zeros(3); meta.I64(11);
    meta.I32(1);                   // one external
    meta.String("");
    // The GUID is stored as four 32-bit words, after an empty string and before the type and the
    // path.
    meta.U32(5); meta.U32(6); meta.U32(7); meta.U32(8);
    meta.I32(3);
    meta.String("shared.assets");
    meta.String("");               // user information
    EXPECT_EQ(156u, meta.bytes.size());

    // The header is big-endian even though the metadata is little-endian.
    HandBytes file(true);
    // Metadata size, file size, version and data offset. The header takes 20 bytes, and 20 + 156 =
    // 176, where the data begins.
    file.U32(156); file.U32(188); file.U32(15); file.U32(176);
    // The endianness byte lies at offset 16: 0 for little-endian, followed by three bytes of
    // padding.
    file.U8(0); file.Zeros(3);
    file.Append(meta.bytes);
    // Adds nothing with the present sizes, since the file is already 176 bytes long. If the
    // metadata grew, the subtraction would wrap to a huge count.
    file.Zeros(176 - file.bytes.size());
    file.U8(0x44); file.U8(0x33); file.U8(0x22); file.U8(0x11);
    // The second object starts at 8, not right after the first, so four bytes of padding lie
    // between them.
    file.Zeros(4);
    file.U8(0xAA); file.U8(0xBB); file.U8(0xCC); file.U8(0xDD);
    EXPECT_EQ(188u, file.bytes.size());
    return file.bytes;
}

// Version 8, big-endian: the objects follow the header and the metadata, its
// endianness byte first, is the end of the file.
std::vector<uint8_t> HandWrittenVersion8()
{
    HandBytes file(true);
    // The metadata takes 82 of the 110 bytes and so begins at 28. The data offset is 0, which
    // makes the object's start of 24 a position in the file itself.
    file.U32(82); file.U32(110); file.U32(8); file.U32(0);
    file.Zeros(4);
    file.Zeros(4);                 // the object starts at 24
    file.U8(1); file.U8(2); file.U8(3); file.U8(4);
    file.U8(1);                    // endianness: big
    file.String("5.2.0v3");
    file.I32(2);
    file.I32(0);                   // no types: no type trees
    file.I32(0);                   // the skipped word
    file.I32(1);
    // In this version the identifier has 32 bits and the entry has neither a script index nor a
    // stripped flag, which makes it 20 bytes long.
    file.I32(5); file.U32(24); file.U32(4); file.I32(1); file.I16(1); file.U16(0);
    file.I32(1);
    file.String("");
    file.U32(0); file.U32(0); file.U32(14); file.U32(0);
    file.I32(0);
    file.String("lib.assets");
    file.String("");
    EXPECT_EQ(110u, file.bytes.size());
    return file.bytes;
}

TEST(SerializedFileHandWritten, Version15LittleEndian)
{
    OpenedSerializedFile opened;
    std::vector<uint8_t> bytes = HandWrittenVersion15();
    opened.bytes.assign(bytes.data(), bytes.data() + bytes.size());
    opened.Open();
    ASSERT_EQ(SerializedFile::kOpened, opened.result);
    SerializedFile& file = *opened.file;
    ASSERT_EQ(2u, file.GetObjects().size());
    EXPECT_EQ(7, file.GetObjects()[0].first);
    EXPECT_EQ(9, file.GetObjects()[1].first);
    EXPECT_EQ(176u, file.GetByteStart(7));
    // The data offset of 176 plus the entry's own start of 8.
    EXPECT_EQ(184u, file.GetByteStart(9));
    EXPECT_FALSE(file.Find(7)->stripped);
    // The flag is the last byte of the entry. A stripped object still has its bytes in the file.
    EXPECT_TRUE(file.Find(9)->stripped);
    EXPECT_EQ((std::vector<uint8_t>{0xAA, 0xBB, 0xCC, 0xDD}), opened.ObjectBytes(9));
    ASSERT_EQ(1u, file.GetScriptTypes().size());
    EXPECT_EQ(11, file.GetScriptTypes()[0].localIdentifierInFile);
    EXPECT_EQ(VezodGUID(5, 6, 7, 8), file.GetExternalRefs()[0].guid);
    EXPECT_EQ(3, file.GetExternalRefs()[0].type);
    EXPECT_EQ("shared.assets", file.GetExternalRefs()[0].pathName);
    Hash128 hash = file.GetTypes().at(42).GetOldTypeHash();
    EXPECT_EQ(1u, hash.hashData.u32[0]);
    // The first and last words of the hash together show that all 16 bytes were read in order.
    EXPECT_EQ(4u, hash.hashData.u32[3]);
}

TEST(SerializedFileHandWritten, Version8BigEndianKeepsItsMetadataAtTheEnd)
{
    OpenedSerializedFile opened;
    std::vector<uint8_t> bytes = HandWrittenVersion8();
    opened.bytes.assign(bytes.data(), bytes.data() + bytes.size());
    opened.Open();
    ASSERT_EQ(SerializedFile::kOpened, opened.result);
    SerializedFile& file = *opened.file;
    EXPECT_TRUE(file.IsBigEndian());
    EXPECT_EQ(2, file.GetTargetPlatform());
    ASSERT_EQ(1u, file.GetObjects().size());
    // The data offset is 0, so the stored start is returned unchanged.
    EXPECT_EQ(24u, file.GetByteStart(5));
    EXPECT_EQ(1, file.GetClassID(5));
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4}), opened.ObjectBytes(5));
    EXPECT_EQ(VezodGUID(0, 0, 14, 0), file.GetExternalRefs()[0].guid);
    EXPECT_EQ("lib.assets", file.GetExternalRefs()[0].pathName);
}

// The builder writes exactly the bytes of the tables.
TEST(SerializedFileHandWritten, TheBuilderWritesTheSameBytes)
{
    {
        SerializedFileWriterOptions options;
        options.typeTrees = false;
        SerializedFileWriter writer(options);
        Hash128 hash;
        hash.hashData.u32[0] = 1; hash.hashData.u32[1] = 2; hash.hashData.u32[2] = 3; hash.hashData.u32[3] = 4;
        // There is no tree to compute a hash from, so the hash is given outright to match the
        // fixture's four words.
        writer.AddType(42, nullptr, &hash);
        const uint8_t first[] = {0x44, 0x33, 0x22, 0x11};
        const uint8_t second[] = {0xAA, 0xBB, 0xCC, 0xDD};
        // Object 9 is added before object 7, yet the bytes must match a table that starts with 7.
        // The last argument marks it as stripped.
        writer.AddObjectBytes(9, 42, 42, second, 4, -1, true);
        writer.AddObjectBytes(7, 42, 42, first, 4);
        writer.AddScriptType(1, 11);
        writer.AddExternal(FileIdentifier("shared.assets", VezodGUID(5, 6, 7, 8), 3));
        dynamic_array<uint8_t> built(kMemTempAlloc);
        writer.Write(built);
        EXPECT_EQ(HandWrittenVersion15(), std::vector<uint8_t>(built.begin(), built.end()));
    }
    {
        SerializedFileWriterOptions options;
        options.version = 8;
        options.bigEndian = true;
        options.typeTrees = false;
        SerializedFileWriter writer(options);
        const uint8_t data[] = {1, 2, 3, 4};
        // No type is added: the fixture's type count is 0 because this version stores no types
        // when there are no trees.
        writer.AddObjectBytes(5, 1, 1, data, 4);
        writer.AddExternal(FileIdentifier("lib.assets", VezodGUID(0, 0, 14, 0), 0));
        dynamic_array<uint8_t> built(kMemTempAlloc);
        writer.Write(built);
        EXPECT_EQ(HandWrittenVersion8(), std::vector<uint8_t>(built.begin(), built.end()));
    }
}

// ---------------------------------------------------------------------------
// Refused files.

struct HeaderCase
{
    const char* what;
    // A position in the file, not in the metadata. The value replaces four bytes there and is
    // written big-endian, like the header itself.
    size_t offset;
    uint32_t value;
    int expected;
};

TEST(SerializedFileCorrupt, BadHeadersAreRefused)
{
    std::vector<uint8_t> good = HandWrittenVersion15();
    // The good file is 188 bytes long, so 189 is the smallest value that reaches too far. A data
    // offset of 180 lies inside the file, but the second object would then end at 180 + 8 + 4 =
    // 192. The value 0x02000000 puts a 2 in the endianness byte and keeps the padding at zero.
    const HeaderCase cases[] = {
        {"version 1", 8, 1, SerializedFile::kOpenFailed},
        {"version 0", 8, 0, SerializedFile::kOpenFailed},
        {"version 16", 8, 16, SerializedFile::kFormatVersionTooNew},
        {"version 255", 8, 255, SerializedFile::kFormatVersionTooNew},
        // No engine writes such a version: the bytes are no serialized file
        // (random bytes nearly always hold one of these), not a newer one.
        {"version 256", 8, 256, SerializedFile::kOpenFailed},
        {"version 0xFFFFFFFF", 8, 0xFFFFFFFFu, SerializedFile::kOpenFailed},
        {"metadata size all ones", 0, 0xFFFFFFFFu, SerializedFile::kOpenFailed},
        {"metadata beyond the file", 0, 189, SerializedFile::kOpenFailed},
        {"file size beyond the stretch", 4, 189, SerializedFile::kOpenFailed},
        {"file size wraps", 4, 0xFFFFFFF0u, SerializedFile::kOpenFailed},
        {"data offset beyond the file", 12, 189, SerializedFile::kOpenFailed},
        {"endianness byte 2", 16, 0x02000000u, SerializedFile::kOpenFailed},
        {"data offset pushes objects out", 12, 180, SerializedFile::kOpenFailed},
    };
    for (const HeaderCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        OpenedSerializedFile opened;
        // Each case starts from a fresh copy, so the changes do not add up.
        opened.bytes.assign(good.data(), good.data() + good.size());
        PutBigEndian(opened.bytes, c.offset, c.value);
        LogCapture log;
        opened.Open();
        EXPECT_EQ(c.expected, opened.result);
        // Header failures are reported by the result alone.
        EXPECT_TRUE(log.Errors().empty());
    }
}

TEST(SerializedFileCorrupt, Version8HeadersAreRefused)
{
    std::vector<uint8_t> good = HandWrittenVersion8();
    // Here the metadata is found by counting back from the end of the 110 bytes. A size of 100
    // would start it at 10, inside the header, and 111 before the file begins. The last case
    // writes over bytes 28 to 31 and repeats the "5.2" of the version string, so only the
    // endianness byte changes.
    const HeaderCase cases[] = {
        {"metadata size 0", 0, 0, SerializedFile::kOpenFailed},
        {"metadata larger than the file", 0, 111, SerializedFile::kOpenFailed},
        {"metadata reaches into the header", 0, 100, SerializedFile::kOpenFailed},
        {"endianness byte 2", 28, 0x02000000u | (uint32_t('5') << 16) | (uint32_t('.') << 8) | '2', SerializedFile::kOpenFailed},
    };
    for (const HeaderCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        OpenedSerializedFile opened;
        opened.bytes.assign(good.data(), good.data() + good.size());
        PutBigEndian(opened.bytes, c.offset, c.value);
        opened.Open();
        EXPECT_EQ(c.expected, opened.result);
    }
}

// Every cut of the stretch, and every cut of the metadata block, is refused
// without reading outside what was given; cuts inside the trailing strings
// may still read, since strings stop at the end of the block.
TEST(SerializedFileCorrupt, TruncationAtEveryPosition)
{
    // The versions listed lie on both sides of the changes in the format: identifiers of 64 bits
    // from 14, script types from 11, metadata in front of the data from 9.
    for (int version : {15, 14, 13, 11, 9, 8, 5})
    {
        SCOPED_TRACE(version);
        SerializedFileWriterOptions options;
        options.version = version;
        SerializedFileWriter writer(options);
        TypeTree tree = MakeTree("Thing", {{"m_A", "int", 4, 0}, {"m_Name", "string", -1, 0}});
        writer.AddType(21, &tree);
        // The elements not listed are zero.
        const uint8_t data[12] = {1, 2, 3};
        writer.AddObjectBytes(1, 21, 21, data, sizeof(data));
        writer.AddObjectBytes(2, 21, 21, data, 4);
        if (version >= 11)
            writer.AddScriptType(0, 1);
        writer.AddExternal(FileIdentifier("abc", VezodGUID(1, 1, 1, 1), 0));
        dynamic_array<uint8_t> full(kMemTempAlloc);
        writer.Write(full);
        // The layout describes the file written last, so it must be fetched after Write.
        const SerializedFileWriter::Layout layout = writer.GetLastLayout();

        // Stops one short of the full size, because the uncut file is a good one.
        for (size_t end = 0; end < full.size(); ++end)
        {
            OpenedSerializedFile opened;
            // The header still states the full file size, which the shorter stretch no longer
            // holds.
            opened.bytes.assign(full.begin(), full.begin() + end);
            opened.Open();
            ASSERT_EQ(SerializedFile::kOpenFailed, opened.result) << "stretch cut at " << end;
        }

        // The external's path and the user information string come last.
        const size_t tail = (version >= 5 ? 1 : 0) + 4;
        // The path "abc" takes 4 bytes with its terminator and the empty user information 1. A cut
        // that removes at most these 5 bytes only shortens strings, so the open may go either way.
        // Any deeper cut must fail.
        const size_t firstOptional = layout.metadataSize - tail;
        for (size_t size = 0; size < layout.metadataSize; ++size)
        {
            OpenedSerializedFile opened;
            opened.bytes.assign(full.begin(), full.end());
            // From version 9 on the metadata follows the header, so a smaller size in the header
            // is enough to cut its end off.
            if (version >= 9)
                PutBigEndian(opened.bytes, 0, static_cast<uint32_t>(size));
            else
            {
                // The block is the file's last bytes: its tail is cut off the file.
                size_t cut = layout.metadataSize - size;
                // In older versions the metadata must still end where the file ends. The bytes are
                // removed first, and then both sizes in the header are set to match. Changing the
                // metadata size alone would move its start instead of cutting its end.
                opened.bytes.resize_uninitialized(opened.bytes.size() - cut);
                PutBigEndian(opened.bytes, 0, static_cast<uint32_t>(size));
                PutBigEndian(opened.bytes, 4, static_cast<uint32_t>(opened.bytes.size()));
            }
            LogCapture log;
            opened.Open();
            // Past this point the result may be success or failure, but never a claim that the
            // file is too new.
            if (size < firstOptional)
                ASSERT_EQ(SerializedFile::kOpenFailed, opened.result) << "metadata cut to " << size;
            else
                ASSERT_NE(SerializedFile::kFormatVersionTooNew, opened.result);
        }
    }
}

// Stored counts and object ranges are checked before anything is allocated or read.
TEST(SerializedFileCorrupt, CountsAndRangesBeyondTheBlockAreRefused)
{
    struct Case
    {
        const char* what;
        // Offset inside the metadata of the version 15 fixture, and the value.
        size_t offset;
        uint32_t value;
    };
    // Offset 52 is the first object's start and 56 its size: a start of 9 gives 176 + 9 + 4 = 189,
    // one more than the file has, and so does a size of 13. In the wrapping cases 32-bit sums
    // would look small, as 0xFFFFFFFE + 4 gives 2 and 8 + 0xFFFFFFFF gives 7, so the check has to
    // work with wider numbers.
    const Case cases[] = {
        {"type count beyond the block", 13, 0x7FFFFFFF},
        {"negative type count", 13, 0x80000000u},
        {"object count beyond the block", 37, 0x7FFFFFFF},
        {"negative object count", 37, 0xFFFFFFFFu},
        {"object start beyond the file", 52, 9},
        {"object size beyond the file", 56, 13},
        {"object start plus size wraps 32 bits", 52, 0xFFFFFFFEu},
        {"object size wraps 32 bits", 84, 0xFFFFFFFFu},
        {"script type count beyond the block", 97, 0x01000000},
        {"external count beyond the block", 116, 0x00100000},
        {"target platform refused", 8, 1},
    };
    std::vector<uint8_t> good = HandWrittenVersion15();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OpenedSerializedFile opened;
        opened.bytes.assign(good.data(), good.data() + good.size());
        // The metadata begins right after the header and is little-endian, unlike the header
        // fields patched in the tests above.
        PutLittleEndian(opened.bytes, SerializedFile::kHeaderSize + c.offset, c.value);
        LogCapture log;
        opened.Open();
        EXPECT_EQ(SerializedFile::kOpenFailed, opened.result);
        // Only the refused platform is logged; the other failures are told by the result.
        EXPECT_EQ(c.offset == 8, log.Contains("The file can not be loaded because it was created for another build target that is not compatible with this platform.\n"
                                               "Please make sure to build AssetBundles using the build target platform that it is used by.\n"
                                               "File's Build target is: 1\n"));
    }
}

TEST(SerializedFileCorrupt, EngineVersionOfFilesWithoutTypeTrees)
{
    struct Case
    {
        const char* version;
        // The version only matters for a file that holds objects: without any, even "anything"
        // opens.
        bool objects;
        TransferInstructionFlags flags;
        bool opens;
    };
    // The right beginning is not enough, as "5.2.0v33" is refused. A line break does not end the
    // comparison either: "4.7.1f1" followed by a break and a 2 is accepted, while "5.2.0v3"
    // followed by a break is not. The flag for the built-in file turns the check off.
    const Case cases[] = {
        {"5.2.0v3", true, kNoTransferInstructionFlags, true},
        {"5.2.0v4", true, kNoTransferInstructionFlags, false},
        {"5.2.0v", true, kNoTransferInstructionFlags, false},
        {"5.2.0v33", true, kNoTransferInstructionFlags, false},
        {"4.7.1f1\n2", true, kNoTransferInstructionFlags, true},
        {"5.2.0v3\n", true, kNoTransferInstructionFlags, false},
        {"5.2.0v3\n22", true, kNoTransferInstructionFlags, false},
        {"anything", false, kNoTransferInstructionFlags, true},
        {"anything", true, kTransferBuiltinFile, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        SerializedFileWriterOptions options;
        options.typeTrees = false;
        options.engineVersion = c.version;
        SerializedFileWriter writer(options);
        const uint8_t data[4] = {};
        if (c.objects)
            writer.AddObjectBytes(1, 21, 21, data, 4);
        OpenedSerializedFile opened;
        LogCapture log;
        opened.OpenBuilt(writer, c.flags);
        EXPECT_EQ(c.opens ? SerializedFile::kOpened : SerializedFile::kOpenFailed, opened.result);
        // The version is quoted as it was stored, including a line break if it holds one.
        std::string message = std::string("Invalid serialized file version. File: \"MemoryStream\". Expected version: 5.2.0v3. Actual version: ") + c.version + ".";
        // The message must appear exactly when the file is refused, so a file that opens must not
        // log it.
        EXPECT_EQ(!c.opens, log.Contains(message.c_str()));
    }
}

// ---------------------------------------------------------------------------
// Class remaps and legacy script references.

TEST(SerializedFileRemap, DeprecatedClassesAndTheBuiltinTerrainScript)
{
    SerializedFileWriterOptions options;
    options.typeTrees = false;
    SerializedFileWriter writer(options);
    const uint8_t data[4] = {};
    // Four class IDs that are replaced on opening and one, 21, that is left as it is. The pairs
    // are 241 to 240, 243 to 273, 245 to 272 and 1012 to 1011.
    const int stored[] = {241, 243, 245, 1012, 21};
    for (int i = 0; i < 5; ++i)
        writer.AddObjectBytes(i + 1, stored[i], stored[i], data, 4);
    // Scripts: 12000 of a file named by GUID, 12000 of a file named by path,
    // 12000 of another file, 12001 of the built-in file.
    writer.AddExternal(FileIdentifier("whatever", VezodGUID(0, 0, 14, 0), 0));
    writer.AddExternal(FileIdentifier("library/vezod default resources", VezodGUID(), 0));
    writer.AddExternal(FileIdentifier("Library/Vezod Default Resources", VezodGUID(), 0));
    // The file index counts the externals from 1, and 0 stands for no external. Both the GUID of
    // the first and the path of the second name the built-in file. The third path differs from the
    // second in capital letters only and does not count as that file.
    writer.AddScriptType(1, 12000);
    writer.AddScriptType(2, 12000);
    writer.AddScriptType(3, 12000);
    writer.AddScriptType(1, 12001);
    writer.AddScriptType(0, 12000);
    // Object 10 + i refers to script type i, so the expected results below can be read in the
    // order of the scripts.
    for (int i = 0; i < 5; ++i)
        writer.AddObjectBytes(10 + i, 114, 114, data, 4, static_cast<int16_t>(i));

    OpenedSerializedFile opened;
    opened.OpenBuilt(writer);
    ASSERT_EQ(SerializedFile::kOpened, opened.result);
    const int expected[] = {240, 273, 272, 1011, 21};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(expected[i], opened.file->GetClassID(i + 1)) << stored[i];
    const int expectedScripts[] = {218, 218, 114, 114, 114};
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expectedScripts[i], opened.file->GetClassID(10 + i));
        // An object that becomes class 218 loses its script reference. The others keep the index
        // they were stored with.
        EXPECT_EQ(expectedScripts[i] == 218 ? -1 : i, opened.file->Find(10 + i)->scriptTypeIndex);
    }
}

// This version has no table of script types. The reader works out where m_Script lies from the
// stored tree, takes the reference from each object's data and builds the table itself.
TEST(SerializedFileLegacyScripts, Version10FindsTheScriptInTheObjectData)
{
    TypeTree behaviour = MakeTree("MonoBehaviour", {{"m_GameObject", "PPtr<GameObject>", 8, 0},
                                                    {"m_Enabled", "UInt8", 1, kMetaAlignAfter},
                                                    {"m_Script", "PPtr<MonoScript>", 8, 0},
                                                    {"m_Name", "string", -1, 0}});
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian);
        SerializedFileWriterOptions options;
        options.version = 10;
        options.bigEndian = bigEndian;
        SerializedFileWriter writer(options);
        writer.AddType(114, &behaviour);
        // m_Script lies at 8 + 1 rounded up to 12.
        HandBytes first(bigEndian);
        first.Zeros(12);
        // The reference is a file index followed by a 32-bit identifier, at 12 and 16. The four
        // zero bytes after it bring the data to 24 bytes.
        first.I32(1);
        first.I32(12000);
        first.Zeros(4);
        HandBytes second(bigEndian);
        second.Zeros(12);
        second.I32(1);
        // A negative identifier shows that the sign is kept in both byte orders.
        second.I32(-3);
        second.Zeros(4);
        writer.AddObjectBytes(1, 114, 114, first.bytes.data(), first.bytes.size());
        writer.AddObjectBytes(2, 114, 114, second.bytes.data(), second.bytes.size());
        // The same script as in object 1, so it must share the first entry and not add a third.
        writer.AddObjectBytes(3, 114, 114, first.bytes.data(), first.bytes.size());
        writer.AddExternal(FileIdentifier("library/vezod default resources", VezodGUID(), 0));

        OpenedSerializedFile opened;
        opened.OpenBuilt(writer);
        ASSERT_EQ(SerializedFile::kOpened, opened.result);
        const dynamic_array<LocalSerializedObjectIdentifier>& scripts = opened.file->GetScriptTypes();
        // Scripts are listed in the order they are first met. The entry of the terrain script
        // stays in the table even though its objects no longer count as scripts.
        ASSERT_EQ(2u, scripts.size());
        EXPECT_EQ(12000, scripts[0].localIdentifierInFile);
        EXPECT_EQ(-3, scripts[1].localIdentifierInFile);
        // The built-in terrain script makes objects 1 and 3 terrains.
        EXPECT_EQ(218, opened.file->GetClassID(1));
        EXPECT_EQ(114, opened.file->GetClassID(2));
        EXPECT_EQ(1, opened.file->Find(2)->scriptTypeIndex);
        EXPECT_EQ(218, opened.file->GetClassID(3));
    }
}

TEST(SerializedFileLegacyScripts, ExtractionFailures)
{
    struct Case
    {
        const char* what;
        bool storeTree;
        std::vector<TreeField> fields;
        size_t objectSize;
    };
    // Each case breaks one thing needed to find the reference. A string in front has no fixed
    // size, so the place of m_Script cannot be told from the tree. In the last case the reference
    // would take bytes 4 to 12 of an object that has only 8.
    const Case cases[] = {
        {"no stored tree", false, {}, 16},
        {"no m_Script", true, {{"m_Other", "int", 4, 0}}, 16},
        {"variable-sized field first", true, {{"m_Name", "string", -1, 0}, {"m_Script", "PPtr<MonoScript>", 8, 0}}, 16},
        // The reference would lie past the object's own bytes.
        {"m_Script past the data", true, {{"m_A", "int", 4, 0}, {"m_Script", "PPtr<MonoScript>", 8, 0}}, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SerializedFileWriterOptions options;
        options.version = 10;
        SerializedFileWriter writer(options);
        TypeTree tree = MakeTree("MonoBehaviour", c.fields);
        // Without a tree for class 114 the file still stores one for class 21. It therefore has
        // type trees, and only the one the object needs is absent.
        if (c.storeTree)
            writer.AddType(114, &tree);
        else
            writer.AddType(21, &tree);
        std::vector<uint8_t> data(c.objectSize, 0);
        writer.AddObjectBytes(1, 114, 114, data.data(), data.size());
        OpenedSerializedFile opened;
        LogCapture log;
        opened.OpenBuilt(writer);
        EXPECT_EQ(SerializedFile::kOpenFailed, opened.result);
        EXPECT_TRUE(log.Contains("Script extraction failure"));
    }
}

// ---------------------------------------------------------------------------
// Helpers of the reader.

TEST(SerializedFileHelpers, AlignmentCountsFromTheBase)
{
    const uint8_t block[10] = {};
    struct Case
    {
        size_t from;
        size_t end;
        size_t expected;
    };
    // Positions round up to a multiple of 4 but stop at the end of the block: 5 goes to 8, while 9
    // would go to 12 and stops at 10. A position already at the end stays there.
    const Case cases[] = {{0, 10, 0}, {1, 10, 4}, {4, 10, 4}, {5, 10, 8}, {9, 10, 10}, {7, 7, 7}};
    for (const Case& c : cases)
    {
        const uint8_t* position = block + c.from;
        // The base is passed along because the padding depends on the distance from it. Where the
        // array happens to lie in memory must make no difference.
        Read4Alignment(block, position, block + c.end);
        EXPECT_EQ(c.expected, size_t(position - block)) << c.from;
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.push_back(1);
    Write4Alignment(bytes);
    EXPECT_EQ(4u, bytes.size());
    // A length that is already a multiple of 4 gets no padding, so a second call changes nothing.
    Write4Alignment(bytes);
    EXPECT_EQ(4u, bytes.size());
}

TEST(SerializedFileHelpers, BlockVectorKeepsEntriesInPlace)
{
    // The second argument is the number of entries in a block.
    dynamic_block_vector<FileIdentifier> externals(kMemTempAlloc, 4);
    externals.push_back(FileIdentifier("a", VezodGUID(), 1));
    FileIdentifier* first = &externals[0];
    for (int i = 0; i < 9; ++i)
        externals.push_back();
    // Growth adds blocks and does not move entries, so pointers to them stay valid. A plain vector
    // would have moved them.
    EXPECT_EQ(first, &externals[0]);
    // Ten entries in blocks of 4 need three blocks, the last of them half full.
    EXPECT_EQ(3u, externals.block_count());
    EXPECT_EQ("", externals[9].pathName);
    externals.pop_back();
    externals.pop_back();
    // Eight entries are left. They fill two blocks exactly, and the emptied third one is given
    // back at once.
    EXPECT_EQ(2u, externals.block_count());
    externals.resize(3);
    EXPECT_EQ(1u, externals.block_count());
    EXPECT_EQ("a", externals[0].pathName);
    externals.clear();
    EXPECT_EQ(0u, externals.block_count());
}

TEST(SerializedFileHelpers, LookupsOfAnIdentifierNotInTheTable)
{
    OpenedSerializedFile opened;
    std::vector<uint8_t> bytes = HandWrittenVersion15();
    opened.bytes.assign(bytes.data(), bytes.data() + bytes.size());
    opened.Open();
    ASSERT_EQ(SerializedFile::kOpened, opened.result);
    // 8 lies between the two stored identifiers, 7 and 9, so a search of the sorted table that
    // stops at the nearest entry has to check that it is the right one.
    EXPECT_FALSE(opened.file->IsAvailable(8));
    EXPECT_TRUE(opened.file->IsAvailable(9));
    EXPECT_EQ(nullptr, opened.file->GetTypeTree(8));
    int classID = 0;
    LocalSerializedObjectIdentifier script;
    MemLabelId label;
    EXPECT_FALSE(opened.file->GetProduceData(8, classID, script, label));
    // Object 7 has the script index -1. It is still found, and the script comes back as file index
    // -1 with identifier 0.
    ASSERT_TRUE(opened.file->GetProduceData(7, classID, script, label));
    EXPECT_EQ(-1, script.localSerializedFileIndex);
    EXPECT_EQ(0, script.localIdentifierInFile);
    dynamic_array<int64_t> ids(kMemTempAlloc);
    // The unchecked list holds every identifier in the table, whatever class the object has.
    opened.file->GetAllFileIDsUnchecked(ids);
    EXPECT_EQ(2u, ids.size());
    // Each Retain needs its own Release. The last reference belongs to the helper that opened the
    // file, so the test must leave the count at 1.
    opened.file->Retain();
    EXPECT_EQ(2, opened.file->GetRefCount());
    opened.file->Release();
    EXPECT_EQ(1, opened.file->GetRefCount());
}
}
