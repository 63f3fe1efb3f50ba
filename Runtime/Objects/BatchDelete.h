// Deleting many objects in two steps: the main thread takes each object out of
// the instance-ID map (step 1, under the object-creation lock) and a dedicated
// thread runs the destructors and frees the memory (step 2), so that tearing a
// large hierarchy down does not stall the frame on destructors and frees.
//
// The main thread writes batches into a threaded stream buffer that the
// batch-delete thread reads: a 32-bit object count N, then N object pointers
// (8 bytes each on this platform, aligned to 8). A count of 0 ends the thread.
// Main thread only, except the thread itself.
#pragma once

#include <cstdint>

class Object;

struct BatchDelete
{
    // The most objects one batch holds: a full batch is handed to the thread
    // before the next one is reserved, so the thread starts while the main
    // thread is still filling.
    static constexpr uint32_t kMaxObjectsPerBatch = 256;

    uint32_t reservedCount = 0;  // slots reserved for this batch, at most 256
    uint32_t count = 0;          // slots filled so far
    Object** objects = nullptr;  // the slots, in place in the stream
    // Without a running batch-delete thread (before engine initialisation, in
    // tools), and for batches made while another batch is being committed, the
    // slots live on the temporary heap and the objects are deleted on the calling
    // thread once the outermost commit has finished.
    bool deleteOnCommit = false;
};

// Engine initialisation and shutdown. Initialising twice does nothing; cleanup
// waits until every committed batch has been deleted.
void InitializeBatchDelete();
void CleanupBatchDelete();
bool IsBatchDeleteRunning();

// Reserves min(wanted, 256) slots; wanted 0 reserves none.
void CreateBatchDelete(BatchDelete& batch, uint32_t wanted);
// Adds the object to the next slot (the caller made sure one is free).
inline void AddToBatchDelete(BatchDelete& batch, Object* object) { batch.objects[batch.count++] = object; }
// Step 1 for every filled slot under the creation lock, unused slots become
// null, then the batch goes to the thread.
void CommitBatchDelete(BatchDelete& batch);
// Deletes the objects the IDs name in memory (nothing is loaded; IDs without
// an object are skipped), in batches of at most 256.
void BatchDeleteObjectInternal(const int* instanceIDs, int count);
// True while the thread has committed batches it has not finished deleting.
bool HasBatchDeleteObjects();
// Blocks until HasBatchDeleteObjects() is false (shutdown, tests, benchmarks).
void WaitForBatchDeleteToFinish();

// The batch thread's engine name and the shorter name the system shows (Linux
// keeps at most 15 bytes of a thread name).
extern const char* const kBatchDeleteThreadName;
extern const char* const kBatchDeleteThreadSystemName;
