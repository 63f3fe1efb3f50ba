// vezod-archive: packs folders into "VezodFS" archives and reads archives of every form.
//
//   vezod-archive pack FOLDER OUTPUT [--kind raw|lz4|stream] [--chunk BYTES] [--metadata first|end]
//   vezod-archive list ARCHIVE          header, blocks and nodes of any form
//   vezod-archive cat ARCHIVE NODE      a node's bytes to standard output
//   vezod-archive extract ARCHIVE DIR   every node below DIR
//   vezod-archive mount-cat ARCHIVE NODE  the node read through the file system under "archive:/"
//   vezod-archive convert INPUT OUTPUT [--kind raw|lz4] [--chunk BYTES] [--metadata first|end]
//                                       re-packs any form as "VezodFS", fed in pieces as a download would be
//   vezod-archive pack-web OUTPUT [--raw] [--version 1|2|3] FILE[@LEVEL]...
//                                       a legacy web stream ("VezodWeb", LZMA; "VezodRaw" with --raw) of
//                                       the files in the order given, each in its level (default 0)
//
// Exits 0 on success, 1 on failure (with a message on standard error), 2 on bad usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Files/Archives/ArchiveStorageConverter.h"
#include "Runtime/Files/Archives/ArchiveStorageCreator.h"
#include "Runtime/Files/Archives/ArchiveStorageReader.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Serialization/AssetBundles/AssetBundleFileSystem.h"
#include "Tools/DataFolderBuilder/WebStreamWriter.h"

using namespace ArchiveStorageHeader;

