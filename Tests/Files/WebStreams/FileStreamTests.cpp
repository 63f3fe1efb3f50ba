// Unpacking a web stream's data section into files: the directory and where its
// entries are refused, files across chunks, the output folder, LZMA decoding against
// Python's and xz's encoders, CRC checks, the shared dictionary, and writing into the
// download cache.
#include <gtest/gtest.h>

#include <memory>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Runtime/Files/WebStreams/CachingManager.h"
#include "Runtime/Files/WebStreams/FileStream.h"
#include "Tests/Files/FilesTestSupport.h"
#include "Tests/Files/WebStreams/WebStreamTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
const char* const kFileStreamDirectoryError = "Invalid Vezod Web File (Can't read Directory).";

struct FileStreamDeleter
{
    // The streams are made with VEZOD_NEW under kMemFile, so they have to go back through
    // VezodDelete with the same label; the default delete of unique_ptr wouldn't match.
    void operator()(FileStream* stream) const { VezodDelete(stream, kMemFile); }
};
typedef std::unique_ptr<FileStream, FileStreamDeleter> FileStreamPtr;

FileStreamPtr RawFileStream(uint32_t totalSize)
{
    UncompressedFileStream* stream = VEZOD_NEW(UncompressedFileStream, kMemFile)();
    // A raw section doesn't carry its own size, so the stream must be told before the first Feed;
    // an LZMA stream takes it from the header.
    stream->SetTotalSize(totalSize);
    return FileStreamPtr(stream);
}

FileStreamPtr LzmaFileStream()
{
    return FileStreamPtr(VEZOD_NEW(CompressedFileStreamMemory, kMemFile)());
}

// Feeds the bytes in pieces of the given sizes (the rest as one last piece).
void FeedPieces(FileStream& stream, const Bytes& bytes, const std::vector<size_t>& pieces)
{
    size_t at = 0;
    for (size_t piece : pieces)
    {
        // The piece is cut to what is left, so one list of sizes suits sections of any length. For
        // 1000 bytes, {13, 7, 301, 4096} feeds 13, 7, 301 and 679, and no rest is left over. An
        // empty list feeds everything in one go.
        piece = std::min(piece, bytes.size() - at);
        stream.Feed(bytes.data() + at, uint32_t(piece));
        at += piece;
    }
    if (at < bytes.size())
        stream.Feed(bytes.data() + at, uint32_t(bytes.size() - at));
}

class FileStreamTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StartFileSystemForTests();
        // Streams without a cache write below mem:/, so it has to be mounted before the first
        // Feed.
        GetFileSystem().MountMemoryFileSystem();
    }
};

// The sizes add up to 8000, a number the LZMA test uses to find where the file data starts.
const std::vector<std::pair<std::string, Bytes> > kTwoFiles = {{"CAB-1234", PatternBytes(5000, 1)}, {"CAB-1234.resS", NoiseBytes(3000, 2)}};
}  // namespace

TEST_F(FileStreamTest, RawSectionUnpacksIntoAMemoryFolderNamedAfterTheBundle)
{
    Bytes section = BuildLegacyPayload(kTwoFiles);
    std::string folder;
    {
        FileStreamPtr stream = RawFileStream(uint32_t(section.size()));
        FeedPieces(*stream, section, {});
        stream->Finish();
        ASSERT_EQ("", stream->GetError());
        folder = stream->GetOutputFolder();
        EXPECT_EQ("mem:/CAB-1234", folder);
        std::vector<FileStream::Data> files = stream->GetFiles();
        ASSERT_EQ(2u, files.size());
        for (size_t i = 0; i < files.size(); ++i)
        {
            EXPECT_EQ(kTwoFiles[i].first, files[i].name);
            EXPECT_EQ("mem:/CAB-1234/" + kTwoFiles[i].first, files[i].path);
            EXPECT_EQ(kTwoFiles[i].second, ReadThroughFileSystem(files[i].path));
        }
        EXPECT_EQ(section.size(), stream->GetProcessedBytes());
        FileStream::Data found;
        EXPECT_TRUE(stream->Find("CAB-1234.resS", found));
        EXPECT_FALSE(stream->Find("CAB-9", found));
    }
    // The files live as long as their stream.
    EXPECT_FALSE(IsFileCreated(folder + "/CAB-1234"));
    EXPECT_FALSE(IsDirectoryCreated(folder));
}

