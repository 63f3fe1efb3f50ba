// The tolerant branch of reading an object: the stored layout differs from the
// class's current one, so fields are found by name in the stored tree.
#include "Runtime/Serialization/SerializedFile.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/TypeTree.h"

// A slot is taken by setting inUse: a read that finds every slot taken
// (another thread, or a read started while an object is read) reads with a
// reader of its own. tree is the stored tree the slot's reader read last.
struct SerializedFile::TolerantReaders : SerializedFile::TolerantReadersBase
{
    ~TolerantReaders() override
    {
        for (Slot& slot : slots)
        {
            if (slot.reader != nullptr)
                VEZOD_DELETE(slot.reader, kMemSerialization);
        }
    }

    struct Slot
    {
        std::atomic<bool> inUse{false};
        std::atomic<const TypeTree*> tree{nullptr};
        SafeBinaryRead* reader = nullptr;
    };
    static constexpr int kSlots = 8;
    Slot slots[kSlots];
    std::atomic<unsigned> next{0};
};

namespace
{
// Takes a free kept reader for tree, preferring the one that read it last,
// then one never used, then the next free one in turn; null when all are taken.
template<class Slot>
Slot* TakeTolerantReaderSlot(Slot* slots, int count, std::atomic<unsigned>& next, const TypeTree* tree)
{
    for (int i = 0; i < count; ++i)
    {
        if (slots[i].tree.load(std::memory_order_relaxed) == tree && !slots[i].inUse.exchange(true, std::memory_order_acquire))
            return &slots[i];
    }
    for (int i = 0; i < count; ++i)
    {
        if (slots[i].tree.load(std::memory_order_relaxed) == nullptr && !slots[i].inUse.exchange(true, std::memory_order_acquire))
            return &slots[i];
    }
    const unsigned start = next.fetch_add(1, std::memory_order_relaxed);
    for (int i = 0; i < count; ++i)
    {
        Slot& slot = slots[(start + static_cast<unsigned>(i)) % static_cast<unsigned>(count)];
        if (!slot.inUse.exchange(true, std::memory_order_acquire))
            return &slot;
    }
    return nullptr;
}
}

void SerializedFile::ReadObjectTolerantly(const ObjectInfo& info, const Type& type, TransferInstructionFlags flags, Object& object)
{
    const TypeTree* tree = type.GetOldType();
    TolerantReadersBase* kept = m_TolerantReaders.load(std::memory_order_acquire);
    if (kept == nullptr)
    {
        TolerantReaders* made = VEZOD_NEW(TolerantReaders, kMemSerialization)();
        if (m_TolerantReaders.compare_exchange_strong(kept, made, std::memory_order_acq_rel))
            kept = made;
        else
            VEZOD_DELETE(made, kMemSerialization);
    }
    TolerantReaders* readers = static_cast<TolerantReaders*>(kept);
    TolerantReaders::Slot* slot = TakeTolerantReaderSlot(readers->slots, TolerantReaders::kSlots, readers->next, tree);
    size_t start = m_ReadOffset + info.byteStart;
    auto readWith = [&](SafeBinaryRead& transfer) {
        // Fields the stored layout lacks keep the class's defaults.
        object.Reset();
        CachedReader& cache = transfer.Init(tree->Root(), start, info.byteSize, flags, object.GetMemoryLabel());
        cache.InitRead(*m_ReadFile, start, info.byteSize);
        object.VirtualRedirectTransfer(transfer);
        return cache.End();
    };
    size_t end;
    if (slot != nullptr)
    {
        if (slot->reader == nullptr)
            slot->reader = VEZOD_NEW(SafeBinaryRead, kMemSerialization)();
        slot->tree.store(tree, std::memory_order_relaxed);
        end = readWith(*slot->reader);
        slot->inUse.store(false, std::memory_order_release);
    }
    else
    {
        // Only here: a reader is large, and one made (or only set aside) for
        // every read would be cleared for every read.
        SafeBinaryRead fresh;
        end = readWith(fresh);
    }
    uint64_t read = end >= start ? end - start : 0;
    // Fields are found by name, so reading less than the stored size is normal.
    if (read > info.byteSize)
        ReportSizeMismatch(info.classID, info.byteSize, read);
}
