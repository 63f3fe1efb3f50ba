/*
 * Runs managed script instances through the engine's transfers and turns what comes out into text
 * or bytes that a test can compare. The class lookups start the runtime before they use s_Manager,
 * so a test can begin directly with NewScript, which returns the object in a pinning Held. Input
 * is encoded with Blob, read by ReadFields or ReadTolerantly, and checked through Dump. Writing,
 * tree building and remapping send the same instance through TransferScriptingObject with another
 * transfer type. The Probe functions run the other way: managed code calls them to describe the
 * native object behind a wrapper. The Describe functions print the command queues built for a
 * class.
 */
#include "Tests/ScriptSerialization/ScriptSerializationTestSupport.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/ICalls/InternalCallRegistration.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/Manager/ScriptingManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/MemoryCacheWriter.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/RemapPPtrTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"
#include "Runtime/ScriptSerialization/ScriptingFieldAccess.h"
#include "Tests/Serialization/StreamedTransferSupport.h"
#include "Tests/Support/ScriptingTestRuntime.h"

namespace ScriptSerializationTest
{
namespace
{
// Null until StartRuntime has succeeded; afterwards the same manager serves the whole process.
MonoManager* s_Manager = nullptr;

std::string FloatText(float value)
{
    // Nine significant digits are enough to tell any two floats apart, and %g drops trailing
    // zeros: 0.5f prints as "0.5" and 1.0f as "1".
    return Format("%.9g", value);
}

// Probe.CurveText: the native curve behind a managed AnimationCurve.
MonoString* Probe_CurveText(MonoObject* curve)
{
    std::string text;
    auto* native = static_cast<AnimationCurveTpl<float>*>(NativeObjectOfScriptingWrapper(curve));
    // A wrapper without a native object gives a marker text, so the case shows up in a comparison
    // instead of being dereferenced.
    if (native == nullptr)
        text = "curve(no native)";
    else
    {
        text = "curve[";
        for (int i = 0; i < native->GetKeyCount(); ++i)
        {
            const KeyframeTpl<float>& key = native->GetKey(i);
            // Keys are parted by semicolons and their numbers by commas: two keys give
            // "curve[0,1,0.5,-0.5;2,3,0,0]", and a curve without keys gives "curve[]".
            if (i > 0)
                text += ';';
            text += FloatText(key.time) + "," + FloatText(key.value) + "," + FloatText(key.inSlope) + "," + FloatText(key.outSlope);
        }
        // The wrap modes as stored (the curve keeps them in that form).
        text += Format("] pre=%d post=%d", AnimationCurveTpl<float>::ToInternalInfinity(native->GetPreInfinity()),
                       AnimationCurveTpl<float>::ToInternalInfinity(native->GetPostInfinity()));
    }
    return mono_string_new(mono_domain_get(), text.c_str());
}

// Probe.GradientText: the stored members of the native gradient.
MonoString* Probe_GradientText(MonoObject* gradient)
{
    std::string text;
    auto* native = static_cast<GradientNEW*>(NativeObjectOfScriptingWrapper(gradient));
    if (native == nullptr)
        text = "gradient(no native)";
    else
    {
        text = Format("gradient colors=%d alphas=%d keys=", native->GetNumColorKeys(), native->GetNumAlphaKeys());
        // All eight slots are printed whatever the key counts say. With colors=3, slots 3 to 7
        // still appear, so a wrong value in an unused slot is noticed too.
        for (int i = 0; i < 8; ++i)
        {
            ColorRGBA32 key = native->GetKey(i);
            text += Format("%s%02x%02x%02x%02x", i > 0 ? "," : "", key.r, key.g, key.b, key.a);
        }
        text += " ctimes=";
        for (int i = 0; i < 8; ++i)
            text += Format("%s%u", i > 0 ? "," : "", native->GetColorTime(i));
        text += " atimes=";
        for (int i = 0; i < 8; ++i)
            text += Format("%s%u", i > 0 ? "," : "", native->GetAlphaTime(i));
    }
    return mono_string_new(mono_domain_get(), text.c_str());
}

// Shared by the offset and style probes, so both print the four sides in the same order.
std::string OffsetText(const RectOffset& offset)
{
    return Format("%d,%d,%d,%d", offset.left, offset.right, offset.top, offset.bottom);
}

// Probe.RectOffsetText: left, right, top, bottom of the native offsets.
MonoString* Probe_RectOffsetText(MonoObject* offset)
{
    auto* native = static_cast<RectOffset*>(NativeObjectOfScriptingWrapper(offset));
    std::string text = native == nullptr ? "offset(no native)" : "offset(" + OffsetText(*native) + ")";
    return mono_string_new(mono_domain_get(), text.c_str());
}

// Probe.StyleText: the stored members of the native style, the references by
// instance ID (the eight backgrounds, then the font); the managed side closes
// the text with the font object it took.
MonoString* Probe_StyleText(MonoObject* style)
{
    auto* native = static_cast<GUIStyle*>(NativeObjectOfScriptingWrapper(style));
    std::string text;
    if (native == nullptr)
        text = "style(no native)";
    else
    {
        const GUIStyle& s = *native;
        text = "<style \"" + s.m_Name + "\" refs=";
        // Each background ID brings its own trailing comma, so the font ID can follow directly.
        for (const GUIStyleState& state : s.m_States)
            text += std::to_string(state.background.GetInstanceID()) + ",";
        text += std::to_string(s.m_Font.GetInstanceID());
        // Of the text colours only the first state's red and alpha are printed; a change in
        // another state's colour does not alter this text.
        text += " normalText=" + FloatText(s.m_States[0].textColor.r) + "/" + FloatText(s.m_States[0].textColor.a);
        text += " offsets=";
        for (int i = 0; i < GUIStyle::kOffsetCount; ++i)
            text += (i > 0 ? ";" : "") + OffsetText(s.m_Offsets[i]);
        // Format takes C strings here. The FloatText temporaries live until the end of the full
        // expression, so their c_str() pointers are still valid while Format reads them.
        text += Format(" font=%d/%d align=%d wrap=%d rich=%d clip=%d image=%d content=%s,%s fixed=%s,%s stretch=%d%d", s.m_FontSize,
                       s.m_FontStyle, s.m_Alignment, s.m_WordWrap, s.m_RichText, s.m_TextClipping, s.m_ImagePosition,
                       FloatText(s.m_ContentOffset.x).c_str(), FloatText(s.m_ContentOffset.y).c_str(), FloatText(s.m_FixedWidth).c_str(),
                       FloatText(s.m_FixedHeight).c_str(), s.m_StretchWidth, s.m_StretchHeight);
    }
    return mono_string_new(mono_domain_get(), text.c_str());
}

// Searches the class first and then its bases, so inherited methods are found and the most derived
// match wins. Only the name and the argument count are compared, so overloads with equal counts
// are not told apart. Returns null when no class in the chain has a match.
MonoMethod* MethodOf(MonoClass* klass, const char* name, int arguments)
{
    for (MonoClass* c = klass; c != nullptr; c = mono_class_get_parent(c))
    {
        if (MonoMethod* method = mono_class_get_method_from_name(c, name, arguments))
            return method;
    }
    return nullptr;
}

// Passing an exception slot makes Mono hand a managed exception back instead of treating it as
// unhandled; threw reports it to the caller. The target is null for static methods.
MonoObject* Invoke(MonoMethod* method, void* target, void** arguments, bool& threw)
{
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, target, arguments, &exception);
    threw = exception != nullptr;
    return result;
}

// Each name gives the namespace, class and method of the managed declaration and must match it
// exactly. The cast to a plain pointer drops the signature, so the compiler cannot notice when a
// probe's parameters or result differ from the managed side.
void RegisterProbeCalls()
{
    RegisterInternalCall("Game.Probe::CurveText", reinterpret_cast<const void*>(&Probe_CurveText));
    RegisterInternalCall("Game.Probe::GradientText", reinterpret_cast<const void*>(&Probe_GradientText));
    RegisterInternalCall("Game.Probe::StyleText", reinterpret_cast<const void*>(&Probe_StyleText));
    RegisterInternalCall("Game.Probe::RectOffsetText", reinterpret_cast<const void*>(&Probe_RectOffsetText));
}
}  // namespace