TEST_F(FileStreamTest, FilesAcrossChunksAndTheDirectoryInTwoPieces)
{
    std::vector<std::pair<std::string, Bytes> > files = {{"CAB-a", PatternBytes(100, 3)}, {"empty", Bytes()}, {"CAB-a.resS", PatternBytes(400, 4)}};
    Bytes section = BuildLegacyPayload(files);
    // The files hold 100 + 0 + 400 bytes, and these 500 end the section, so the rest in front is
    // the directory.
    const size_t directory = section.size() - 500;
    const size_t firstFileEnd = directory + 100;
    FileStreamPtr stream = RawFileStream(uint32_t(section.size()));
    // Half the directory: nothing yet, and no error.
    FeedPieces(*stream, Bytes(section.begin(), section.begin() + directory / 2), {});
    // A directory that stops halfway isn't an error while more can come; it is parsed once the
    // rest is there.
    EXPECT_EQ("", stream->GetError());
    EXPECT_FALSE(stream->IsDirectoryParsed());
    // The rest of the directory and the first file: the empty file starts exactly at
    // this chunk's end and is completed with it.
    stream->Feed(section.data() + directory / 2, uint32_t(firstFileEnd - directory / 2));
    ASSERT_TRUE(stream->IsDirectoryParsed());
    std::vector<FileStream::Data> parsed = stream->GetFiles();
    EXPECT_NE("", parsed[0].path);
    EXPECT_NE("", parsed[1].path);
    // The third file across two chunks: complete only once all its bytes arrived.
    stream->Feed(section.data() + firstFileEnd, 50);
    // An empty path is how GetFiles shows a file that isn't complete; the last 350 bytes come with
    // the next Feed.
    EXPECT_EQ("", stream->GetFiles()[2].path);
    stream->Feed(section.data() + firstFileEnd + 50, uint32_t(section.size() - firstFileEnd - 50));
    stream->Finish();
    ASSERT_EQ("", stream->GetError());
    parsed = stream->GetFiles();
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(files[i].second, ReadThroughFileSystem(parsed[i].path)) << files[i].first;
}

TEST_F(FileStreamTest, AnEmptyDirectoryWritesNothingAndPassesOnlyWithoutACrc)
{
    Bytes section = BuildLegacyPayload({});
    FileStreamPtr unchecked = RawFileStream(uint32_t(section.size()));
    FeedPieces(*unchecked, section, {});
    unchecked->Finish();
    EXPECT_EQ("", unchecked->GetError());
    EXPECT_TRUE(unchecked->GetFiles().empty());

    FileStreamPtr checked = RawFileStream(uint32_t(section.size()));
    checked->SetExpectedCRC(0x1234);
    FeedPieces(*checked, section, {});
    checked->Finish();
    // With no files to sum up the calculated value is 0, so an expected one such as 0x1234 fails.
    // Both are printed in hex without a prefix.
    EXPECT_EQ("CRC Mismatch. Provided 1234, calculated 0 from downloaded data. Will not load AssetBundle", checked->GetError());
}

TEST_F(FileStreamTest, OutputFolderFallsBackToANumberedOneWhenTheNameIsTaken)
{
    // Takes the name the bundle would get, which sends the stream to the numbered folders.
    ASSERT_TRUE(GetFileSystem().CreatePath("mem:/CAB-taken"));
    Bytes section = BuildLegacyPayload({{"CAB-taken", Bytes(10, 't')}});
    FileStreamPtr first = RawFileStream(uint32_t(section.size()));
    FeedPieces(*first, section, {});
    EXPECT_EQ("mem:/VezodWebStream-1", first->GetOutputFolder());
    FileStreamPtr second = RawFileStream(uint32_t(section.size()));
    FeedPieces(*second, section, {});
    EXPECT_EQ("mem:/VezodWebStream-2", second->GetOutputFolder());
    // data.bin isn't a name the folder is taken from, so this stream goes straight to a numbered
    // one although no folder data.bin exists.
    Bytes plain = BuildLegacyPayload({{"data.bin", Bytes(10, 'p')}});
    FileStreamPtr unnamed = RawFileStream(uint32_t(plain.size()));
    FeedPieces(*unnamed, plain, {});
    EXPECT_EQ("mem:/VezodWebStream-3", unnamed->GetOutputFolder());
    // Made by the test, not by a stream, so the test has to delete it.
    DeleteFileOrDirectory("mem:/CAB-taken");
}