namespace
{
// Shared by pack and convert. Stream blocks take no chunk size, so chunk has no effect on them.
struct Options
{
    std::string kind = "lz4";
    uint32_t chunk = 128 * 1024;
    bool metadataFirst = true;
};

int Usage()
{
    fprintf(stderr,
            "usage: vezod-archive pack FOLDER OUTPUT [--kind raw|lz4|stream] [--chunk BYTES] [--metadata first|end]\n"
            "       vezod-archive list ARCHIVE | cat ARCHIVE NODE | extract ARCHIVE DIR | mount-cat ARCHIVE NODE\n"
            "       vezod-archive convert INPUT OUTPUT [--kind raw|lz4] [--chunk BYTES] [--metadata first|end]\n"
            "       vezod-archive pack-web OUTPUT [--raw] [--version 1|2|3] FILE[@LEVEL]...\n");
    return 2;
}

// Reads name and value pairs from index first on; a name without a value or an unknown name or
// value makes the whole line bad usage. With no options at all the defaults stand.
bool ParseOptions(int argc, char** argv, int first, Options& options)
{
    for (int i = first; i < argc; ++i)
    {
        std::string name = argv[i];
        if (i + 1 >= argc)
            return false;
        std::string value = argv[++i];
        if (name == "--kind" && (value == "raw" || value == "lz4" || value == "stream"))
            options.kind = value;
        else if (name == "--chunk")
            options.chunk = uint32_t(strtoul(value.c_str(), nullptr, 10));
        else if (name == "--metadata" && (value == "first" || value == "end"))
            options.metadataFirst = value == "first";
        else
            return false;
    }
    // A chunk of 0 is refused here, which also catches text without leading digits, as strtoul
    // answers 0 for it.
    return options.chunk > 0;
}

// Returns the exit code, so that a command can report and leave in one statement.
int Fail(const std::string& message)
{
    fprintf(stderr, "vezod-archive: %s\n", message.c_str());
    return 1;
}

// Items below the folder, folders before what they hold, in name order.
void CollectItems(const std::string& folder, const std::string& relative, std::vector<std::pair<std::string, std::string>>& items)
{
    // The set sorts the children, so the node order does not depend on the order in which the file
    // system lists them.
    std::set<std::string> children;
    GetFolderContentsAtPath(folder, children);
    for (const std::string& child : children)
    {
        // Pairs the path on disk with the path in the archive: for the folder "in", the file
        // "in/a/b" becomes the node "a/b".
        std::string name = relative.empty() ? GetLastPathNameComponent(child) : relative + "/" + GetLastPathNameComponent(child);
        items.push_back(std::make_pair(child, name));
        if (IsDirectoryCreated(child))
            CollectItems(child, name, items);
    }
}

int Pack(const std::string& folder, const std::string& output, const Options& options)
{
    if (!IsDirectoryCreated(folder))
        return Fail("not a folder: " + folder);
    std::vector<std::pair<std::string, std::string>> items;
    // The folder is listed before the output is created, so an archive newly written into that
    // same folder does not take itself in.
    CollectItems(folder, "", items);
    ArchiveStorageCreator creator;
    if (!creator.Initialize(output, options.metadataFirst))
        return Fail("cannot write " + output);
    // The compression named for a stream block is none, and only the other two kinds use the chunk
    // size.
    bool begun = options.kind == "stream" ? creator.BeginStreamBlock(kCompressionNone, kCompressionLevelMaximum)
                                          : creator.BeginBlock(options.kind == "lz4" ? kCompressionLz4 : kCompressionNone,
                                                               kCompressionLevelMaximum, options.chunk);
    if (!begun)
        return Fail("cannot begin a block of that kind");
    for (const auto& item : items)
    {
        if (!creator.AppendDataFromFile(item.first, item.second))
            return Fail("cannot add " + item.first);
    }
    if (!creator.Finalize())
        return Fail("cannot finish " + output);
    // The node count includes the folders, as CollectItems lists them as items of their own.
    printf("%s: %zu nodes, %zu blocks\n", output.c_str(), items.size(), creator.GetBlocksInfo().blocks.size());
    return 0;
}

// True means that the header was read, not that a directory was found. List and Extract ask
// IsDirectoryComplete themselves afterwards.
bool Open(ArchiveStorageReader& reader, const std::string& path)
{
    if (reader.Initialize(path.c_str()) != 0)
        return false;
    // A directory that lies in the data shows once the data's start has been read.
    if (!reader.IsDirectoryComplete() && reader.GetUncompressedSize() > 0)
    {
        std::vector<uint8_t> head(size_t(std::min<uint64_t>(reader.GetUncompressedSize(), ArchiveStorageReader::kMaxGatheredDirectory)));
        // The bytes read are thrown away: the reads are made for their effect on the reader, which
        // gathers the directory as data passes through it. With 100,000 bytes to look at, the
        // pieces are 65,536 and 34,464; the loop ends as soon as the directory is complete.
        for (uint64_t at = 0; at < head.size() && !reader.IsDirectoryComplete(); at += 65536)
        {
            uint64_t got = 0;
            if (!reader.Read(at, std::min<uint64_t>(65536, head.size() - at), head.data() + at, &got) || got == 0)
                break;
        }
    }
    return true;
}

int List(const std::string& path)
{
    ArchiveStorageReader reader;
    if (!Open(reader, path))
        return Fail("cannot open " + path);
    const Header& header = reader.GetHeader();
    printf("signature %s version %u engine %s %s flags 0x%02x data offset %llu\n", header.signature.c_str(), header.version,
           header.engineVersion.c_str(), header.engineRevision.c_str(), header.flags, (unsigned long long)reader.GetDataOffset());
    // Header and blocks are printed before the directory is asked for, so an archive without a
    // readable directory still shows these before the command fails.
    const dynamic_array<StorageBlock>& blocks = reader.GetBlocksInfo().blocks;
    for (size_t i = 0; i < blocks.size(); ++i)
        printf("block %zu: %u -> %u bytes, type %u%s\n", i, blocks[i].uncompressedSize, blocks[i].compressedSize,
               blocks[i].flags & kBlockCompressionMask, (blocks[i].flags & kBlockStreamed) ? ", streamed" : "");
    if (!reader.IsDirectoryComplete())
        return Fail("no directory found");
    for (const Node& node : reader.GetDirectoryInfo().nodes)
        printf("%12llu %12llu %s%s\n", (unsigned long long)node.offset, (unsigned long long)node.size, node.path.c_str(),
               (node.flags & kNodeDirectory) ? "/" : "");
    return 0;
}

// Copies in pieces of at most 1 MiB, so a large node need not fit in memory: 2.5 MiB go as 1, 1
// and 0.5. An empty node skips the loop and succeeds.
bool CopyNode(ArchiveStorageReader& reader, const Node& node, FILE* out)
{
    std::vector<uint8_t> buffer(1 << 20);
    for (uint64_t done = 0; done < node.size;)
    {
        uint64_t want = std::min<uint64_t>(buffer.size(), node.size - done);
        uint64_t got = 0;
        // The amount wanted never goes past the node's end, so a short read means that data is
        // missing and counts as a failure.
        if (!reader.Read(node.offset + done, want, buffer.data(), &got) || got != want)
            return false;
        if (fwrite(buffer.data(), 1, size_t(got), out) != got)
            return false;
        done += got;
    }
    return true;
}

int Cat(const std::string& path, const std::string& nodePath)
{
    ArchiveStorageReader reader;
    if (!Open(reader, path))
        return Fail("cannot open " + path);
    const Node* node = reader.FindNode(nodePath.c_str());
    if (!node)
        return Fail("no node " + nodePath);
    return CopyNode(reader, *node, stdout) ? 0 : Fail("cannot read " + nodePath);
}

// Node paths come from the archive: one that would leave the output folder is refused.
bool IsSafeNodePath(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return false;
    // Parts are compared whole: "a..b" passes, while "a/../b" is refused although it would end up
    // inside the folder.
    for (const std::string& part : FindSeparatedPathComponents(path.c_str(), path.size(), '/'))
    {
        if (part == "..")
            return false;
    }
    return true;
}

int Extract(const std::string& path, const std::string& folder)
{
    ArchiveStorageReader reader;
    if (!Open(reader, path))
        return Fail("cannot open " + path);
    if (!reader.IsDirectoryComplete())
        return Fail("no directory found");
    for (const Node& node : reader.GetDirectoryInfo().nodes)
    {
        // Tested before the path is joined to the folder, so a refused node creates nothing. Nodes
        // extracted before it stay on disk.
        if (!IsSafeNodePath(node.path))
            return Fail("refusing node path " + node.path);
        std::string target = AppendPathName(folder, node.path);
        if (node.flags & kNodeDirectory)
        {
            if (!CreateDirectoryRecursive(target))
                return Fail("cannot create " + target);
            continue;
        }
        // A file's folder may have no node of its own or come later in the list, so the parent is
        // created here when needed.
        std::string parent = DeleteLastPathNameComponent(target);
        if (!parent.empty() && !IsDirectoryCreated(parent) && !CreateDirectoryRecursive(parent))
            return Fail("cannot create " + parent);
        FILE* out = fopen(target.c_str(), "wb");
        if (!out)
            return Fail("cannot write " + target);
        bool copied = CopyNode(reader, node, out);
        // fclose stands first in the condition so that the file is closed even when the copy
        // failed. Its result matters too, as buffered bytes may not be written until then.
        if (fclose(out) != 0 || !copied)
            return Fail("cannot extract " + node.path);
    }
    return 0;
}

// Unlike Cat, which uses the reader directly, this goes through the mounted file system, so it
// exercises the path by which a program opens such a file.
int MountCat(const std::string& path, const std::string& nodePath)
{
    AssetBundleFileSystem* redirect = GetAssetBundleFileSystem();
    if (!redirect->AddArchive(path))
        return Fail("cannot mount " + path);
    std::string bundlePath = std::string(kAssetBundleRootPath) + nodePath;
    FileAccessor accessor;
    if (!accessor.Open(bundlePath.c_str(), kFilePermissionRead, kFileAutoBehaviorNone))
        return Fail("no file " + bundlePath);
    std::vector<uint8_t> buffer(1 << 20);
    for (;;)
    {
        uint64_t got = 0;
        if (!accessor.Read(buffer.size(), buffer.data(), got))
            return Fail("cannot read " + bundlePath);
        // A successful read of 0 bytes marks the end of the file; the size is not asked for
        // beforehand.
        if (got == 0)
            break;
        fwrite(buffer.data(), 1, size_t(got), stdout);
    }
    // The file is closed before its archive is taken out of the file system.
    accessor.Close();
    redirect->RemoveArchive(path);
    return 0;
}

int Convert(const std::string& input, const std::string& output, const Options& options)
{
    // Pack and convert share their option parser, which accepts "stream", so convert has to refuse
    // it itself. It does so before either file is touched.
    if (options.kind == "stream")
        return Fail("the converter writes chunks only");
    FILE* in = fopen(input.c_str(), "rb");
    if (!in)
        return Fail("cannot read " + input);
    ArchiveStorageConverter converter;
    if (!converter.Initialize(output, options.metadataFirst, options.kind == "lz4" ? kCompressionLz4 : kCompressionNone, options.chunk))
    {
        fclose(in);
        return Fail("cannot write " + output);
    }
    std::vector<uint8_t> piece(64 * 1024);
    size_t got;
    // Pieces are cut every 64 KiB without regard to the archive's structure, so a header or block
    // may be split between two calls and the converter has to carry its state across them.
    while ((got = fread(piece.data(), 1, piece.size(), in)) > 0)
    {
        if (converter.ProcessData(piece.data(), got) != 0)
        {
            fclose(in);
            return Fail("cannot take the input");
        }
    }
    fclose(in);
    // The last word is Finalize's: input can be accepted piece by piece and still not add up to a
    // whole archive.
    return converter.Finalize() ? 0 : Fail("cannot convert " + input);
}

int PackWeb(int argc, char** argv)
{
    WebStreamWriterOptions options;
    std::vector<WebStreamFile> files;
    // Starts behind the command and the output path. Options may stand among the files, as the
    // stream is not built until the loop has ended.
    for (int i = 3; i < argc; ++i)
    {
        std::string argument = argv[i];
        if (argument == "--raw")
            options.compressed = false;
        else if (argument == "--version" && i + 1 < argc)
            options.version = uint32_t(strtoul(argv[++i], nullptr, 10));
        else
        {
            WebStreamFile file;
            // The last "@" counts, so "a@b@2" is the file "a@b" in level 2. A path that contains
            // one itself needs a level written out, as "a@b@0", or it would be cut at its own "@".
            size_t at = argument.rfind('@');
            if (at != std::string::npos)
            {
                file.level = uint32_t(strtoul(argument.c_str() + at + 1, nullptr, 10));
                // The level is parsed before this cut, and the cut comes before the name and the
                // bytes are taken, so neither sees the suffix.
                argument.erase(at);
            }
            // Just the last part of the path is kept as the name; the folders do not go into the
            // stream.
            file.name = GetLastPathNameComponent(argument);
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            if (!ReadBufferFromFile(bytes, argument))
                return Fail("cannot read " + argument);
            file.bytes.assign(bytes.begin(), bytes.end());
            files.push_back(file);
        }
    }
    std::vector<uint8_t> stream;
    if (files.empty() || !BuildWebStream(files, options, stream))
        return Fail("cannot build the stream");
    if (!WriteBytesToFile(stream.data(), stream.size(), argv[2]))
        return Fail(std::string("cannot write ") + argv[2]);
    printf("%s: %s, %zu files, %zu bytes\n", argv[2], options.compressed ? "VezodWeb" : "VezodRaw", files.size(), stream.size());
    return 0;
}
}