void StartRuntime()
{
    // Makes repeated calls cheap and harmless, which is why each lookup below can call this
    // function first.
    if (s_Manager != nullptr)
        return;
    // The probes are handed over as a callback, so their registration is part of the runtime's
    // start.
    s_Manager = StartScriptingTestRuntime(VEZOD_SCRIPT_SERIALIZATION_TEST_DATA, RegisterProbeCalls);
    ASSERT_NE(nullptr, s_Manager);
}

MonoClass* ScriptClass(const char* name)
{
    StartRuntime();
    return s_Manager->GetMonoClassWithAssemblyName(name, "Game", "Assembly-CSharp.dll");
}

MonoClass* ScriptClassIn(const char* nameSpace, const char* name)
{
    StartRuntime();
    return s_Manager->GetMonoClassWithAssemblyName(name, nameSpace, "Assembly-CSharp.dll");
}

// Unlike the script lookups, this one names no assembly, only the engine's namespace.
MonoClass* EngineClass(const char* name)
{
    StartRuntime();
    return s_Manager->GetMonoClass(name, "VezodEngine");
}

// The 1 asks for a pinned handle, so a pointer from Get() stays valid while this object owns the
// handle. A null object gets handle 0, which the other members treat as holding nothing.
Held::Held(MonoObject* object) : m_Handle(object != nullptr ? mono_gchandle_new(object, 1) : 0) {}
Held::~Held()
{
    if (m_Handle != 0)
        mono_gchandle_free(m_Handle);
}
Held::Held(Held&& other) noexcept : m_Handle(other.m_Handle)
{
    // The source gives up the handle; otherwise both destructors would free it.
    other.m_Handle = 0;
}
Held& Held::operator=(Held&& other) noexcept
{
    // Without this check a self-move would free the handle and then zero it, losing the object.
    if (this != &other)
    {
        // The handle held so far is released first, or its object would stay pinned for the rest
        // of the process.
        if (m_Handle != 0)
            mono_gchandle_free(m_Handle);
        m_Handle = other.m_Handle;
        other.m_Handle = 0;
    }
    return *this;
}
MonoObject* Held::Get() const
{
    return m_Handle != 0 ? mono_gchandle_get_target(m_Handle) : nullptr;
}
MonoClass* Held::Class() const
{
    MonoObject* object = Get();
    return object != nullptr ? mono_object_get_class(object) : nullptr;
}

