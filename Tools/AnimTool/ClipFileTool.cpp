/*
 * Reads a clip out of a serialized file and prints it, or makes a clip from statement words and
 * writes it into such a file. The dump finds the object, checks its class, reads it into a fresh
 * AnimationClip and prints that clip's fields, keys, muscle clip and bindings. The write picks
 * byte order and type trees from the kind, parses the words into a clip, may give it a muscle clip
 * from a blob file, and passes it to the writer. The tolerant kinds add one extra field to both
 * the tree and the object's bytes, and those two additions have to agree in size.
 */
#include "Tools/AnimTool/ClipFileTool.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sstream>

#include <unistd.h>

#include "Runtime/AnimationClips/AnimationClip.h"
#include "Runtime/AnimationClips/GenericBinding.h"
#include "Runtime/AnimationRuntime/Clips/Clip.h"
#include "Runtime/AnimationRuntime/Clips/ClipMuscleConstant.h"
#include "Runtime/AnimationRuntime/Clips/KeyStream.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/AnimationRuntime/Blob/TransferBlobSerialize.h"
#include "Runtime/AnimationRuntime/Memory/ChainedAllocator.h"
#include "Tools/AnimTool/BoundClip.h"
#include "Tools/DataFolderBuilder/AnimationWriter.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

namespace
{
// Nine significant digits give every float back exactly.
void PrintFloats(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        std::printf(" %.9g", values[i]);
}

// Holds only for value types made of nothing but floats: a float gives 1, a vector of three floats
// 12 / 4 = 3, a quaternion 16 / 4 = 4.
template<class T>
int Components(const T&)
{
    return static_cast<int>(sizeof(T) / sizeof(float));
}

// Serves float, vector and quaternion curves alike. The count taken from the value is used for
// both slopes too, and each of the three is read as a run of consecutive floats.
template<class Curve>
void PrintKeys(const Curve& curve)
{
    for (int i = 0; i < curve.GetKeyCount(); ++i)
    {
        const auto& key = curve.GetKey(i);
        const int n = Components(key.value);
        std::printf("  key %.9g value", key.time);
        PrintFloats(reinterpret_cast<const float*>(&key.value), n);
        std::printf(" in");
        PrintFloats(reinterpret_cast<const float*>(&key.inSlope), n);
        std::printf(" out");
        PrintFloats(reinterpret_cast<const float*>(&key.outSlope), n);
        std::printf("\n");
    }
}

// Returns early when there is no muscle clip or when it has no curve data; PrintClip goes on to
// the bindings in either case.
void PrintMuscleClip(AnimationClip& clip)
{
    const kinetra::animation::ClipMuscleConstant* muscle = clip.GetRuntimeAsset();
    if (muscle == nullptr)
    {
        std::printf("muscle clip: none\n");
        return;
    }
    std::printf("muscle clip: start %.9g stop %.9g values %u loop-time %d angular-speed %.9g\n", muscle->m_StartTime,
                muscle->m_StopTime, muscle->m_ValueArrayCount, muscle->m_LoopTime ? 1 : 0, muscle->m_AverageAngularSpeed);
    const kinetra::animation::Clip* blob = muscle->m_Clip.IsNull() ? nullptr : muscle->m_Clip.Get();
    if (blob == nullptr)
        return;
    const kinetra::animation::StreamedClip& streamed = blob->m_StreamedClip;
    const kinetra::animation::DenseClip& dense = blob->m_DenseClip;
    std::printf("streamed: %u words, %u curves\n", streamed.dataSize, streamed.curveCount);
    // With no words there is nothing to walk, so the data pointer of an empty stream is not
    // followed.
    if (streamed.dataSize != 0)
    {
        kinetra::animation::KeyStreamReader reader(streamed.data.Get(), streamed.dataSize);
        kinetra::animation::KeyStreamGroup group;
        while (reader.Next(group))
        {
            std::printf("  group %.9g keys %u\n", group.time, group.keyCount);
            for (uint32_t i = 0; i < group.keyCount; ++i)
            {
                const kinetra::animation::KeyStreamKey key = group.GetKey(i);
                std::printf("    curve %u", key.curve);
                PrintFloats(key.coefficients, 4);
                std::printf("\n");
            }
        }
        // The loop ends when Next gives no further group, which alone does not say why. This check
        // tells a damaged stream from a finished one, and groups read before the damage are
        // already printed.
        if (reader.IsDamaged())
            std::printf("  damaged at word %u\n", reader.GetPosition());
    }
    std::printf("dense: %d frames, %u curves, rate %.9g, begin %.9g, %u samples\n", dense.m_FrameCount, dense.m_CurveCount,
                dense.m_SampleRate, dense.m_BeginTime, dense.m_SampleArraySize);
    std::printf("constant: %u values\n", blob->m_ConstantClip.dataSize);
}

// The order of the sections is fixed, so two dumps can be compared line by line. Events and
// bindings print their count even when it is zero, while an empty curve list prints nothing.
void PrintClip(AnimationClip& clip)
{
    std::printf("name \"%s\"\n", clip.GetName());
    std::printf("legacy %d compressed %d high-quality %d wrap %d sample-rate %.9g\n", clip.IsLegacy() ? 1 : 0,
                clip.GetCompressed() ? 1 : 0, clip.GetUseHighQualityCurve() ? 1 : 0, clip.GetWrapMode(), clip.GetSampleRate());
    const AABB& bounds = clip.GetBounds();
    std::printf("bounds center");
    // Passing the address of x relies on y and z following it directly in memory; the extent is
    // printed the same way.
    PrintFloats(&bounds.GetCenter().x, 3);
    std::printf(" extent");
    PrintFloats(&bounds.GetExtent().x, 3);
    std::printf("\n");
    for (const AnimationClip::QuaternionCurve& record : clip.GetRotationCurves())
    {
        std::printf("rotation \"%s\" %d keys\n", record.path.c_str(), record.curve.GetKeyCount());
        PrintKeys(record.curve);
    }
    for (const AnimationClip::Vector3Curve& record : clip.GetPositionCurves())
    {
        std::printf("position \"%s\" %d keys\n", record.path.c_str(), record.curve.GetKeyCount());
        PrintKeys(record.curve);
    }
    for (const AnimationClip::Vector3Curve& record : clip.GetScaleCurves())
    {
        std::printf("scale \"%s\" %d keys\n", record.path.c_str(), record.curve.GetKeyCount());
        PrintKeys(record.curve);
    }
    for (const AnimationClip::FloatCurve& record : clip.GetFloatCurves())
    {
        std::printf("float \"%s\" \"%s\" class %d %d keys\n", record.path.c_str(), record.attribute.c_str(), record.classID,
                    record.curve.GetKeyCount());
        PrintKeys(record.curve);
    }
    for (const AnimationClip::PPtrCurve& record : clip.GetPPtrCurves())
    {
        std::printf("object \"%s\" \"%s\" class %d %zu keys\n", record.path.c_str(), record.attribute.c_str(), record.classID,
                    record.curve.size());
        for (const AnimationClip::PPtrKeyframe& key : record.curve)
            std::printf("  key %.9g object %d\n", key.time, key.value.GetInstanceID());
    }
    std::printf("events %zu\n", clip.GetEvents().size());
    for (const AnimationEvent& event : clip.GetEvents())
        std::printf("  event %.9g \"%s\" string \"%s\" float %.9g int %d options %d\n", event.time, event.functionName.c_str(),
                    event.data.c_str(), event.floatParameter, event.intParameter, event.messageOptions);
    PrintMuscleClip(clip);
    const auto& bindings = clip.GetBindingConstant().genericBindings;
    std::printf("bindings %zu\n", bindings.size());
    for (const VezodEngine::Animation::GenericBinding& binding : bindings)
        std::printf("  path %u attribute %u class %u custom %u object-curve %u\n", binding.path, binding.attribute,
                    unsigned(binding.classID), unsigned(binding.customType), unsigned(binding.isPPtrCurve));
}

// The clip's current stored tree with an int field the reader does not know
// appended at the end: the stored layout then differs from the class's, so
// the file is read by the tolerant reader, which skips the unknown field.
void AppendUnknownField(TypeTree& tree)
{
    // The field has to stay last and four bytes wide, because WriteClipFile appends four bytes to
    // the end of the object's data to match it. Changing one without the other would make the tree
    // describe data that is not there.
    TypeTreeIterator field = tree.AddChild(tree.Root());
    tree.AssignTypeString(field, "int");
    tree.AssignNameString(field, "m_FieldOfALaterWriter");
    TypeTreeNode& node = tree.GetNode(field);
    node.m_ByteSize = 4;
    node.m_MetaFlag = 0;
    node.m_IsArray = 0;
}
// A stored blob ("m_MuscleClipSize" then the muscle constant, in native
// order) on its own, in its own allocator.
struct StoredBlob
{
    // The allocator is lent to the read that fills root, so root is good only as long as this
    // object lives.
    kinetra::memory::ChainedAllocator allocator;
    kinetra::animation::ClipMuscleConstant* root = nullptr;
    uint32_t size = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        void* userData = transfer.GetUserData();
        transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&allocator));
        TransferBlobSerialize(root, "m_MuscleClip", size, "m_MuscleClipSize", transfer);
        transfer.SetUserData(userData);
    }
};

