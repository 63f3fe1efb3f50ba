// Linking a batch of procedural materials on the substance thread: each
// record's graph goes into one link (an archive's assembly pushed once per use
// of one of its graphs, colliding UIDs renewed into the record), its textures
// get outputs in their own channel layout, "$outputsize" and "$randomseed"
// become constants when the material keeps them fixed, and the linked data is
// opened as one engine handle that every record of the batch shares.
//
// Failures of one record break that record and the batch goes on; failures of
// the batch break every record in it. The archives' per-link state is empty
// again after every link, whatever its outcome.
#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Substance/ProceduralMaterial.h"
#include "Runtime/Substance/SubstanceArchive.h"
#include "Runtime/Substance/SubstanceSystem.h"
#include "Runtime/Textures/Image/TextureFormat.h"

// Turns a list of material records into one opened engine handle, in phases whose order matters:
// reset a record's link UIDs, push its assembly, create its shuffled outputs, then select, link
// and open for the whole batch. The link UIDs in the textures and inputs carry the work between
// phases: a push may rewrite them through the collision callback, the shuffle reads them, and the
// last phase finds each input's new index by them. The callback receives no record, so this static
// pointer names the one being pushed. A failing record is flagged and left out of the later
// phases.
ProceduralMaterialData* ProceduralMaterial::m_PackedSubstance = nullptr;

namespace
{
// The flag is the whole effect: the record stays in the caller's list, and Integrate still sends
// it to the main thread so that the material receives the flag too.
void Break(ProceduralMaterialData& record)
{
    record.m_Flags |= kProceduralFlagBroken;
}

// A null record logs with instance ID 0, for failures that belong to no single material.
void LogFor(const std::string& message, const ProceduralMaterialData* record)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kError, record != nullptr ? record->m_Material : 0);
}

// PackSubstances uses this test twice: to pick the inputs it makes constant, and later to accept
// that those inputs are absent from the linked graph.
bool IsConstantName(const std::string& name)
{
    return name == "$outputsize" || name == "$randomseed";
}

// A format outside the list yields 0 instead of an error, so the output is still created.
unsigned LinkerFormatCode(int textureFormat)
{
    switch (textureFormat)
    {
        case kTexFormatDXT1:
            return 1;
        case kTexFormatDXT5:
            return 17;
        case 32:
        case 33:
            return 7;
        case 34:
            return 11;
        default:
            return 0;
    }
}

// A linker context with the collision callback and a handle; false (nothing
// left open) when one of the three cannot be made.
bool OpenLinker(SubstanceLinkerContext*& context, SubstanceLinkerHandle*& handle)
{
    context = nullptr;
    handle = nullptr;
    if (substanceLinkerContextInit(&context, 0x10001, 0x13) != 0)
    {
        context = nullptr;
        return false;
    }
    // The callback is set before any handle exists, so no push can run without it.
    if (substanceLinkerContextSetCallback(context, kSubstanceLinkerCallbackUIDCollision, reinterpret_cast<void*>(&ProceduralHandleUIDConflict)) != 0 ||
        substanceLinkerHandleInit(&handle, context) != 0)
    {
        handle = nullptr;
        substanceLinkerContextRelease(context);
        context = nullptr;
        return false;
    }
    return true;
}

// The handle goes before the context it was made in. Both pointers end up null and null ones are
// skipped, so a second call does nothing; PackSubstances relies on that when a failure after its
// own close runs finish again.
void CloseLinker(SubstanceLinkerContext*& context, SubstanceLinkerHandle*& handle)
{
    if (handle != nullptr)
        substanceLinkerHandleRelease(handle);
    if (context != nullptr)
        substanceLinkerContextRelease(context);
    handle = nullptr;
    context = nullptr;
}