// A class that is not found fails the test through EXPECT_NE and gives an empty Held, whose Get()
// returns null.
Held NewScript(const char* className)
{
    MonoClass* klass = ScriptClass(className);
    EXPECT_NE(nullptr, klass) << className;
    return Held(klass != nullptr ? NewScriptingObjectConstructed(klass) : nullptr);
}

Held NewScriptIn(const char* nameSpace, const char* className)
{
    MonoClass* klass = ScriptClassIn(nameSpace, className);
    EXPECT_NE(nullptr, klass) << nameSpace << "." << className;
    return Held(klass != nullptr ? NewScriptingObjectConstructed(klass) : nullptr);
}

std::string Dump(MonoObject* object)
{
    MonoMethod* method = MethodOf(ScriptClass("Probe"), "Dump", 1);
    // Reference arguments are passed to Mono as the object pointer itself, not as the address of a
    // variable holding it. Dump is static, so the object is its argument and the target is null.
    void* arguments[] = {object};
    bool threw = false;
    MonoObject* result = Invoke(method, nullptr, arguments, threw);
    // An exception and a null result become distinct marker texts, so a comparison in the test
    // shows which of the two happened.
    if (threw)
        return "<exception>";
    return result != nullptr ? MonoStringToCpp(reinterpret_cast<MonoString*>(result)) : "<null>";
}

bool CallBool(MonoObject* object, const char* name)
{
    MonoMethod* method = MethodOf(mono_object_get_class(object), name, 0);
    // ASSERT_NE returns without a value and so cannot stand in a function with a result. The
    // helpers that return something use EXPECT_NE and a fallback value instead, while the void
    // ones can use ASSERT_NE.
    EXPECT_NE(nullptr, method) << name;
    if (method == nullptr)
        return false;
    bool threw = false;
    MonoObject* result = Invoke(method, object, nullptr, threw);
    EXPECT_FALSE(threw) << name;
    // Mono returns value types boxed; unboxing gives the address of the value inside the object.
    // The managed method must really return a bool, as the cast is not checked.
    return result != nullptr && *static_cast<bool*>(mono_object_unbox(result));
}

void CallVoid(MonoObject* object, const char* name)
{
    MonoMethod* method = MethodOf(mono_object_get_class(object), name, 0);
    ASSERT_NE(nullptr, method) << name;
    bool threw = false;
    Invoke(method, object, nullptr, threw);
    EXPECT_FALSE(threw) << name;
}

