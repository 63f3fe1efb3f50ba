/*
 * Starts enough of the engine for a fuzzer to create objects, and feeds them altered records
 * through the tolerant reader. StartClasses has to run before any object is made; StartEngine does
 * so and adds a time manager. A fuzzer can then use ComponentBaseBytes to find where a class's own
 * fields begin, Overlay to put its input there, and ReadTolerant to read the result. Failures go
 * through Fail, which ends the process.
 */
#include "Tests/Serialization/Fuzz/EngineFuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Startup/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Engine/Time/TimeManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/TransferMetaFlags.h"
#include "Runtime/Objects/Transfer/TypeTree.h"

namespace EngineFuzz
{
namespace
{
// Only the pointer is kept, so the string given to SetName must live as long as failures can be
// reported; a literal does.
const char* s_Name = "fuzzer";
}

void SetName(const char* name)
{
    s_Name = name;
}

void Fail(const char* what)
{
    std::fprintf(stderr, "%s: %s\n", s_Name, what);
    // Aborting, rather than returning an error, makes the fuzzing engine treat the current input
    // as a crash.
    std::abort();
}

void StartClasses(bool messages)
{
    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    if (messages)
        Vezod::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    if (messages)
        Vezod::GameObject::InitializeMessageHandlers();
    ManagerContextInitializeClasses();
}

TimeManager& MakeTimeManager()
{
    // Needs the classes registered by StartClasses. The result is cast without a type check,
    // relying on the class ID to give a TimeManager.
    TimeManager* time = static_cast<TimeManager*>(Object::Produce(kTimeManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (time == nullptr)
        Fail("the time manager could not be made");
    time->Reset();
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    return *time;
}

TimeManager& StartEngine(bool worldPlaying)
{
    StartClasses(false);
    TimeManager& time = MakeTimeManager();
    time.ResetTime(true);
    if (worldPlaying)
        SetIsWorldPlaying(true);
    return time;
}

size_t ComponentBaseBytes(Object& object)
{
    TypeTree tree(kMemTempAlloc);
    GenerateTypeTree(object, tree);
    size_t bytes = 0;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
    {
        const std::string name = child.Name();
        // The base fields must come first in the tree: the walk ends at the first other name, and
        // an object that starts with its own field gives 0.
        if (name != "m_GameObject" && name != "m_Enabled")
            break;
        const TypeTreeNode* node = child.GetNode();
        // A negative size, as variable-sized fields have, would wrap to a huge number when
        // converted to size_t.
        Check(node->m_ByteSize > 0, "a base field of no fixed size");
        bytes += size_t(node->m_ByteSize);
        // Rounds up to the next multiple of 4: a 12-byte owner and a 1-byte flag marked this way
        // make 13, which becomes 16.
        if ((node->m_MetaFlag & kMetaAlignAfter) != 0)
            bytes = (bytes + 3) & ~size_t(3);
    }
    return bytes;
}

std::vector<uint8_t> Overlay(const std::vector<uint8_t>& record, size_t base, const uint8_t* data, size_t size, bool cut)
{
    std::vector<uint8_t> out = record;
    // For a 20-byte record and base 16, 2 input bytes replace bytes 16 and 17 and the length stays
    // 20, or becomes 18 with cut. With 10 input bytes the result grows to 26. Any gap before base
    // is filled with zeros.
    if (out.size() < base + size)
        out.resize(base + size);
    // An empty input may come with a null pointer, which memcpy must not be given.
    if (size != 0)
        std::memcpy(out.data() + base, data, size);
    if (cut)
        out.resize(base + size);
    return out;
}

void ReadTolerant(Object& object, const std::vector<uint8_t>& bytes, bool swap)
{
    TypeTree tree(kMemTempAlloc);
    GenerateTypeTree(object, tree);
    ReadTolerant(object, bytes, swap, tree);
}

void ReadTolerant(Object& object, const std::vector<uint8_t>& bytes, bool swap, const TypeTree& tree)
{
    // Declared before the array and the reader that use it, so it is released after them. Empty
    // input still gets a one-byte block, while the reader is told the size is 0.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.empty() ? 1 : bytes.size()]);
    if (!bytes.empty())
        std::memcpy(exact.get(), bytes.data(), bytes.size());
    dynamic_array<uint8_t> array(kMemTempAlloc);
    array.assign_external(exact.get(), exact.get() + bytes.size());
    MemoryCacheReader cacher(array);
    SafeBinaryRead reader;
    const TransferInstructionFlags flags = swap ? kTransferSwapBytes : kNoTransferInstructionFlags;
    reader.Init(tree.Root(), 0, bytes.size(), flags, kMemTempAlloc).InitRead(cacher, 0, bytes.size());
    object.VirtualRedirectTransfer(reader);
    // Ends the cached read while the source block still exists; the locals are destroyed right
    // after.
    reader.GetCachedReader().End();
}

void WriteSeed(const char* folder, const std::string& name, uint8_t header, const std::vector<uint8_t>& record, size_t base)
{
    std::vector<uint8_t> seed(1, header);
    // When base is at or past the record's end, the seed is the header byte alone.
    if (base < record.size())
        seed.insert(seed.end(), record.begin() + static_cast<std::ptrdiff_t>(base), record.end());
    const std::string path = std::string(folder) + "/" + name;
    // Seeds are optional: if the file cannot be opened, for example because the folder is missing,
    // nothing is written and no failure is raised.
    if (FILE* file = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(seed.data(), 1, seed.size(), file);
        std::fclose(file);
    }
}
}  // namespace EngineFuzz

// Blocks that live as long as the process: the memory manager's large blocks
// and the 2D physics world, made on first use.
extern "C" const char* __lsan_default_suppressions()
{
    // Each line suppresses leaks whose allocation stack matches the given function or library
    // name; the leak sanitizer finds this function by its C name.
    return "leak:BucketAllocator::AddLargeBlock\nleak:libbox2d.so\n";
}