TEST_F(FileStreamTest, DirectoriesThatReachOutsideAreRefused)
{
    struct Case
    {
        const char* what;
        std::string name;
        // Bytes by which the entry's size passes the 10 that follow the directory; 1 makes it end
        // one byte after the section.
        uint32_t sizeBeyond;
    };
    const Case cases[] = {
        {"climbing out", "../evil", 0},
        {"absolute", "/x", 0},
        {"climbing after a component", "a/../../x", 0},
        {"only a climb", "..", 0},
        {"backslash climb", "a\\..\\..\\x", 0},
        {"beyond the data", "CAB-ok", 1},
    };
    for (const Case& c : cases)
    {
        ByteWriter w;
        // One entry: the count, the name with its zero byte, the offset and the size. The data
        // starts after 4 + name + 1 + 4 + 4 bytes, hence the 9; for ../evil that is 4 + 7 + 9 =
        // 20.
        w.U32(1).Str(c.name).U32(uint32_t(4 + c.name.size() + 9)).U32(10 + c.sizeBeyond);
        w.Raw(Bytes(10, 'z'));
        FileStreamPtr stream = RawFileStream(uint32_t(w.bytes.size()));
        FeedPieces(*stream, w.bytes, {});
        // The refusal comes during Feed, before the stream has an output folder, so Finish isn't
        // needed to notice it.
        EXPECT_EQ(kFileStreamDirectoryError, stream->GetError()) << c.what;
        EXPECT_TRUE(stream->IsDirectoryRefused()) << c.what;
        EXPECT_EQ("", stream->GetOutputFolder()) << c.what;
        stream->Finish();
        EXPECT_EQ(kFileStreamDirectoryError, stream->GetError()) << c.what;
    }
    // A name whose zero byte never arrives is incomplete until the end, then an error.
    ByteWriter open;
    open.U32(1).Raw(Bytes(30, 'n'));
    FileStreamPtr stream = RawFileStream(uint32_t(open.bytes.size()));
    FeedPieces(*stream, open.bytes, {});
    // Another byte could still be the zero that ends the name, so Feed alone can't call this
    // wrong.
    EXPECT_EQ("", stream->GetError());
    stream->Finish();
    EXPECT_EQ(kFileStreamDirectoryError, stream->GetError());
}

TEST_F(FileStreamTest, RawInputBeyondTheAnnouncedSizeIsDropped)
{
    Bytes section = BuildLegacyPayload({{"CAB-r", Bytes(20, 'r')}});
    Bytes padded = section;
    padded.insert(padded.end(), 30, 'x');
    FileStreamPtr stream = RawFileStream(uint32_t(section.size()));
    LogCapture log;
    stream->Feed(padded.data(), uint32_t(padded.size()));
    // The chunk that crosses the end is cut to the section without a message; a chunk that starts
    // past the end is the one that logs.
    EXPECT_TRUE(log.Errors().empty());
    stream->Feed(padded.data(), 1);
    ASSERT_EQ(1u, log.Errors().size());
    // The first number is the bytes taken in so far, dropped ones included: the section's size
    // plus 30.
    EXPECT_EQ(Format("Processing more than expected, %d < %d", int(padded.size()), int(section.size())), log.Errors()[0]);
    EXPECT_EQ(padded.size(), stream->GetProcessedBytes());
    EXPECT_EQ(Bytes(20, 'r'), ReadThroughFileSystem(stream->GetFiles()[0].path));
}

TEST_F(FileStreamTest, LzmaSectionsFromPythonAndXzDecodeToTheSameFiles)
{
    Bytes section = BuildLegacyPayload(kTwoFiles);
    const Bytes encodings[] = {PythonLzmaAlone(section), XzLzmaAloneWithSize(section), XzLzmaAloneWithSize(section, "-1")};
    for (const Bytes& encoded : encodings)
    {
        ASSERT_GT(encoded.size(), 13u);
        FileStreamPtr stream = LzmaFileStream();
        // The sum covers the files' bytes and not the directory: 5000 + 3000 at the section's end.
        stream->SetExpectedCRC(PythonCrc32(Bytes(section.begin() + (section.size() - 8000), section.end())));
        // Odd pieces: the header alone first, then pieces that end anywhere.
        FeedPieces(*stream, encoded, {13, 7, 301, 4096});
        stream->Finish();
        ASSERT_EQ("", stream->GetError());
        EXPECT_EQ(section.size(), stream->GetTotalSize());
        // Counts decoded bytes, not the compressed ones fed.
        EXPECT_EQ(section.size(), stream->GetProcessedBytes());
        std::vector<FileStream::Data> files = stream->GetFiles();
        ASSERT_EQ(2u, files.size());
        EXPECT_EQ(kTwoFiles[0].second, ReadThroughFileSystem(files[0].path));
        EXPECT_EQ(kTwoFiles[1].second, ReadThroughFileSystem(files[1].path));
    }
}