int CallInt(MonoObject* object, const char* name)
{
    MonoMethod* method = MethodOf(mono_object_get_class(object), name, 0);
    EXPECT_NE(nullptr, method) << name;
    bool threw = false;
    MonoObject* result = method != nullptr ? Invoke(method, object, nullptr, threw) : nullptr;
    EXPECT_FALSE(threw) << name;
    // The result is -1 when the method is missing or returns no object. A managed -1 looks the
    // same, but a missing method has already been recorded as a failure.
    return result != nullptr ? *static_cast<int*>(mono_object_unbox(result)) : -1;
}

std::string CallString(MonoObject* object, const char* name)
{
    MonoMethod* method = MethodOf(mono_object_get_class(object), name, 0);
    EXPECT_NE(nullptr, method) << name;
    bool threw = false;
    MonoObject* result = method != nullptr ? Invoke(method, object, nullptr, threw) : nullptr;
    EXPECT_FALSE(threw) << name;
    return result != nullptr ? MonoStringToCpp(reinterpret_cast<MonoString*>(result)) : "<null>";
}

void CallVoid(MonoObject* object, const char* name, int first, int second)
{
    MonoMethod* method = MethodOf(mono_object_get_class(object), name, 2);
    ASSERT_NE(nullptr, method) << name;
    // Value types are passed by address, so the array holds pointers to the two ints, which live
    // on this stack frame during the call.
    void* arguments[] = {&first, &second};
    bool threw = false;
    Invoke(method, object, arguments, threw);
    EXPECT_FALSE(threw) << name;
}

// The number of arguments also selects the method, since MethodOf looks for that count.
void CallVoidWithObjects(MonoObject* object, const char* name, const std::vector<MonoObject*>& arguments)
{
    MonoMethod* method = MethodOf(mono_object_get_class(object), name, static_cast<int>(arguments.size()));
    ASSERT_NE(nullptr, method) << name;
    // Mono wants an array of void pointers, so the object pointers are copied as they are. The
    // copies keep nothing alive; the caller must hold the objects during the call.
    std::vector<void*> pointers(arguments.begin(), arguments.end());
    bool threw = false;
    Invoke(method, object, pointers.data(), threw);
    EXPECT_FALSE(threw) << name;
}

std::string TakeCallbackLog()
{
    MonoMethod* method = MethodOf(ScriptClass("CallbackLog"), "Take", 0);
    bool threw = false;
    MonoObject* result = Invoke(method, nullptr, nullptr, threw);
    // Here an exception and a null result share one marker, unlike in Dump.
    return threw || result == nullptr ? "<exception>" : MonoStringToCpp(reinterpret_cast<MonoString*>(result));
}

// Appends the value's bytes in memory order or reversed, which presumes a little-endian host.
// 0x01020304 is stored as 04 03 02 01 by default and as 01 02 03 04 when m_BigEndian is set.
Blob& Blob::Number(const void* value, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(value);
    for (size_t i = 0; i < size; ++i)
        m_Bytes.push_back(m_BigEndian ? bytes[size - 1 - i] : bytes[i]);
    return *this;
}

// Adds no padding of its own; where the stored form is aligned, the caller chains Align(), so
// U8(1).Align() on an empty blob gives 01 00 00 00.
Blob& Blob::U8(uint8_t value)
{
    m_Bytes.push_back(value);
    return *this;
}
Blob& Blob::U16(uint16_t value) { return Number(&value, 2); }
Blob& Blob::I32(int32_t value) { return Number(&value, 4); }
Blob& Blob::U32(uint32_t value) { return Number(&value, 4); }
Blob& Blob::I64(int64_t value) { return Number(&value, 8); }
Blob& Blob::U64(uint64_t value) { return Number(&value, 8); }
Blob& Blob::F32(float value) { return Number(&value, 4); }
Blob& Blob::F64(double value) { return Number(&value, 8); }
// Copies the bytes as given in both byte orders, for data that must not be swapped.
Blob& Blob::Raw(const std::vector<uint8_t>& bytes)
{
    m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
    return *this;
}
// Padding is counted from the start of the blob: five bytes grow to eight, while eight stay eight.
Blob& Blob::Align()
{
    while (m_Bytes.size() % 4 != 0)
        m_Bytes.push_back(0);
    return *this;
}
// The count is in bytes, not characters, and leaves out the padding. The UTF-8 text "h\xc3\xa9llo"
// has six bytes, so it takes 4 + 6 + 2 = 12 bytes when the blob was aligned before.
Blob& Blob::Str(const std::string& text)
{
    I32(static_cast<int32_t>(text.size()));
    m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
    return Align();
}
// Takes twelve bytes: four for the ID and eight for the zero after it.
Blob& Blob::Ref(int32_t instanceID)
{
    I32(instanceID);
    return I64(0);
}