// Gives the clip the stored blob of a file, with one Animator float binding
// per curve of the blob. The blob goes in the way a read puts it there: the
// clip's stored bytes with its empty blob replaced by the file's, read back.
bool InstallMuscleClip(AnimationClip& clip, const std::string& path, std::string& error)
{
    std::vector<uint8_t> blob;
    // A file that cannot be opened leaves the blob empty and is reported below together with files
    // that hold nothing.
    if (FILE* file = std::fopen(path.c_str(), "rb"))
    {
        uint8_t buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file)) != 0;)
            blob.insert(blob.end(), buffer, buffer + n);
        std::fclose(file);
    }
    // Declared outside the block because its curve count is still needed after the trial read has
    // ended.
    StoredBlob stored;
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.assign(blob.begin(), blob.end());
        MemoryCacheReader cacher(bytes);
        StreamedBinaryRead<false> transfer;
        transfer.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
        stored.Transfer(transfer);
        const size_t end = transfer.GetCachedReader().End();
        std::string problem;
        // This trial read turns a bad file away before the clip is touched. The read has to end at
        // the file's last byte, so trailing bytes fail as well, and root is tested for null before
        // the validation follows it. The problem text is filled by the validation alone and stays
        // empty for the other causes.
        if (blob.empty() || end != blob.size() || stored.root == nullptr ||
            !kinetra::animation::ValidateClipMuscleConstant(*stored.root, problem))
        {
            error = path + " holds no muscle clip " + problem;
            return false;
        }
    }
    // The attribute is simply the curve's index, so a blob of three curves gives attributes 0, 1
    // and 2. The old bindings are dropped first, and the new ones must be set before the install,
    // which works out the blob's place from their number: three of them take 3 * 24 = 72 bytes of
    // the tail.
    auto& bindings = clip.GetBindingConstant().genericBindings;
    bindings.clear();
    for (uint64_t curve = 0; curve < kinetra::animation::GetClipCurveCount(*stored.root); ++curve)
    {
        VezodEngine::Animation::GenericBinding binding;
        binding.attribute = static_cast<uint32_t>(curve);
        binding.classID = kAnimatorClassID;
        bindings.push_back(binding);
    }
    if (!animtool::InstallMuscleClipBytes(clip, blob, error))
    {
        error += " of " + path;
        return false;
    }
    return true;
}