TEST_F(FileStreamTest, LzmaHeaderAndDataErrors)
{
    Bytes section = BuildLegacyPayload({{"CAB-z", PatternBytes(2000, 9)}});
    Bytes encoded = PythonLzmaAlone(section);

    FileStreamPtr shortHeader = LzmaFileStream();
    // The first Feed has to bring the whole header of 13 bytes, 5 of properties and 8 of size; one
    // byte less is an error at once.
    shortHeader->Feed(encoded.data(), 12);
    EXPECT_EQ("Invalid Vezod Web File (LZMA header to short, got 12, needed 13).", shortHeader->GetError());

    FileStreamPtr headerOnly = LzmaFileStream();
    // The header alone sets the total size but yields no data yet.
    headerOnly->Feed(encoded.data(), 13);
    EXPECT_EQ("", headerOnly->GetError());
    EXPECT_EQ(0u, headerOnly->GetProcessedBytes());
    EXPECT_EQ(section.size(), headerOnly->GetTotalSize());

    Bytes badProperties = encoded;
    // The first property byte packs three settings into a value below 9 * 5 * 5 = 225, and 0xE1 is
    // 225, the lowest one refused.
    badProperties[0] = 0xE1;
    FileStreamPtr refused = LzmaFileStream();
    refused->Feed(badProperties.data(), uint32_t(badProperties.size()));
    EXPECT_EQ(Format("Invalid Vezod Web File (Couldn't Decode LZMA Header, Error 4, props: e1%02x%02x%02x%02x)", encoded[1], encoded[2],
                     encoded[3], encoded[4]),
              refused->GetError());

    Bytes corrupt = encoded;
    // Starts after the 13 header bytes, so the header passes and the failure comes from the data.
    for (size_t i = 20; i < corrupt.size(); ++i)
        corrupt[i] = uint8_t(corrupt[i] ^ 0x5A);
    FileStreamPtr damaged = LzmaFileStream();
    damaged->Feed(corrupt.data(), uint32_t(corrupt.size()));
    damaged->Finish();
    EXPECT_NE("", damaged->GetError());
}

TEST_F(FileStreamTest, DecodingStopsAtTheRecordedSize)
{
    Bytes section = BuildLegacyPayload({{"CAB-b", PatternBytes(300000, 5)}});
    // Data that goes on past the size its header records: nothing beyond the size is
    // decoded or written, and the data fails where its end should have been.
    Bytes padded = section;
    padded.insert(padded.end(), 5000, 'J');
    // The encoder is given 5000 bytes too many; the loop below puts the section's own size into
    // bytes 5 to 12, low byte first, while the data stays as it was.
    Bytes encoded = PythonLzmaAlone(padded);
    for (int i = 0; i < 8; ++i)
        encoded[5 + i] = uint8_t(uint64_t(section.size()) >> (8 * i));
    FileStreamPtr stream = LzmaFileStream();
    FeedPieces(*stream, encoded, {});
    EXPECT_EQ("Invalid Vezod Web File (Decompression Failure).", stream->GetError());
    EXPECT_LE(stream->GetProcessedBytes(), section.size());
    // Output goes out in whole blocks: the first was written, and the failure came inside the
    // second, which was dropped.
    EXPECT_EQ(FileStream::kBlockSize, stream->GetProcessedBytes()) << "the blocks before the last were written";
}

TEST_F(FileStreamTest, AHugeRecordedDictionaryIsCutToTheData)
{
    Bytes section = BuildLegacyPayload({{"CAB-d", PatternBytes(3000, 6)}});
    // Bytes 1 to 4 of the encoded header hold the dictionary size, so the loop below changes
    // nothing else. The stream has to go by the recorded data size, or it would ask for the full 4
    // GiB.
    Bytes encoded = PythonLzmaAlone(section);
    // 4 GiB asked for a few kilobytes of data.
    for (int i = 1; i <= 4; ++i)
        encoded[i] = 0xFF;
    FileStreamPtr stream = LzmaFileStream();
    FeedPieces(*stream, encoded, {});
    stream->Finish();
    ASSERT_EQ("", stream->GetError());
    EXPECT_EQ(PatternBytes(3000, 6), ReadThroughFileSystem(stream->GetFiles()[0].path));
}

