// Tolerant reading of a stream of 10,000 small objects against the streamed
// reading of the same bytes. The objects look like scene components: scalars
// with alignment, a name, a reference, a small array and a nested structure.
// The tolerant reader finds every field by name in the stored tree and computes
// its position; the ratio of the two is its price when a class's layout changed.
//
// The same comparison through a serialized file: 10,000 objects of two older
// stored layouts of one class, interleaved, read one after another by
// SerializedFile::ReadObject (the tolerant reader with the look-ups the file's
// readers keep between objects of one layout), against the same objects stored
// in the class's current layout, which ReadObject reads with the streamed reader.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

// An ID the class table leaves free.
constexpr ClassIDType kTolerantReadBenchObjectClassID = static_cast<ClassIDType>(284);

// The class as the running player has it: {int32 m_Value, string m_Text}.
class TolerantReadBenchObject : public EditorExtension
{
    VEZOD_DECLARE_OBJECT_CLASS(TolerantReadBenchObject, EditorExtension)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    TolerantReadBenchObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    int32_t value = 0;
    std::string text;
};

template<class TransferFunction>
void TolerantReadBenchObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(value, "m_Value");
    transfer.Transfer(text, "m_Text");
}

VEZOD_IMPLEMENT_OBJECT_CLASS(TolerantReadBenchObject, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(TolerantReadBenchObject)

namespace
{
constexpr int kObjectCount = 10000;

struct Offset
{
    float x = 1, y = 2, z = 3;
    static const char* GetTypeString() { return "Vector3f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};

struct Component
{
    int32_t gameObject = 0;
    int64_t pathID = 0;
    bool enabled = true;
    std::string name = "Component name";
    Offset center;
    float radius = 0.5f;
    int32_t layer = 3;
    std::vector<int32_t> indices = {1, 2, 3, 4, 5, 6};
    uint8_t mode = 2;
    double weight = 0.25;
    static const char* GetTypeString() { return "Component"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(gameObject, "m_FileID");
        transfer.Transfer(pathID, "m_PathID");
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Align();
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(center, "m_Center");
        transfer.Transfer(radius, "m_Radius");
        transfer.Transfer(layer, "m_Layer");
        transfer.Transfer(indices, "m_Indices");
        transfer.Transfer(mode, "m_Mode");
        transfer.Align();
        transfer.Transfer(weight, "m_Weight");
    }
};

struct Stream
{
    dynamic_array<uint8_t> bytes{kMemTempAlloc};
    std::vector<size_t> starts;
    TypeTree tree{kMemTempAlloc};
};

const Stream& GetStream()
{
    static Stream* s_Stream = nullptr;
    if (s_Stream != nullptr)
        return *s_Stream;
    s_Stream = new Stream();
    MemoryCacheWriter cacher(s_Stream->bytes);
    StreamedBinaryWrite<false> writer;
    writer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    for (int i = 0; i < kObjectCount; ++i)
    {
        Component component;
        component.layer = i;
        s_Stream->starts.push_back(writer.GetCachedWriter().GetPosition());
        writer.Transfer(component, "Base");
    }
    s_Stream->starts.push_back(writer.GetCachedWriter().GetPosition());
    writer.GetCachedWriter().CompleteWriting();
    Component prototype;
    ProxyTransfer proxy(s_Stream->tree, kNoTransferInstructionFlags, nullptr, 0);
    proxy.Transfer(prototype, "Base");
    return *s_Stream;
}

void BM_StreamedRead(benchmark::State& state)
{
    const Stream& stream = GetStream();
    MemoryCacheReader cacher(stream.bytes);
    for (auto _ : state)
    {
        for (int i = 0; i < kObjectCount; ++i)
        {
            Component component;
            StreamedBinaryRead<false> reader;
            reader.Init(kNoTransferInstructionFlags, kMemTempAlloc)
                .InitRead(cacher, stream.starts[i], stream.starts[i + 1] - stream.starts[i]);
            reader.Transfer(component, "Base");
            reader.GetCachedReader().End();
            benchmark::DoNotOptimize(component.layer);
        }
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.bytes.size()));
}
BENCHMARK(BM_StreamedRead)->Unit(benchmark::kMillisecond);

void BM_TolerantRead(benchmark::State& state)
{
    const Stream& stream = GetStream();
    MemoryCacheReader cacher(stream.bytes);
    SafeBinaryRead reader;
    for (auto _ : state)
    {
        for (int i = 0; i < kObjectCount; ++i)
        {
            Component component;
            size_t size = stream.starts[i + 1] - stream.starts[i];
            reader.Init(stream.tree.Root(), stream.starts[i], size, kNoTransferInstructionFlags, kMemTempAlloc)
                .InitRead(cacher, stream.starts[i], size);
            reader.Transfer(component, "Base");
            reader.GetCachedReader().End();
            benchmark::DoNotOptimize(component.layer);
        }
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.bytes.size()));
}
BENCHMARK(BM_TolerantRead)->Unit(benchmark::kMillisecond);

// Two older layouts of the class: a field it dropped before its two, and its
// text before its value with a dropped field between.
struct StoredWithDroppedField
{
    int32_t old = -1;
    int32_t value = 0;
    std::string text;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(old, "m_Old");
        transfer.Transfer(value, "m_Value");
        transfer.Transfer(text, "m_Text");
    }
};
struct StoredTextFirst
{
    std::string text;
    int32_t dropped = -1;
    int32_t value = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(text, "m_Text");
        transfer.Transfer(dropped, "m_Dropped");
        transfer.Transfer(value, "m_Value");
    }
};

