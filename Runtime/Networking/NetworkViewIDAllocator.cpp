/*
 * Hands out view ID numbers from fixed-size batches and tells from a number who owns it.
 * AllocateBatch records an owner per batch, the feed methods turn usable batches into runs of free
 * numbers, and AllocateViewID takes from the front run. Clear sets the batch size that this
 * arithmetic rests on.
 */
#include "Runtime/Networking/NetworkViewIDAllocator.h"

#include <algorithm>

void NetworkViewIDAllocator::Clear(int batchSize, int minimumAvailable, int serverPlayer, int clientPlayer)
{
    m_BatchSize = batchSize;
    m_MinAvailableViewIDs = minimumAvailable;
    m_ServerPlayer = serverPlayer;
    m_ClientPlayer = clientPlayer;
    m_BatchOwners.clear();
    m_BatchCounts.clear();
    m_ReceivedBatches.clear();
    m_AvailableBatches.clear();
    m_RequestedBatches = 0;
}

bool NetworkViewIDAllocator::IsBatchInRange(uint32_t batch) const
{
    if (m_BatchSize <= 0)
        return false;
    // Computed in 64 bits, since the product can exceed 32. With a batch size of 100, batch 3 ends
    // at 399.
    const uint64_t last = uint64_t(batch) * uint64_t(m_BatchSize) + uint64_t(m_BatchSize) - 1;
    return last <= NetworkViewID::kMaxAllocatedID;
}

int64_t NetworkViewIDAllocator::AllocateBatch(int owner)
{
    // A batch's number is its position in m_BatchOwners, so entries must not be removed or
    // reordered.
    const uint32_t batch = uint32_t(m_BatchOwners.size());
    if (!IsBatchInRange(batch))
        return -1;
    m_BatchOwners.push_back(owner);
    ++m_BatchCounts[owner];
    return batch;
}

int NetworkViewIDAllocator::GetBatchCount(int owner) const
{
    const auto found = m_BatchCounts.find(owner);
    return found == m_BatchCounts.end() ? 0 : found->second;
}

void NetworkViewIDAllocator::AddRun(uint32_t first, int32_t count)
{
    if (count > 0)
        m_AvailableBatches.push_back(AvailableBatch {first, count});
}

void NetworkViewIDAllocator::FeedAvailableBatchOnServer(uint32_t batch)
{
    if (!IsBatchInRange(batch))
        return;
    // Number 0 is left out because an allocated ID 0 equals the zero ID. With a batch size of 100,
    // batch 0 yields 1 to 99.
    if (batch == 0)
        AddRun(1, m_BatchSize - 1);
    else
        AddRun(batch * uint32_t(m_BatchSize), m_BatchSize);
}

bool NetworkViewIDAllocator::FeedAvailableBatchOnClient(uint32_t batch)
{
    if (!IsBatchInRange(batch))
        return false;
    // Remembered even after its numbers are used up, because FindOwner recognises this client's
    // IDs by it.
    m_ReceivedBatches.push_back(batch);
    AddRun(batch * uint32_t(m_BatchSize), m_BatchSize);
    return true;
}

NetworkViewID NetworkViewIDAllocator::AllocateViewID()
{
    NetworkViewID id;
    // With no numbers left the caller gets the zero ID.
    if (m_AvailableBatches.empty())
        return id;
    AvailableBatch& run = m_AvailableBatches.front();
    id.SetAllocatedID(run.first);
    ++run.first;
    if (--run.count <= 0)
        m_AvailableBatches.erase(m_AvailableBatches.begin());
    return id;
}

int64_t NetworkViewIDAllocator::GetAvailableCount() const
{
    int64_t available = 0;
    for (const AvailableBatch& run : m_AvailableBatches)
        available += run.count;
    return available;
}

int NetworkViewIDAllocator::ShouldRequestMoreBatches() const
{
    if (m_BatchSize <= 0)
        return 0;
    // Batches already asked for count as available, so waiting for an answer does not trigger the
    // same request again.
    const int64_t available = GetAvailableCount() + int64_t(m_BatchSize) * m_RequestedBatches;
    if (available >= m_MinAvailableViewIDs)
        return 0;
    // Division rounded up: with a minimum of 250, 100 available and batches of 100, 149 / 100 + 1
    // gives 2.
    return int((m_MinAvailableViewIDs - available - 1) / m_BatchSize + 1);
}

int NetworkViewIDAllocator::FindOwner(const NetworkViewID& id) const
{
    if (id.GetType() == NetworkViewID::kSceneID)
        return m_ServerPlayer;
    if (m_BatchSize <= 0)
        return -1;
    const uint32_t batch = id.GetIDNumber() / uint32_t(m_BatchSize);
    // Without received batches the owner table answers, and an unrecorded batch gives -1.
    // Otherwise an ID is either this client's or put down to the server.
    if (m_ReceivedBatches.empty())
        return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
    return std::find(m_ReceivedBatches.begin(), m_ReceivedBatches.end(), batch) != m_ReceivedBatches.end() ? m_ClientPlayer : m_ServerPlayer;
}