namespace
{
// The byte order is part of the reader's type, so it must be known at compile time; ReadFields
// turns its runtime flag into one of the two instantiations. The cache slot is passed on as given,
// and a null one means that the command queue is built again for this read.
template<bool kSwap>
ReadOutcome ReadWith(MonoObject* instance, const std::vector<uint8_t>& bytes, SerializationCacheSlot* cache, TransferInstructionFlags flags)
{
    const ReadResult result = ReadExactBytes<kSwap>(bytes, flags, kMemTempAlloc, [&](StreamedBinaryRead<kSwap>& transfer) {
        TransferScriptingObject(transfer, instance, mono_object_get_class(instance), cache);
    });
    ReadOutcome outcome;
    outcome.position = result.endPosition;
    outcome.outOfBounds = result.outOfBounds;
    return outcome;
}
}  // namespace

ReadOutcome ReadFields(MonoObject* instance, const std::vector<uint8_t>& bytes, bool bigEndian, SerializationCacheSlot* cache,
                       TransferInstructionFlags flags)
{
    return bigEndian ? ReadWith<true>(instance, bytes, cache, flags) : ReadWith<false>(instance, bytes, cache, flags);
}

std::vector<uint8_t> WriteFields(MonoObject* instance, SerializationCacheSlot* cache)
{
    // Declared before the writer that refers to it, so it is destroyed after that writer.
    dynamic_array<uint8_t> array(kMemTempAlloc);
    MemoryCacheWriter cacher(array);
    StreamedBinaryWrite<false> transfer;
    transfer.Init(kNoTransferInstructionFlags, BuildTargetSelection()).InitWrite(cacher);
    TransferScriptingObject(transfer, instance, mono_object_get_class(instance), cache);
    // The writer works through a cache over the array, so the bytes are copied out only once
    // writing has been completed.
    transfer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(array.begin(), array.end());
}

void BuildScriptTree(MonoObject* instance, TypeTree& tree)
{
    MonoClass* klass = mono_object_get_class(instance);
    // Offsets are recorded only when the transfer describes a native object
    // too, as a script component's tree always does: a stand-in for it.
    char nativeObject[8] = {};
    ProxyTransfer proxy(tree, kNoTransferInstructionFlags, nativeObject, sizeof(nativeObject));
    proxy.SetScriptingObject(instance, static_cast<size_t>(mono_class_instance_size(klass)));
    // The root must be open while the fields are transferred, as that is what makes them its
    // children; EndTransfer closes it again.
    proxy.BeginTransfer("Base", "MonoBehaviour", nullptr, kNoTransferFlags);
    TransferScriptingObject(proxy, instance, klass, static_cast<void**>(nullptr));
    proxy.EndTransfer();
}