// Texts of every length up to 12, so where a field lies differs from one object
// to the next.
int32_t ValueOf(int64_t id)
{
    return static_cast<int32_t>(id * 7919 - 100000);
}
std::string TextOf(int64_t id)
{
    return std::string(static_cast<size_t>(id % 13), static_cast<char>('a' + id % 26));
}

template<class T>
void StoredTree(T& data, TypeTree& tree)
{
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, &data, sizeof(T));
    proxy.BeginTransfer("Base", TolerantReadBenchObject::GetClassStringStatic(), nullptr, kNoTransferFlags);
    data.Transfer(proxy);
    proxy.EndTransfer();
}

template<class T>
void AddStored(SerializedFileWriter& writer, int64_t id, int32_t typeID, T& data)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter cacher(bytes);
    StreamedBinaryWrite<false> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    transfer.Transfer(data, "Base");
    transfer.GetCachedWriter().CompleteWriting();
    writer.AddObjectBytes(id, kTolerantReadBenchObjectClassID, typeID, bytes.data(), bytes.size());
}

struct OpenedFile
{
    dynamic_array<uint8_t> bytes{kMemTempAlloc};
    SerializedFile* file = nullptr;
};

// The file of older layouts (olderLayouts) or of the current one, opened from
// memory once per process.
SerializedFile* GetObjectFile(bool olderLayouts)
{
    static OpenedFile s_Files[2];
    OpenedFile& opened = s_Files[olderLayouts ? 1 : 0];
    if (opened.file != nullptr)
        return opened.file;
    if (Object::ClassIDToRTTI(kTolerantReadBenchObjectClassID) == nullptr)
        TolerantReadBenchObject::RegisterClass();

    SerializedFileWriter writer;
    if (olderLayouts)
    {
        // One layout under the class's type, the other under a per-script type
        // (a file stores one type per class), alternating object by object.
        StoredWithDroppedField first;
        StoredTextFirst second;
        TypeTree firstTree(kMemTypeTree), secondTree(kMemTypeTree);
        StoredTree(first, firstTree);
        StoredTree(second, secondTree);
        writer.AddType(kTolerantReadBenchObjectClassID, &firstTree);
        writer.AddType(-3, &secondTree, nullptr, Hash128());
        for (int64_t id = 1; id <= kObjectCount; ++id)
        {
            if (id % 2 == 1)
            {
                first.value = ValueOf(id);
                first.text = TextOf(id);
                AddStored(writer, id, kTolerantReadBenchObjectClassID, first);
            }
            else
            {
                second.value = ValueOf(id);
                second.text = TextOf(id);
                AddStored(writer, id, -3, second);
            }
        }
    }
    else
    {
        Object* made = Object::Produce(kTolerantReadBenchObjectClassID, 0, kMemBaseObject, kCreateObjectDefault);
        TolerantReadBenchObject* source = static_cast<TolerantReadBenchObject*>(made);
        for (int64_t id = 1; id <= kObjectCount; ++id)
        {
            source->value = ValueOf(id);
            source->text = TextOf(id);
            writer.AddObject(*source, id);
        }
        DestroySingleObject(source);
    }
    writer.Write(opened.bytes);
    SerializedFile* file = VEZOD_NEW(SerializedFile, kMemSerialization)();
    ResourceImageGroup noImages;
    int result = file->InitializeRead(VEZOD_NEW(MemoryCacheReader, kMemFile)(opened.bytes), noImages, kNoTransferInstructionFlags);
    if (result != SerializedFile::kOpened)
    {
        file->Release();
        return nullptr;
    }
    opened.file = file;
    return file;
}

// Every object of the file read into one object, in identifier order; each
// read must take the expected reader and give that object's fields.
void ReadEveryObject(benchmark::State& state, bool olderLayouts)
{
    SerializedFile* file = GetObjectFile(olderLayouts);
    if (file == nullptr)
    {
        state.SkipWithError("the file did not open");
        return;
    }
    std::vector<int32_t> values;
    std::vector<std::string> texts;
    for (int64_t id = 1; id <= kObjectCount; ++id)
    {
        values.push_back(ValueOf(id));
        texts.push_back(TextOf(id));
    }
    Object* made = Object::Produce(kTolerantReadBenchObjectClassID, 0, kMemBaseObject, kCreateObjectDefault);
    TolerantReadBenchObject* target = static_cast<TolerantReadBenchObject*>(made);
    bool wrong = false;
    for (auto _ : state)
    {
        for (int64_t id = 1; id <= kObjectCount && !wrong; ++id)
        {
            target->value = 1;
            target->text.clear();
            bool tolerant = !olderLayouts;
            file->ReadObject(id, kCreateObjectDefault, true, nullptr, &tolerant, *target);
            wrong = tolerant != olderLayouts || target->value != values[id - 1] || target->text != texts[id - 1];
        }
        if (wrong)
        {
            state.SkipWithError(olderLayouts ? "a tolerant read gave wrong fields" : "a streamed read gave wrong fields");
            break;
        }
    }
    DestroySingleObject(target);
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}

// The anchor: the stored layout is the current one, so ReadObject streams.
void BM_SerializedFileStreamedRead(benchmark::State& state)
{
    ReadEveryObject(state, false);
}
BENCHMARK(BM_SerializedFileStreamedRead)->Unit(benchmark::kMillisecond);

void BM_SerializedFileTolerantRead(benchmark::State& state)
{
    ReadEveryObject(state, true);
}
BENCHMARK(BM_SerializedFileTolerantRead)->Unit(benchmark::kMillisecond);
}