// Older data stores no input UIDs: the archive's assembly linked on its own
// gives them, by the inputs' engine indices.
bool FillInputIdentifiers(ProceduralMaterialData& record, SubstanceArchiveData& archive)
{
    // This linker is separate from the batch's one, so the push below neither adds to the batch
    // nor touches the archive's m_AssemblyPushed.
    SubstanceLinkerContext* context = nullptr;
    SubstanceLinkerHandle* handle = nullptr;
    const unsigned char* linked = nullptr;
    size_t size = 0;
    if (!OpenLinker(context, handle) ||
        substanceLinkerHandlePushAssemblyMemory(handle, reinterpret_cast<const char*>(archive.m_PackageData.data()), archive.m_PackageData.size()) != 0 ||
        substanceLinkerHandleLink(handle, &linked, &size) != 0)
    {
        // OpenLinker leaves both pointers null when it fails, so this close fits all three
        // failures.
        CloseLinker(context, handle);
        return false;
    }
    SubstanceSystem* system = SubstanceSystem::Get();
    SubstanceHandle* engine = nullptr;
    if (system != nullptr && substanceHandleInit(&engine, system->GetContext(), linked, size, nullptr) == 0)
    {
        for (SubstanceInput& input : record.m_Inputs)
        {
            // An index that the engine rejects leaves the stored identifier unchanged.
            SubstanceInputDesc desc{};
            if (substanceHandleGetInputDesc(engine, input.internalIndex, &desc) == 0)
                input.internalIdentifier = desc.inputId;
        }
        // The engine handle was opened on the bytes the linker returned, so it goes before the
        // linker is closed.
        substanceHandleRelease(engine);
    }
    CloseLinker(context, handle);
    return true;
}
}  // namespace

// Runs inside a push, when a UID of the new assembly is already taken in the link. It compares
// against the UIDs stored with the graph and writes only the link UIDs, so the stored ones stay
// valid for the next link. With a null record it ignores the call.
void ProceduralHandleUIDConflict(SubstanceLinkerHandle*, SubstanceLinkerUIDCollisionType type, unsigned previousUID, unsigned newUID)
{
    ProceduralMaterialData* record = ProceduralMaterial::m_PackedSubstance;
    if (record == nullptr)
        return;
    if (type == Substance_Linker_UIDCollision_Output)
    {
        // One output can be the colour of one texture and the alpha of another, so the loop visits
        // every texture and tests both roles. If output 7 becomes 900, a texture with graphUID 7
        // gets linkedUID 900, and one with alphaGraphUID 7 gets alphaLinkedUID 900.
        for (ProceduralTextureData& texture : record->m_Textures)
        {
            if (texture.graphUID == previousUID)
                texture.linkedUID = newUID;
            if (texture.alphaGraphUID == previousUID)
                texture.alphaLinkedUID = newUID;
        }
    }
    else if (type == Substance_Linker_UIDCollision_Input)
    {
        // The search stops at the first input with this identifier, unlike the output search
        // above.
        for (SubstanceInput& input : record->m_Inputs)
            if (input.internalIdentifier == previousUID)
            {
                input.linkIdentifier = newUID;
                break;
            }
    }
}