namespace
{
// Writes a node before its children, two spaces deeper per level. A node "x" of type "float" with
// size 4, no flags and version 1 at depth 1 gives "  x float 4 0x0", followed by " offset" if it
// has one.
void AppendTreeText(TypeTreeIterator node, int depth, std::string& text)
{
    const TypeTreeNode& stored = *node.GetNode();
    text.append(static_cast<size_t>(depth) * 2, ' ');
    text += Format("%s %s %d 0x%x", node.Name(), node.Type(), stored.m_ByteSize, stored.m_MetaFlag);
    if (stored.m_Version != 1)
        text += Format(" v%d", stored.m_Version);
    if (stored.m_IsArray != 0)
        text += " array";
    if (node.ByteOffset() != TypeTreeNode::kNoByteOffset)
        text += " offset";
    text += '\n';
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        AppendTreeText(child, depth + 1, text);
}

// Searches depth first and tests the node itself before its children. When a name occurs twice, a
// deep match below the first child therefore wins over a direct match at the second child.
TypeTreeIterator FindNodeBelow(TypeTreeIterator node, const char* name)
{
    if (strcmp(node.Name(), name) == 0)
        return node;
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
    {
        TypeTreeIterator found = FindNodeBelow(child, name);
        if (!found.IsNull())
            return found;
    }
    return TypeTreeIterator();
}

// The bytes in an allocation of exactly their size.
struct ExactBytes
{
    // An empty input still allocates one byte to have a real pointer, but the array is given an
    // empty range. The array borrows the memory, so storage is declared first and is destroyed
    // last.
    explicit ExactBytes(const std::vector<uint8_t>& bytes) : storage(new uint8_t[bytes.empty() ? 1 : bytes.size()]), array(kMemTempAlloc)
    {
        // The data pointer of an empty vector may be null, which memcpy must not be given even for
        // zero bytes.
        if (!bytes.empty())
            memcpy(storage.get(), bytes.data(), bytes.size());
        array.assign_external(storage.get(), storage.get() + bytes.size());
    }
    std::unique_ptr<uint8_t[]> storage;
    dynamic_array<uint8_t> array;
};
}  // namespace

std::string TreeText(const TypeTree& tree)
{
    std::string text;
    AppendTreeText(tree.Root(), 0, text);
    return text;
}

TypeTreeIterator FindNode(const TypeTree& tree, const char* name)
{
    return FindNodeBelow(tree.Root(), name);
}

ReadOutcome ReadTolerantly(MonoObject* instance, const TypeTree& tree, const std::vector<uint8_t>& bytes, TransferInstructionFlags flags)
{
    // The readers below refer to this memory, so it is declared before them and outlives them.
    ExactBytes exact(bytes);
    MemoryCacheReader cacher(exact.array);
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, bytes.size(), flags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
    MonoClass* klass = mono_object_get_class(instance);
    ReadOutcome outcome;
    // When the root does not match, the instance is left as it is and EndTransfer is skipped,
    // since it pairs only with a BeginTransfer that found its node.
    if (reader.BeginTransfer("Base", "MonoBehaviour", nullptr, true) != SafeBinaryRead::kNotFound)
    {
        // The tree's root carries the general type name "MonoBehaviour"; the class's own name
        // replaces it before the fields are read.
        reader.OverrideRootTypeName(mono_class_get_name(klass));
        TransferScriptingObject(reader, instance, klass, static_cast<void**>(nullptr));
        reader.EndTransfer();
    }
    outcome.position = reader.GetCachedReader().End();
    outcome.outOfBounds = reader.GetCachedReader().IsOutOfBounds();
    return outcome;
}