TEST_F(FileStreamTest, TheSharedDictionaryServesOneDecoderAtATime)
{
    // Preset 6 asks for the 8 MiB dictionary.
    Bytes encoded = PythonLzmaAlone(BuildLegacyPayload({{"CAB-s", PatternBytes(64, 7)}}), 6);
    // The four bytes put together low byte first must give 8 MiB, or the decoder wouldn't ask for
    // the shared buffer and the checks below would prove nothing.
    ASSERT_EQ(0x00800000u, uint32_t(encoded[1]) | uint32_t(encoded[2]) << 8 | uint32_t(encoded[3]) << 16 | uint32_t(encoded[4]) << 24);
    // The buffer is one for the whole process, so this also fails if an earlier stream left it
    // taken.
    ASSERT_FALSE(IsLZMASharedBufferInUse());
    FileStreamPtr first = LzmaFileStream();
    // The header alone makes the stream set up its decoder and claim the buffer.
    first->Feed(encoded.data(), 13);
    EXPECT_TRUE(IsLZMASharedBufferInUse());
    EXPECT_TRUE(IsLZMASharedBufferAllocated());
    FileStreamPtr second = LzmaFileStream();
    // Runs from start to end while first holds the buffer, so it has to allocate a dictionary for
    // itself.
    second->Feed(encoded.data(), 13);
    FeedPieces(*second, Bytes(encoded.begin() + 13, encoded.end()), {});
    second->Finish();
    EXPECT_EQ("", second->GetError());
    EXPECT_TRUE(IsLZMASharedBufferInUse()) << "the second decoder had a dictionary of its own";
    // If second had written into the shared buffer or given it back, first would lose its
    // dictionary here.
    FeedPieces(*first, Bytes(encoded.begin() + 13, encoded.end()), {});
    first->Finish();
    EXPECT_EQ("", first->GetError());
    // Both streams still exist, so the buffer is given back by the end of Finish and not in the
    // destructor.
    EXPECT_FALSE(IsLZMASharedBufferInUse());
    EXPECT_TRUE(IsLZMASharedBufferAllocated()) << "kept for the next stream";
}

TEST_F(FileStreamTest, SzAllocHandsTheSharedBufferOutOnlyForTheCommonDictionary)
{
    void* small = SzAlloc(nullptr, 4096);
    ASSERT_NE(nullptr, small);
    EXPECT_FALSE(IsLZMASharedBufferInUse());
    void* shared = SzAlloc(nullptr, CompressedFileStream::kSharedDictionarySize);
    void* other = SzAlloc(nullptr, CompressedFileStream::kSharedDictionarySize);
    EXPECT_TRUE(IsLZMASharedBufferInUse());
    EXPECT_NE(shared, other);
    SzFree(nullptr, other);
    SzFree(nullptr, shared);
    SzFree(nullptr, small);
    EXPECT_FALSE(IsLZMASharedBufferInUse());
    void* again = SzAlloc(nullptr, CompressedFileStream::kSharedDictionarySize);
    // The buffer is kept after SzFree, so the next request of that size gets the same address.
    EXPECT_EQ(shared, again);
    SzFree(nullptr, again);
}

// ---------------------------------------------------------------------------------
// Writing into the download cache

namespace
{
class FileStreamCacheTest : public FileStreamTest
{
protected:
    FileStreamCacheTest() : m_Home("XDG_CACHE_HOME", m_Folder.Path().c_str()) {}
    void SetUp() override
    {
        FileStreamTest::SetUp();
        ASSERT_TRUE(GetCachingManager().SetCurrentCache("FileStreamCache", 1 << 30, false));
        GetCachingManager().GetCurrentCache()->WaitForIndex();
    }
    // The caching manager is shared by the whole process, so the cache is dropped before its
    // scratch folder goes away with the fixture.
    void TearDown() override { GetCachingManager().SetCurrentCache("", 0, false); }

    ScratchFolder m_Folder;
    ScopedEnvironmentVariable m_Home;
};
}  // namespace