// Must run after the record's push, because it reads the link UIDs that a collision may have
// renewed. Each texture gets one created output that picks its four channels from the source
// outputs. The first failure returns the engine's code and leaves the remaining textures without
// outputs; the caller then breaks the record.
int ProceduralShuffleOutputs(SubstanceLinkerHandle* handle, std::vector<ProceduralTextureData>& textures, std::vector<SubstanceInput>& inputs)
{
    for (ProceduralTextureData& record : textures)
    {
        record.sourceUID = record.linkedUID;
        SubstanceLinkerShuffle shuffle{};
        // ARGB32 stores alpha first, so red, green, blue and alpha go to positions 1, 2, 3 and 0;
        // other formats use 0, 1, 2 and 3. The usage branches below name channels by meaning and
        // need no format test of their own.
        const bool alphaFirst = record.textureFormat == kTexFormatARGB32;
        // Destination positions of red, green, blue and alpha.
        const int red = alphaFirst ? 1 : 0, green = alphaFirst ? 2 : 1, blue = alphaFirst ? 3 : 2, alpha = alphaFirst ? 0 : 3;
        // Alpha comes from another output only when the texture names a source and that source has
        // a UID; otherwise it comes from the texture's own output.
        const uint32_t alphaUID = record.alphaSource != 0 && record.alphaLinkedUID != 0 ? record.alphaLinkedUID : record.sourceUID;
        // The pair low 1, high 0 reverses a channel, and 0, 1 keeps it. The branches set useLevels
        // to 1 whenever one of their pairs is reversed.
        auto set = [&](int at, uint32_t uid, uint32_t channel, float low, float high) { shuffle.channels[at] = {uid, channel, low, high}; };
        if (record.usageMode == 3)
        {
            // All three colours take source channel 1 reversed, and alpha takes channel 0
            // unchanged. For ARGB32 that makes positions 1 to 3 the reversed channel and position
            // 0 the plain one.
            shuffle.useLevels = 1;
            set(red, record.sourceUID, 1, 1.0f, 0.0f);
            set(green, record.sourceUID, 1, 1.0f, 0.0f);
            set(blue, record.sourceUID, 1, 1.0f, 0.0f);
            set(alpha, record.sourceUID, 0, 0.0f, 1.0f);
        }
        else if (record.usageMode == 4)
        {
            // Only green is reversed here; the other channels pass through.
            shuffle.useLevels = 1;
            set(red, record.sourceUID, 0, 0.0f, 1.0f);
            set(green, record.sourceUID, 1, 1.0f, 0.0f);
            set(blue, record.sourceUID, 2, 0.0f, 1.0f);
            set(alpha, record.sourceUID, 3, 0.0f, 1.0f);
        }
        else
        {
            // A grayscale alpha source is read from channel 0, any other from channel 3. Inversion
            // touches alpha alone, so without it every pair is 0 to 1 and the levels stay off.
            const bool inverted = record.alphaSourceIsInverted;
            shuffle.useLevels = inverted ? 1 : 0;
            set(red, record.sourceUID, 0, 0.0f, 1.0f);
            set(green, record.sourceUID, 1, 0.0f, 1.0f);
            set(blue, record.sourceUID, 2, 0.0f, 1.0f);
            set(alpha, alphaUID, record.alphaSourceIsGrayscale ? 0 : 3, inverted ? 1.0f : 0.0f, inverted ? 0.0f : 1.0f);
        }
        // A negative count is passed on as the largest unsigned value instead of as a number of
        // levels.
        const unsigned mipmaps = record.mipmaps < 0 ? 0xFFFFFFFFu : static_cast<unsigned>(record.mipmaps);
        unsigned created = 0;
        const int code = substanceLinkerHandleCreateOutput(handle, &created, LinkerFormatCode(record.textureFormat), mipmaps, 2, &shuffle);
        if (code != 0)
            return code;
        record.SetSubstanceShuffledUID(created);
        // An input that changes the alpha source changes this texture as well. If an input lists
        // output 12 and this texture has graphUID 5 and alphaGraphUID 12, the input's set gains 5.
        if (record.alphaSource != 0)
            for (SubstanceInput& input : inputs)
                if (input.alteredTexturesUID.count(record.alphaGraphUID) != 0)
                    input.alteredTexturesUID.insert(record.graphUID);
    }
    return 0;
}