size_t TreeLayoutSize(const TypeTree& tree, const std::vector<uint8_t>& bytes)
{
    ExactBytes exact(bytes);
    MemoryCacheReader cacher(exact.array);
    SafeBinaryRead reader;
    reader.Init(tree.Root(), 0, bytes.size(), kNoTransferInstructionFlags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
    size_t position = 0;
    // Walk moves position forward from zero. It needs the data as well as the tree because element
    // counts are stored in the data. No managed instance is touched.
    reader.Walk(tree.Root(), position);
    reader.GetCachedReader().End();
    return position;
}

int TableRemap::GenerateInstanceID(int instanceID, TransferMetaFlags metaFlags)
{
    // Recorded before the lookup, so IDs missing from the table are logged too, with repeats and
    // in the order asked.
    asked.emplace_back(instanceID, static_cast<uint32_t>(metaFlags));
    for (const std::pair<int, int>& entry : table)
    {
        // The first entry for an ID wins if the table holds it twice.
        if (entry.first == instanceID)
            return entry.second;
    }
    return instanceID;
}

void RemapFields(MonoObject* instance, InstanceIDRemapFunctor& functor, bool writeBack)
{
    RemapPPtrTransfer transfer(kNoTransferInstructionFlags, writeBack);
    // The transfer takes the functor by pointer and ends with this function, so the functor needs
    // to live only as long as the call.
    transfer.SetGenerateIDFunctor(&functor);
    TransferScriptingObject(transfer, instance, mono_object_get_class(instance), static_cast<void**>(nullptr));
}

// Bytes are parted by single spaces, with none at the end: 1 and 171 give "01 ab".
std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i)
        text += Format("%s%02x", i > 0 ? " " : "", bytes[i]);
    return text;
}
namespace
{
// The queue is flat: the commands of a nested object directly follow its own, and
// nestedCommandCount says how many there are. For the commands a, o (count 2), x, y, b the text is
// "a,o{x,y},b": at o the index is already 2, the recursion covers 2 and 3, and the loop goes on at
// 4. Returns the index where the range ended.
size_t DescribeRange(const SerializationCommandList& commands, size_t begin, size_t end, const SerializationCommandTable& table,
                     std::string& text)
{
    size_t i = begin;
    // Each range tracks its own first entry, so no comma follows an opening brace.
    bool first = true;
    while (i < end)
    {
        const SerializationCommand& command = commands[i++];
        const SerializationCommandArguments& arguments = command.arguments;
        if (!first)
            text += ',';
        first = false;
        // Callbacks are handled before the field name is looked at, as they print a fixed word
        // instead.
        if (command.function == table.invokeMethod)
        {
            text += arguments.isBeforeSerialize ? "before" : "after";
            continue;
        }
        text += arguments.fieldInfo.name != nullptr ? arguments.fieldInfo.name : "?";
        // The clamp keeps a nested range inside its parent's. The count must cover deeper levels
        // as well, because the whole block is skipped at once.
        size_t nestedEnd = std::min(end, i + static_cast<size_t>(arguments.nestedCommandCount));
        if (command.function == table.managedObject)
        {
            text += '{';
            DescribeRange(commands, i, nestedEnd, table, text);
            text += '}';
            i = nestedEnd;
        }
        else if (command.function == table.linearCollection)
        {
            text += '[';
            // Only collections of nested objects own following commands. For others the brackets
            // stay empty and the index is not moved.
            if (arguments.fieldInfo.elementFunction == table.managedObjectElements)
            {
                text += '{';
                DescribeRange(commands, i, nestedEnd, table, text);
                text += '}';
                i = nestedEnd;
            }
            text += ']';
        }
    }
    return i;
}
}  // namespace

std::string DescribeQueue(const SerializationCommandList& commands, const SerializationCommandTable& table)
{
    std::string text;
    DescribeRange(commands, 0, commands.size(), table, text);
    return text;
}

template<class TransferFunction>
std::string DescribeBuiltQueue(MonoClass* klass)
{
    SerializationCommandQueueBuilder builder;
    AllowNameConversions* conversions = nullptr;
    BuildSerializationCommandQueueArgs args = {klass, klass, &GetScriptingManager().GetCommonClasses(), 0,
                                               ScriptTransferKindOf<TransferFunction>::kSignature};
    BuildSerializationCommandQueueFor<TransferFunction>(args, builder, conversions, false);
    // DescribeRange recognises commands by comparing function pointers, so the table must belong
    // to the same transfer type as the queue. With another table, nested objects would not be
    // recognised and their fields would appear beside them.
    return DescribeQueue(builder.commands, SerializationCommandTableFor<TransferFunction>());
}

template<class TransferFunction>
std::string DescribeCachedQueue(SerializationCacheSlot& slot)
{
    bool reported = false;
    const SerializationCommandList* commands = FindCommandsInCache(&slot, ScriptTransferKindOf<TransferFunction>::kSignature, reported);
    return commands != nullptr ? DescribeQueue(*commands, SerializationCommandTableFor<TransferFunction>()) : "<none>";
}

// The template bodies are in this source file, so other test files can link only to the kinds
// instantiated here. Using another transfer type in a test needs a further line in this list.
template std::string DescribeBuiltQueue<StreamedBinaryRead<false>>(MonoClass*);
template std::string DescribeBuiltQueue<StreamedBinaryRead<true>>(MonoClass*);
template std::string DescribeBuiltQueue<StreamedBinaryWrite<false>>(MonoClass*);
template std::string DescribeBuiltQueue<RemapPPtrTransfer>(MonoClass*);
template std::string DescribeCachedQueue<StreamedBinaryRead<false>>(SerializationCacheSlot&);
template std::string DescribeCachedQueue<StreamedBinaryWrite<false>>(SerializationCacheSlot&);
template std::string DescribeCachedQueue<RemapPPtrTransfer>(SerializationCacheSlot&);
template std::string DescribeCachedQueue<ProxyTransfer>(SerializationCacheSlot&);
template std::string DescribeCachedQueue<SafeBinaryRead>(SerializationCacheSlot&);
}  // namespace ScriptSerializationTest