TEST_F(FileStreamCacheTest, BothCacheStreamsMoveTheirFilesIntoTheEntryOfTheUrl)
{
    const std::string url = "http://bundles.test/v1/characters.vezod3d";
    Bytes section = BuildLegacyPayload(kTwoFiles);
    Hash128 version;
    version.hashData.u32[0] = 3;
    // Both rounds use the same URL and version, so the second has to succeed with the first one's
    // entry already in place.
    for (bool compressed : {false, true})
    {
        FileStreamPtr stream;
        if (compressed)
            stream.reset(VEZOD_NEW(CompressedFileStreamDiskCache, kMemFile)(url, version));
        else
        {
            UncompressedFileStreamDiskCache* raw = VEZOD_NEW(UncompressedFileStreamDiskCache, kMemFile)(url, version);
            raw->SetTotalSize(uint32_t(section.size()));
            stream.reset(raw);
        }
        EXPECT_EQ(compressed ? FileStream::kCompressedDiskCache : FileStream::kUncompressedDiskCache, stream->GetType());
        LogCapture log;
        FeedPieces(*stream, compressed ? PythonLzmaAlone(section) : section, {});
        // Read before Finish, which moves the files into the entry and leaves no temp folder.
        const std::string temp = stream->GetOutputFolder();
        EXPECT_NE(std::string::npos, temp.find("/VezodDownloadCache/Temp/")) << temp;
        // The lock marks the folder as being written, so a sweep of the temp folders spares it; it
        // must not end up in the entry.
        EXPECT_TRUE(IsFileCreated(temp + "/__lock"));
        stream->Finish();
        ASSERT_EQ("", stream->GetError());
        EXPECT_FALSE(IsDirectoryCreated(temp));

        std::string entry = GetCachingManager().GetEntryFolder(url, version);
        EXPECT_NE(std::string::npos, log.Console().find(url + " cached to " + entry)) << log.Console();
        EXPECT_TRUE(GetCachingManager().IsCached(url, version));
        EXPECT_FALSE(IsFileCreated(entry + "/__lock"));
        for (const auto& file : kTwoFiles)
            EXPECT_EQ(file.second, ReadThroughFileSystem(entry + "/" + file.first));
        std::vector<std::string> names;
        std::string recorded;
        ASSERT_TRUE(CachingManager::ReadInfoFile(entry, nullptr, &names, &recorded));
        EXPECT_EQ((std::vector<std::string>{"CAB-1234", "CAB-1234.resS"}), names);
        // IsCached compares this URL, so an entry without it wouldn't be served.
        EXPECT_EQ(url, recorded);
    }
}

TEST_F(FileStreamCacheTest, CacheFailuresNameTheirCause)
{
    Bytes section = BuildLegacyPayload({{"CAB-c", Bytes(4000, 'c')}});
    {
        UncompressedFileStreamDiskCache stream("http://h/full.vezod3d", Hash128());
        stream.SetTotalSize(uint32_t(section.size()));
        // Lowered before the stream writes: 100 can't hold the 4000 bytes. It is put back below,
        // or the next block would fail for space as well.
        GetCachingManager().SetMaximumDiskSpaceAvailable(100);
        stream.Feed(section.data(), uint32_t(section.size()));
        EXPECT_EQ("Not enough space in cache to write file.", stream.GetError());
        GetCachingManager().SetMaximumDiskSpaceAvailable(1 << 30);
    }
    {
        UncompressedFileStreamDiskCache stream("http://h/crc.vezod3d", Hash128());
        stream.SetTotalSize(uint32_t(section.size()));
        stream.SetExpectedCRC(1);
        stream.Feed(section.data(), uint32_t(section.size()));
        stream.Finish();
        EXPECT_EQ(Format("CRC Mismatch. Provided 1, calculated %x from downloaded data. Will not load AssetBundle",
                         PythonCrc32(Bytes(4000, 'c'))),
                  stream.GetError());
        // The mismatch keeps the files out of the cache, so a later request can't pick up the bad
        // data.
        EXPECT_FALSE(GetCachingManager().IsCached("http://h/crc.vezod3d", Hash128()));
    }
    // Without a cache there is nowhere to write.
    GetCachingManager().SetCurrentCache("", 0, false);
    UncompressedFileStreamDiskCache stream("http://h/none.vezod3d", Hash128());
    stream.SetTotalSize(uint32_t(section.size()));
    stream.Feed(section.data(), uint32_t(section.size()));
    EXPECT_EQ("Couldn't create cache directory!", stream.GetError());
}
