// Script serialization beside its anchors: a 100-field script read against a
// native struct of the same layout read through its own Transfer; a float[1000]
// field against one 4,000-byte memcpy; the build of one class's cache of
// queues; the tolerant read of the 100-field script against its native-order
// read; its type tree against the tree of the native struct; the clone of its
// fields (write, read into a new instance, remap) against the clone of a plain
// game object with its transform.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Mono/Host/MonoRuntime.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/RemapPPtrTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/ScriptSerialization/ScriptingFieldAccess.h"
#include "Runtime/ScriptSerialization/TransferScriptingObject.h"
#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// Log handler that prints nothing. It is installed only while the runtime starts and the
// assemblies load; the constructor sets the handler back to null at its end.
bool QuietSerialization(LogType, const char*, va_list)
{
    return false;
}

// Brings up the parts that script serialization needs, without the shared start-up helper of the
// other scripting benchmarks. The steps depend on each other, so their order has to be kept.
struct SerializationBenchmarkRuntime
{
    MonoManager* manager = nullptr;

    SerializationBenchmarkRuntime()
    {
        std::string folder = VEZOD_SCRIPT_SERIALIZATION_BENCHMARK_FOLDER;
        FileSystem::Start();
        // Classes are registered first and initialized second; only then can Object::Produce make
        // the MonoManager further down from its class ID.
        RegisterAllClasses();
        Object::InitializeAllClasses();
        ManagerContextInitializeClasses();
        SetApplicationPath(folder);
        File::SetCurrentDirectory(folder);
        SetLogEntryHandler(QuietSerialization);
        // Mono has to run before the manager loads assemblies. The managed folder is passed as the
        // search path, and its etc subfolder as the second folder.
        InitializeMonoFromMain({folder + "/Managed"}, folder + "/Managed/etc", 0, nullptr);
        manager = static_cast<MonoManager*>(Object::Produce(kMonoManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        manager->SetAssemblyNames({"VezodEngine.dll", "", "BenchSerialization.dll"});
        manager->ReloadAssembly();
        // Published only after ReloadAssembly, so the context receives a manager whose assemblies
        // have been loaded.
        SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
        SetLogEntryHandler(nullptr);
    }

    MonoClass* Class(const char* name) { return manager->GetMonoClassWithAssemblyName(name, "Bench", "BenchSerialization.dll"); }
};

// Built on first use and never deleted, so classes and the runtime stay valid for every benchmark
// in the process.
SerializationBenchmarkRuntime& Runtime()
{
    static SerializationBenchmarkRuntime* runtime = new SerializationBenchmarkRuntime();
    return *runtime;
}

// Lists the fields in pairs, the first name of each an int and the second a float. HundredNative
// expands the list once to declare and once to transfer, so the two orders cannot drift apart. A
// change here also needs HundredBytes and the managed class Hundred to change, because the fields
// share one byte layout.
#define VEZOD_HUNDRED_FIELDS(X) \
    X(f0, f1) \
    X(f2, f3) \
    X(f4, f5) \
    X(f6, f7) \
    X(f8, f9) \
    X(f10, f11) \
    X(f12, f13) \
    X(f14, f15) \
    X(f16, f17) \
    X(f18, f19) \
    X(f20, f21) \
    X(f22, f23) \
    X(f24, f25) \
    X(f26, f27) \
    X(f28, f29) \
    X(f30, f31) \
    X(f32, f33) \
    X(f34, f35) \
    X(f36, f37) \
    X(f38, f39) \
    X(f40, f41) \
    X(f42, f43) \
    X(f44, f45) \
    X(f46, f47) \
    X(f48, f49) \
    X(f50, f51) \
    X(f52, f53) \
    X(f54, f55) \
    X(f56, f57) \
    X(f58, f59) \
    X(f60, f61) \
    X(f62, f63) \
    X(f64, f65) \
    X(f66, f67) \
    X(f68, f69) \
    X(f70, f71) \
    X(f72, f73) \
    X(f74, f75) \
    X(f76, f77) \
    X(f78, f79) \
    X(f80, f81) \
    X(f82, f83) \
    X(f84, f85) \
    X(f86, f87) \
    X(f88, f89) \
    X(f90, f91) \
    X(f92, f93) \
    X(f94, f95) \
    X(f96, f97) \
    X(f98, f99)

// The anchor: the same 100 fields in a native struct.
struct HundredNative
{
// X(f0, f1) becomes "int f0; float f1;", so the 50 pairs give 100 fields of four bytes each.
#define VEZOD_DECLARE_PAIR(a, b) int a; float b;
    VEZOD_HUNDRED_FIELDS(VEZOD_DECLARE_PAIR)
#undef VEZOD_DECLARE_PAIR

    static const char* GetTypeString() { return "Hundred"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
// #a turns the field into its own name, so X(f0, f1) transfers f0 as "f0" and then f1 as "f1". The
// names end up in the type tree that ProxyTransfer builds from this method.
#define VEZOD_TRANSFER_PAIR(a, b) transfer.Transfer(a, #a); transfer.Transfer(b, #b);
        VEZOD_HUNDRED_FIELDS(VEZOD_TRANSFER_PAIR)
#undef VEZOD_TRANSFER_PAIR
    }
};

// Produces the stream both 100-field reads consume: even fields are ints holding their index, odd
// fields are floats holding half of it. Field 3 is the float 1.5 at bytes 12 to 15, and field 4 is
// the int 4 at bytes 16 to 19.
std::vector<uint8_t> HundredBytes()
{
    // 100 fields of 4 bytes with no header and no padding; the read loop passes this size on as
    // the end of the data.
    std::vector<uint8_t> bytes(400);
    for (int i = 0; i < 100; ++i)
    {
        if (i % 2 == 0)
        {
            int32_t value = i;
            memcpy(&bytes[i * 4], &value, 4);
        }
        else
        {
            float value = static_cast<float>(i) * 0.5f;
            memcpy(&bytes[i * 4], &value, 4);
        }
    }
    return bytes;
}

// Times one read of the whole byte block per iteration, with the actual transfer supplied by the
// caller. Script and native rows share it, so the cost of setting up the reader is the same on
// both sides and the difference lies in the transfer.
template<class Read>
void ReadLoop(benchmark::State& state, std::vector<uint8_t>& bytes, Read read)
{
    dynamic_array<uint8_t> array(kMemTempAlloc);
    // The array is pointed at the caller's bytes, which is why they come in by reference and must
    // stay unchanged in size until the loop ends.
    array.assign_external(bytes.data(), bytes.data() + bytes.size());
    for (auto _ : state)
    {
        // A reader moves forward through its data, so each iteration makes a new one that starts
        // at offset 0 again.
        MemoryCacheReader cacher(array);
        StreamedBinaryRead<false> transfer;
        transfer.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
        read(transfer);
        // Tells the compiler that memory may be observed here, so the stores into the fields
        // cannot be removed as unused.
        benchmark::ClobberMemory();
    }
}

void BM_ScriptRead100Fields(benchmark::State& state)
{
    MonoClass* klass = Runtime().Class("Hundred");
    MonoObject* instance = NewScriptingObjectConstructed(klass);
    // Pinned, because the lambda uses the raw instance pointer in every iteration: the object must
    // neither be collected nor move while the loop runs.
    uint32_t handle = mono_gchandle_new(instance, 1);
    // Lives outside the loop so that one slot serves every read. What it costs to build a class's
    // cache is measured apart, in BM_CacheBuildHundredFieldClass.
    SerializationCacheSlot slot(klass);
    std::vector<uint8_t> bytes = HundredBytes();
    ReadLoop(state, bytes, [&](StreamedBinaryRead<false>& transfer) { TransferScriptingObject(transfer, instance, klass, &slot); });
    mono_gchandle_free(handle);
}
BENCHMARK(BM_ScriptRead100Fields);

void BM_NativeStructRead100Fields_Anchor(benchmark::State& state)
{
    HundredNative native;
    std::vector<uint8_t> bytes = HundredBytes();
    ReadLoop(state, bytes, [&](StreamedBinaryRead<false>& transfer) {
        // Goes through the struct's own Transfer, field by field from the same 400 bytes, but with
        // offsets and types fixed at compile time.
        transfer.Transfer(native, "Base");
        benchmark::DoNotOptimize(native);
    });
}
BENCHMARK(BM_NativeStructRead100Fields_Anchor);

std::vector<uint8_t> FloatArrayBytes()
{
    std::vector<uint8_t> bytes(4 + 4000);
    int32_t count = 1000;
    memcpy(bytes.data(), &count, 4);
    for (int i = 0; i < 1000; ++i)
    {
        float value = static_cast<float>(i);
        memcpy(&bytes[4 + i * 4], &value, 4);
    }
    return bytes;
}

// The array is kept between reads (same length), so the read is the block
// copy and the copy into the managed array.
void BM_ScriptReadFloatArray1000(benchmark::State& state)
{
    MonoClass* klass = Runtime().Class("FloatArray");
    MonoObject* instance = NewScriptingObjectConstructed(klass);
    uint32_t handle = mono_gchandle_new(instance, 1);
    SerializationCacheSlot slot(klass);
    std::vector<uint8_t> bytes = FloatArrayBytes();
    ReadLoop(state, bytes, [&](StreamedBinaryRead<false>& transfer) { TransferScriptingObject(transfer, instance, klass, &slot); });
    mono_gchandle_free(handle);
}
BENCHMARK(BM_ScriptReadFloatArray1000);

void BM_Memcpy4000Bytes_Anchor(benchmark::State& state)
{
    std::vector<uint8_t> source = FloatArrayBytes();
    std::vector<uint8_t> target(4000);
    for (auto _ : state)
    {
        // Starts past the count, so exactly the 4,000 bytes of the elements are copied, the least
        // work a read of this array could do.
        memcpy(target.data(), source.data() + 4, 4000);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy4000Bytes_Anchor);

// Each iteration builds and deletes a cache, so the time covers both. Without the delete, every
// iteration would leave one behind.
void BM_CacheBuildHundredFieldClass(benchmark::State& state)
{
    MonoClass* klass = Runtime().Class("Hundred");
    for (auto _ : state)
    {
        // Passed by reference to the build, so it is reset each time and every build starts from
        // the same state.
        bool reported = false;
        CachedSerializationData* data = BuildSerializationCacheFor(klass, reported);
        benchmark::DoNotOptimize(data);
        DeleteCachedSerializationData(data);
    }
}
BENCHMARK(BM_CacheBuildHundredFieldClass);
// The tree of the 100-field script below a component's root.
void BuildHundredTree(MonoObject* instance, MonoClass* klass, SerializationCacheSlot& slot, TypeTree& tree)
{
    // Fills the tree by running the script's own transfer with a ProxyTransfer, which records the
    // fields and not their values. It works for whichever class is passed in: the tolerant read of
    // FloatArray uses it too.
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, nullptr, 0);
    // Opens the root node that the script's fields go below. The tolerant reader opens a root of
    // the same name and type, so the two calls have to agree.
    proxy.BeginTransfer("Base", "MonoBehaviour", nullptr, kNoTransferFlags);
    TransferScriptingObject(proxy, instance, klass, &slot);
    proxy.EndTransfer();
}

// Tolerant reads of the bytes into one instance of the class, with the tree
// of today's class edited by the caller.
template<class EditTree>
void TolerantReadLoop(benchmark::State& state, const char* className, std::vector<uint8_t> bytes, EditTree edit)
{
    // Done before the first SafeBinaryRead is set up, and outside the timed loop.
    InitializeStdConverters();
    MonoClass* klass = Runtime().Class(className);
    MonoObject* instance = NewScriptingObjectConstructed(klass);
    uint32_t handle = mono_gchandle_new(instance, 1);
    SerializationCacheSlot slot(klass);
    TypeTree tree;
    // The class describes itself here, so the tree matches the bytes until edit changes it. It is
    // declared outside the loop because every reader starts from its root.
    BuildHundredTree(instance, klass, slot, tree);
    // The edit runs before any timing. When it returns false the tree lacks the expected shape,
    // and the row is skipped so that it does not time a different path under the same name; the
    // handle is freed on this way out too.
    if (!edit(tree))
    {
        state.SkipWithError("the stored tree is not what the benchmark edits");
        mono_gchandle_free(handle);
        return;
    }
    dynamic_array<uint8_t> array(kMemTempAlloc);
    array.assign_external(bytes.data(), bytes.data() + bytes.size());
    for (auto _ : state)
    {
        // As in ReadLoop, cache reader and transfer are new in each iteration, because a pass uses
        // them up to the end of the bytes.
        MemoryCacheReader cacher(array);
        SafeBinaryRead reader;
        reader.Init(tree.Root(), 0, bytes.size(), kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
        reader.BeginTransfer("Base", "MonoBehaviour", nullptr, true);
        // The stored root carries the type name "MonoBehaviour", while the fields belong to the
        // script class, so its name is given once the root is open and before the fields are read.
        reader.OverrideRootTypeName(className);
        TransferScriptingObject(reader, instance, klass, &slot);
        reader.EndTransfer();
        // Ends the cached reader only after EndTransfer has closed the root, while the cacher it
        // reads from still exists.
        reader.GetCachedReader().End();
        benchmark::ClobberMemory();
    }
    mono_gchandle_free(handle);
}

// Every field found by name in the stored tree (here in stored order, so the
// first pass finds each at once).
void BM_ScriptTolerantRead100Fields(benchmark::State& state)
{
    // The tree stays unedited, so stored and current layout agree and the row shows what the
    // tolerant path costs when nothing has changed.
    TolerantReadLoop(state, "Hundred", HundredBytes(), [](TypeTree&) { return true; });
}
BENCHMARK(BM_ScriptTolerantRead100Fields);

// A float[1000] field read tolerantly. As stored by today's class the
// elements are one block copy; the same bytes with the stored element's
// version changed are found and read element by element (each positioned by
// arithmetic, no conversion), the path every element took before.
void TolerantFloatArrayLoop(benchmark::State& state, int storedElementVersion)
{
    TolerantReadLoop(state, "FloatArray", FloatArrayBytes(), [storedElementVersion](TypeTree& tree) {
        // Walks down by first children: from the root to the array field, to the array node in it,
        // to that node's first child. Next then moves from the count to its sibling, the element
        // node. The check for "data" guards this walk against a tree of another shape.
        TypeTreeIterator element = tree.Root().Children().Children().Children().Next();
        if (element.IsNull() || strcmp(element.Name(), "data") != 0)
            return false;
        // Changes only the version in the tree and leaves the bytes alone. Both rows make this
        // write, so they differ in nothing but the number: 1 keeps the block copy, 2 forces the
        // elements to be read one by one.
        tree.GetNode(element).m_Version = static_cast<int16_t>(storedElementVersion);
        return true;
    });
}

void BM_ScriptTolerantReadFloatArray1000_Block(benchmark::State& state)
{
    TolerantFloatArrayLoop(state, 1);
}
BENCHMARK(BM_ScriptTolerantReadFloatArray1000_Block);

void BM_ScriptTolerantReadFloatArray1000_ElementByElement_Anchor(benchmark::State& state)
{
    TolerantFloatArrayLoop(state, 2);
}
BENCHMARK(BM_ScriptTolerantReadFloatArray1000_ElementByElement_Anchor);

void BM_ScriptTypeTree100Fields(benchmark::State& state)
{
    MonoClass* klass = Runtime().Class("Hundred");
    MonoObject* instance = NewScriptingObjectConstructed(klass);
    uint32_t handle = mono_gchandle_new(instance, 1);
    SerializationCacheSlot slot(klass);
    for (auto _ : state)
    {
        // A new tree per iteration, since a reused one would already contain the nodes of the pass
        // before. Its construction and destruction are part of the time, as they are in the native
        // row.
        TypeTree tree;
        BuildHundredTree(instance, klass, slot, tree);
        benchmark::DoNotOptimize(tree.GetNodes().size());
    }
    mono_gchandle_free(handle);
}
BENCHMARK(BM_ScriptTypeTree100Fields);

// Here the proxy's Transfer of the struct makes the root itself, so no BeginTransfer and
// EndTransfer stand around it as they do for the script.
void BM_NativeStructTypeTree100Fields_Anchor(benchmark::State& state)
{
    HundredNative native;
    for (auto _ : state)
    {
        TypeTree tree;
        ProxyTransfer proxy(tree, kNoTransferInstructionFlags, nullptr, 0);
        proxy.Transfer(native, "Base");
        benchmark::DoNotOptimize(tree.GetNodes().size());
    }
}
BENCHMARK(BM_NativeStructTypeTree100Fields_Anchor);

// The script part of instantiating a prefab with the 100-field script: the
// fields written to memory, read into a new instance, references remapped.
struct IdentityRemap : InstanceIDRemapFunctor
{
    int GenerateInstanceID(int instanceID, TransferMetaFlags) override { return instanceID; }
};

// Three passes over the same class with one shared slot: source to bytes, bytes to clone, then the
// remap over the clone. Making the new managed instance is timed as well.
void BM_ScriptFieldsClone100Fields(benchmark::State& state)
{
    MonoClass* klass = Runtime().Class("Hundred");
    MonoObject* source = NewScriptingObjectConstructed(klass);
    // Pins the source for the whole loop, as its raw pointer is read again in each iteration.
    uint32_t sourceHandle = mono_gchandle_new(source, 1);
    SerializationCacheSlot slot(klass);
    IdentityRemap identity;
    for (auto _ : state)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        MemoryCacheWriter writerCache(bytes);
        StreamedBinaryWrite<false> writer;
        writer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(writerCache);
        TransferScriptingObject(writer, source, klass, &slot);
        // Finishes the writer before the bytes are read. The reader below takes bytes.size() as
        // its end, so the array must have its final length by then.
        writer.GetCachedWriter().CompleteWriting();

        // A new instance per iteration, as in a real clone. No handle is made for it, so it
        // becomes garbage afterwards and collections caused by that garbage can fall into the
        // time.
        MonoObject* clone = NewScriptingObjectConstructed(klass);
        MemoryCacheReader readerCache(bytes);
        StreamedBinaryRead<false> reader;
        reader.Init(kNoTransferInstructionFlags, kMemTempAlloc).InitRead(readerCache, 0, bytes.size());
        TransferScriptingObject(reader, clone, klass, &slot);
        reader.GetCachedReader().End();

        // Runs last, because the references it goes through are those the read has just put into
        // the clone.
        RemapPPtrTransfer remap(kNoTransferInstructionFlags, true);
        remap.SetGenerateIDFunctor(&identity);
        TransferScriptingObject(remap, clone, klass, &slot);
        benchmark::DoNotOptimize(clone);
    }
    mono_gchandle_free(sourceHandle);
}
BENCHMARK(BM_ScriptFieldsClone100Fields);

// Anchor: the clone of a game object with its transform (what a scripted
// prefab's clone makes besides the script's fields).
void BM_CloneGameObjectWithTransform_Anchor(benchmark::State& state)
{
    // The result is not used; the call makes sure the classes are registered and initialized
    // before Object::Produce is asked for a game object.
    Runtime();
    Vezod::GameObject* gameObject = static_cast<Vezod::GameObject*>(Object::Produce(kGameObjectClassID, 0, kMemBaseObject, kCreateObjectDefault));
    gameObject->SetName("Plain");
    Transform* transform = static_cast<Transform*>(Object::Produce(kTransformClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // Attaches the transform, so that CloneObject on the game object copies both. This template is
    // built once and destroyed after the loop.
    Vezod::GameObject::AddComponentInternal(*gameObject, *transform);
    transform->Reset();
    for (auto _ : state)
    {
        Object* clone = CloneObject(*gameObject);
        benchmark::DoNotOptimize(clone);
        // Destroying the clone is not part of what is measured, so the clock stops here. The clone
        // still has to go in each iteration, or the objects would pile up over the run.
        state.PauseTiming();
        if (clone != nullptr)
            DestroyGameObjectHierarchy(*static_cast<Vezod::GameObject*>(clone));
        // Waits while the clock is still stopped; otherwise deletion left over from this clone
        // could run on into the timing of the next one.
        WaitForBatchDeleteToFinish();
        state.ResumeTiming();
    }
    DestroyGameObjectHierarchy(*gameObject);
    WaitForBatchDeleteToFinish();
}
BENCHMARK(BM_CloneGameObjectWithTransform_Anchor);
}  // namespace