// The engine's file layer takes absolute paths only.
std::string Absolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    // A relative path is joined to the working directory: clip.assets run from /data becomes
    // /data/clip.assets. When the directory cannot be had, the path goes back as it came and
    // opening it is left to the file layer.
    char folder[4096];
    if (getcwd(folder, sizeof(folder)) == nullptr)
        return path;
    return std::string(folder) + "/" + path;
}
}  // namespace

const char* ClipFileKinds()
{
    // Keep this in step with the chain of kinds in WriteClipFile, which prints this list when a
    // kind matches none of them.
    return "native swapped trees tolerant tolerant-swapped";
}

int DumpClipFile(const std::string& path, long long pathID)
{
    // From here on each return has to give the file back with Release, the failed open included.
    SerializedFile* file = VEZOD_NEW(SerializedFile, kMemSerialization)();
    ResourceImageGroup noImages;
    const int opened = file->InitializeRead(Absolute(path), noImages, 7168, 2, kNoTransferInstructionFlags);
    if (opened != SerializedFile::kOpened)
    {
        std::fprintf(stderr, "vezod-animtool: %s cannot be read as a serialized file (%d)\n", path.c_str(), opened);
        file->Release();
        return 1;
    }
    const SerializedFile::ObjectInfo* info = file->Find(pathID);
    // The class is tested before a clip is made, since what follows reads the object's data
    // straight into an AnimationClip.
    if (info == nullptr || info->classID != kAnimationClipClassID)
    {
        std::fprintf(stderr, "vezod-animtool: %s holds no AnimationClip at path ID %lld\n", path.c_str(), pathID);
        file->Release();
        return 1;
    }
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(kAnimationClipClassID, 0, kMemBaseObject, kCreateObjectDefault));
    bool tolerant = false;
    // The flag comes back from the read and is printed below, which shows whether a file of a
    // tolerant kind really took the tolerant path. The clip is woken only after its data is in,
    // and printed after that.
    file->ReadObject(pathID, kCreateObjectDefault, true, nullptr, &tolerant, *clip);
    clip->AwakeFromLoad(kDidLoadFromDisk);
    std::printf("file format %d %s, %s type trees, read %s\n", file->GetFormatVersion(),
                file->IsBigEndian() ? "big-endian" : "little-endian", file->HasTypeTrees() ? "with" : "without",
                tolerant ? "tolerantly" : "streamed");
    PrintClip(*clip);
    DestroySingleObject(clip);
    file->Release();
    return 0;
}

