// The view-ID batches of one peer. The server hands out batches of consecutive
// allocated IDs (batch b covers b * size to b * size + size - 1) and remembers
// who owns each; every peer hands out IDs only from the batches it was given, so
// no two peers ever make the same ID and a server finds the owner of any
// allocated ID from its number alone. A client knows only its own batches and
// takes every other allocated ID for the server's.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Networking/NetworkViewID.h"

class NetworkViewIDAllocator
{
public:
    struct AvailableBatch
    {
        uint32_t first;
        int32_t count;
    };

    NetworkViewIDAllocator() = default;

    void Clear(int batchSize, int minimumAvailable, int serverPlayer, int clientPlayer);

    // Server: the index of a new batch owned by the player, or -1 when its IDs
    // would pass the largest allocated ID the wire form holds.
    int64_t AllocateBatch(int owner);
    // Batches the player owns (server).
    int GetBatchCount(int owner) const;
    // The batch's IDs become ours to hand out; batch 0 starts at 1, so the zero
    // ID is never made.
    void FeedAvailableBatchOnServer(uint32_t batch);
    // False, with nothing changed, for a batch whose IDs would pass the largest
    // allocated ID (a server sends no such batch).
    bool FeedAvailableBatchOnClient(uint32_t batch);

    // The next free ID, the zero ID when none is left.
    NetworkViewID AllocateViewID();
    // The batches still needed to keep the minimum of free IDs (an outstanding
    // request counts as a whole batch).
    int ShouldRequestMoreBatches() const;
    // The player that owns the ID, -1 on the server for an ID of no batch.
    int FindOwner(const NetworkViewID& id) const;
    // Whether the batch's IDs fit the wire form.
    bool IsBatchInRange(uint32_t batch) const;

    void AddRequestedBatches(int count) { m_RequestedBatches += count; }
    void ReceivedRequestedBatch() { --m_RequestedBatches; }
    int GetRequestedBatches() const { return m_RequestedBatches; }
    void SetMinimumAvailable(int minimum) { m_MinAvailableViewIDs = minimum; }
    int GetMinimumAvailable() const { return m_MinAvailableViewIDs; }
    int GetBatchSize() const { return m_BatchSize; }
    int64_t GetAvailableCount() const;
    const std::vector<uint32_t>& GetReceivedBatches() const { return m_ReceivedBatches; }
    const std::vector<int32_t>& GetBatchOwners() const { return m_BatchOwners; }

private:
    void AddRun(uint32_t first, int32_t count);

    std::vector<int32_t> m_BatchOwners;
    std::map<int, int> m_BatchCounts;
    std::vector<uint32_t> m_ReceivedBatches;
    std::vector<AvailableBatch> m_AvailableBatches;
    int m_BatchSize = 50;
    int m_MinAvailableViewIDs = 100;
    int m_RequestedBatches = 0;
    int m_ClientPlayer = -1;
    int m_ServerPlayer = 0;
};