int main(int argc, char** argv)
{
    // The startup order matters: the main thread and the memory manager are set up before the
    // registered initializers, and the file system before any command opens a file.
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    FileSystem::Start();

    if (argc < 3)
        return Usage();
    std::string command = argv[1];
    Options options;
    int result;
    // The count is tested before the options are parsed from index 4. When parsing fails, no later
    // branch matches the command either, so the chain ends in the usage text and exit code 2.
    if (command == "pack" && argc >= 4 && ParseOptions(argc, argv, 4, options))
        result = Pack(argv[2], argv[3], options);
    else if (command == "convert" && argc >= 4 && ParseOptions(argc, argv, 4, options))
        result = Convert(argv[2], argv[3], options);
    else if (command == "list" && argc == 3)
        result = List(argv[2]);
    else if (command == "cat" && argc == 4)
        result = Cat(argv[2], argv[3]);
    else if (command == "extract" && argc == 4)
        result = Extract(argv[2], argv[3]);
    else if (command == "pack-web" && argc >= 4)
        result = PackWeb(argc, argv);
    else if (command == "mount-cat" && argc == 4)
        result = MountCat(argv[2], argv[3]);
    else
        return Usage();
    // Node bytes written to standard output may still be buffered; they are pushed out before the
    // exit code is returned.
    fflush(stdout);
    return result;
}