// Returns 2 when the kind or the statement is wrong and 1 when making the clip, giving it its
// muscle clip or writing the file fails.
int WriteClipFile(const std::string& out, const std::string& kind, long long pathID, const std::vector<std::string>& words)
{
    SerializedFileWriterOptions options;
    bool unknownField = false;
    // The native and swapped kinds go without type trees and differ in byte order alone. The
    // tolerant kinds leave typeTrees at the options' default and set unknownField, which takes the
    // hand-made branch further down.
    if (kind == "native")
        options.typeTrees = false;
    else if (kind == "swapped")
        options.typeTrees = false, options.bigEndian = true;
    else if (kind == "trees")
        options.typeTrees = true;
    else if (kind == "tolerant")
        unknownField = true;
    else if (kind == "tolerant-swapped")
        unknownField = true, options.bigEndian = true;
    else
    {
        std::fprintf(stderr, "vezod-animtool: unknown kind \"%s\" (kinds: %s)\n", kind.c_str(), ClipFileKinds());
        return 2;
    }
    std::string musclePath;
    size_t first = 0;
    // The prefix takes two words, so the statement starts at the third. A lone muscle-clip word is
    // left in the statement and goes to the parser.
    if (words.size() >= 2 && words[0] == "muscle-clip")
    {
        musclePath = words[1];
        first = 2;
    }
    std::string text;
    // The statement parser reads from a stream, so the separate words are put back together with
    // blanks between them.
    for (size_t i = first; i < words.size(); ++i)
        text += words[i] + " ";
    std::istringstream statement(text);
    AnimationClipSpec spec;
    std::string error;
    if (!ParseAnimationClipStatement(statement, spec, error))
    {
        std::fprintf(stderr, "vezod-animtool: bad animation-clip statement: %s\n", error.c_str());
        return 2;
    }
    Object* clip = MakeLegacyClip(spec, 0);
    if (clip == nullptr)
    {
        std::fprintf(stderr, "vezod-animtool: the clip cannot be made\n");
        return 1;
    }
    std::string muscleError;
    // This has to come before the writer is given the clip, or the stored object would lack the
    // muscle clip. On failure the clip is destroyed and no file is written.
    if (!musclePath.empty() && !InstallMuscleClip(*static_cast<AnimationClip*>(clip), musclePath, muscleError))
    {
        std::fprintf(stderr, "vezod-animtool: %s\n", muscleError.c_str());
        DestroySingleObject(clip);
        return 1;
    }
    SerializedFileWriter writer(options);
    // The extra field exists in no class, so neither the bytes nor the tree can come from the clip
    // alone: both are generated from it and then extended at the end. The type is registered with
    // the extended tree before the object that refers to it by class ID is added.
    if (unknownField)
    {
        std::vector<uint8_t> bytes;
        WriteObjectData(*clip, options.bigEndian, kNoTransferInstructionFlags, bytes);
        // These bytes keep one order even in a big-endian file; the reader skips the field, so its
        // value has no effect on the clip.
        const uint8_t extra[4] = {0x2a, 0, 0, 0};
        bytes.insert(bytes.end(), extra, extra + 4);
        TypeTree tree(kMemTypeTree);
        GenerateTypeTree(*clip, tree, kNoTransferInstructionFlags);
        AppendUnknownField(tree);
        writer.AddType(kAnimationClipClassID, &tree);
        writer.AddObjectBytes(pathID, kAnimationClipClassID, kAnimationClipClassID, bytes.data(), bytes.size());
    }
    else
        writer.AddObject(*clip, pathID);
    // Both branches are done with the clip here, so this one call covers a failed write as well as
    // a good one.
    DestroySingleObject(clip);
    if (!writer.WriteToFile(Absolute(out)))
    {
        std::fprintf(stderr, "vezod-animtool: %s cannot be written\n", out.c_str());
        return 1;
    }
    return 0;
}