// Expects the records to stay owned by the caller; the outcome is written into them as flags,
// UIDs, input indices and shared data. A record that is already broken or is baked only passes
// through unlinked and without an error.
void ProceduralMaterial::PackSubstances(std::vector<ProceduralMaterialData*>& records)
{
    if (records.empty())
        return;
    SubstanceLinkerContext* context = nullptr;
    SubstanceLinkerHandle* handle = nullptr;
    // The archives' per-link state is cleared on every way out.
    auto clearArchives = [&records]() {
        for (ProceduralMaterialData* record : records)
            if (SubstanceArchiveData* archive = record->GetArchiveData())
            {
                archive->m_AssemblyPushed = false;
                archive->m_PushedPrototypes.clear();
            }
    };
    auto finish = [&]() {
        clearArchives();
        CloseLinker(context, handle);
        m_PackedSubstance = nullptr;
    };
    if (!OpenLinker(context, handle))
    {
        ErrorString("Failed to initialize substance linker");
        for (ProceduralMaterialData* record : records)
            Break(*record);
        return;
    }
    std::vector<ProceduralMaterialData*> linked;
    for (ProceduralMaterialData* record : records)
    {
        if ((record->m_Flags & kProceduralFlagBroken) != 0 || record->m_LoadingBehavior == kLoadBakedOnly)
            continue;
        m_PackedSubstance = record;
        // Link UIDs start from the stored ones at each link, because the callback writes only
        // those that collide. These resets have to come before the push: done after it, they would
        // overwrite the renewed UIDs.
        for (ProceduralTextureData& texture : record->m_Textures)
            texture.linkedUID = texture.graphUID;
        SubstanceArchiveData* archive = record->GetArchiveData();
        // Nothing to push without the archive's bytes.
        if (archive == nullptr || archive->m_PackageData.empty())
        {
            LogFor("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)", record);
            Break(*record);
            continue;
        }
        // The first input stands for all of them: an identifier of 0 there means that none were
        // stored. This has to be settled before the copy into linkIdentifier below.
        if (!record->m_Inputs.empty() && record->m_Inputs.front().internalIdentifier == 0 && !FillInputIdentifiers(*record, *archive))
        {
            LogFor("Failed to initialize substance linker", record);
            Break(*record);
            continue;
        }
        for (SubstanceInput& input : record->m_Inputs)
            input.linkIdentifier = input.internalIdentifier;
        for (ProceduralTextureData& texture : record->m_Textures)
            texture.alphaLinkedUID = texture.alphaGraphUID;
        // One push brings in the whole assembly, so a record using another graph of it needs no
        // second push, while a repeated graph needs its own copy. Records with prototypes A, B, A
        // from one archive give push, reuse, push; the UIDs of the second A collide and are
        // renewed.
        const bool push = !archive->m_AssemblyPushed || archive->m_PushedPrototypes.count(record->m_PrototypeName) != 0;
        if (push)
        {
            if (substanceLinkerHandlePushAssemblyMemory(handle, reinterpret_cast<const char*>(archive->m_PackageData.data()), archive->m_PackageData.size()) != 0)
            {
                LogFor("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)", record);
                Break(*record);
                continue;
            }
            archive->m_AssemblyPushed = true;
        }
        // Entered before the shuffle, so a record whose shuffle fails has still used up this copy
        // of the graph, and the next record with that prototype pushes again.
        archive->m_PushedPrototypes.insert(record->m_PrototypeName);
        const int code = ProceduralShuffleOutputs(handle, record->m_Textures, record->m_Inputs);
        if (code != 0)
        {
            LogFor(Format("Failed to pack substance (ShuffleOutputs, %d)", code), record);
            Break(*record);
            continue;
        }
        if ((record->m_Flags & kProceduralFlagConstSizeAndSeed) != 0)
            for (const SubstanceInput& input : record->m_Inputs)
            {
                if (!IsConstantName(input.name))
                    continue;
                int32_t values[4];
                for (int c = 0; c < 4; ++c)
                    values[c] = SubstanceFloatToInt(input.value.scalar[c]);
                // A constant that cannot be made stays an ordinary input.
                if (substanceLinkerConstifyInput(handle, input.linkIdentifier, values) != 0)
                    break;
            }
        linked.push_back(record);
    }
    // Collisions are expected only during the pushes; from here the callback ignores whatever
    // reaches it.
    m_PackedSubstance = nullptr;
    if (linked.empty())
    {
        finish();
        return;
    }
    // Starting from nothing selected keeps out the graphs' own outputs and those created for
    // records that broke on the way; the loop below adds back only what the surviving records use.
    if (substanceLinkerHandleSelectOutputs(handle, Substance_Linker_Select_UnselectAll, 0) != 0)
    {
        ErrorString("Failed to pack substances (substanceLinkerHandleSelectOutputs)");
        for (ProceduralMaterialData* record : linked)
            Break(*record);
        finish();
        return;
    }
    // Walking backwards lets a failing record be erased in place: the elements that shift down
    // have already been visited.
    for (size_t i = linked.size(); i-- > 0;)
    {
        ProceduralMaterialData* record = linked[i];
        for (const ProceduralTextureData& texture : record->m_Textures)
        {
            const int code = substanceLinkerHandleSelectOutputs(handle, Substance_Linker_Select_Select, texture.sourceUID);
            if (code != 0)
            {
                LogFor(Format("Failed to pack substance (Substance_Linker_Select_Select, %d)", code), record);
                Break(*record);
                linked.erase(linked.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    if (linked.empty())
    {
        finish();
        return;
    }
    SubstanceData* data = static_cast<SubstanceData*>(
        malloc_internal(sizeof(SubstanceData), 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (data == nullptr)
    {
        ErrorString("Could not allocate memory for Substance data (PackSubstances)");
        for (ProceduralMaterialData* record : linked)
            Break(*record);
        finish();
        return;
    }
    new (data) SubstanceData();
    data->Init();
    // This reference belongs to the function. It keeps the data alive while the records take it
    // over, and is dropped at the end or in breakAll.
    data->m_References.store(1);
    // Covers every failure from here on; the attributed flag chooses whether the message points at
    // the first linked material or at none.
    auto breakAll = [&](const char* message, bool attributed) {
        LogFor(message, attributed ? linked.front() : nullptr);
        for (ProceduralMaterialData* record : linked)
            Break(*record);
        data->Release();
        finish();
    };
    ProceduralMaterialData& first = *linked.front();
    SubstanceArchiveData* firstArchive = first.GetArchiveData();
    // Linked bytes are kept per prototype, which fits only a link holding that one graph. With two
    // or more records the result also contains the others, so it is neither taken from the archive
    // nor saved there.
    const bool loneClone = linked.size() == 1 && (first.m_Flags & kProceduralFlagClone) != 0;
    const unsigned char* bytes = nullptr;
    size_t size = 0;
    // When the archive already has the clone's bytes the link is skipped; bytes stays null and
    // size 0, and the block below takes the archive's copy instead.
    if (!(loneClone && firstArchive->IsCloneDataAvailable(first.m_PrototypeName)) && substanceLinkerHandleLink(handle, &bytes, &size) != 0)
    {
        breakAll("Failed to pack substances (substanceLinkerHandleLink)", true);
        return;
    }
    bool stored = false;
    if (loneClone)
    {
        // A failed save costs only a warning: stored stays false and the bytes are copied like
        // those of any other link.
        if (!firstArchive->IsCloneDataAvailable(first.m_PrototypeName) &&
            !firstArchive->SaveLinkedBinaryData(first.m_PrototypeName, bytes, static_cast<int>(size)))
            WarningString(Format("Failed to save SBSBIN data for material %s", first.m_PrototypeName.c_str()).c_str());
        if (firstArchive->IsCloneDataAvailable(first.m_PrototypeName))
        {
            data->m_LinkedData = const_cast<uint8_t*>(firstArchive->GetLinkedBinaryData(first.m_PrototypeName));
            data->m_LinkedSize = static_cast<size_t>(firstArchive->GetLinkedBinaryDataSize(first.m_PrototypeName));
            // The bytes still belong to the archive, and this flag tells them apart from a block
            // allocated for this data.
            data->m_BorrowedData = true;
            stored = true;
        }
    }
    if (!stored)
    {
        // An empty result still asks for one byte, so a null pointer here can only mean that
        // memory ran out.
        data->m_LinkedData = static_cast<uint8_t*>(
            malloc_internal(size > 0 ? size : 1, 32, kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
        if (data->m_LinkedData == nullptr)
        {
            breakAll("Could not allocate memory for Substance linked data", false);
            return;
        }
        if (size > 0)
            std::memcpy(data->m_LinkedData, bytes, size);
        data->m_LinkedSize = size;
    }
    // The linker may close only now: until the copy above was made, the linked bytes were its own.
    clearArchives();
    CloseLinker(context, handle);
    SubstanceSystem* system = SubstanceSystem::Get();
    if (system == nullptr || substanceHandleInit(&data->m_Handle, system->GetContext(), data->m_LinkedData, data->m_LinkedSize, nullptr) != 0)
    {
        // Cleared so that the Release in breakAll does not find a handle that was never opened.
        data->m_Handle = nullptr;
        breakAll("Failed to pack substances (substanceHandleInit)", true);
        return;
    }
    for (ProceduralMaterialData* record : linked)
    {
        bool missing = false;
        for (SubstanceInput& input : record->m_Inputs)
        {
            // The indices of the separate graph do not hold in the merged one, so each input is
            // searched again by its link UID until the engine runs out of inputs. Two clones
            // sharing identifier 40 may find 40 at index 0 and the renewed 900 at index 3.
            input.internalIndex = 0xFFFFFFFFu;
            SubstanceInputDesc desc{};
            for (unsigned i = 0; substanceHandleGetInputDesc(data->m_Handle, i, &desc) == 0; ++i)
                if (desc.inputId == input.linkIdentifier)
                {
                    input.internalIndex = i;
                    break;
                }
            // An input that was made constant is gone from the linked graph, so its absence is
            // accepted under the same flag and names; any other missing input breaks the record.
            if (input.internalIndex == 0xFFFFFFFFu && !((record->m_Flags & kProceduralFlagConstSizeAndSeed) != 0 && IsConstantName(input.name)))
                missing = true;
        }
        if (missing)
        {
            LogFor("Failed to pack substances (SubstanceInputDesc)", record);
            Break(*record);
            continue;
        }
        // The flag remembers this call: UploadTextures sees it on the material, clears it and
        // makes the matching OnMaterialFinishedLoading call once. Broken records never reach this
        // point and are not counted.
        data->OnMaterialBeginLoading();
        record->m_Flags |= kProceduralFlagLoadingCounted;
        record->SetSubstanceData(data);
    }
    data->Release();
}
