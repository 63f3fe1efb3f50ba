// A download handler whose script receives the body: the worker writes each block
// into a bounded ring, and the main thread hands the blocks to the script's
// "ReceiveData" once per frame, then calls "CompleteContent".
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include "Runtime/Mono/Backend/ScriptingTypes.h"
#include "Runtime/WebRequest/DownloadHandler.h"

class DownloadHandlerScript : public DownloadHandler
{
public:
    // What the ring holds between the transfer and the script: a slow script
    // slows the transfer instead of growing memory.
    static constexpr size_t kRingBytes = 65536;

    DownloadHandlerScript() = default;
    ~DownloadHandlerScript() override;

    void OnBindScriptingObject(void* wrapper) override;
    void OnUnbindScriptingObject() override;
    size_t OnReceiveData(const uint8_t* data, size_t length) override;
    void OnReceiveContentLength(size_t length) override;
    void OnCompleteContent() override;
    float GetProgress() const override;
    bool HasPendingData() const override;

    // Blocks are cut to the array's length and copied into it; null: one new array
    // per block.
    void SetPreallocatedBuffer(MonoArray* buffer);
    // Main thread, once per frame; true once the handler is finished or stopped.
    bool InvokeScript();
    // Looks up the managed base methods (again when forced, after a domain reload).
    static void InitializeScriptingMethods(bool force);

private:
    void Stop();
    bool CallReceiveData(MonoArray* array, int length);
    MonoObject* Wrapper() const;

    // Records in arrival order; the total of their bytes stays within the ring size
    // (a block larger than the ring waits until the ring is empty).
    mutable std::mutex m_RingMutex;
    std::condition_variable m_RingChanged;
    std::deque<std::string> m_Records;
    size_t m_RingUsed = 0;

    std::atomic<int> m_PendingContentLength{0};
    std::atomic<int> m_Complete{0};
    std::atomic<int> m_Stop{0};

    MonoMethod* m_ReceiveData = nullptr;
    MonoMethod* m_GetProgress = nullptr;
    MonoMethod* m_ReceiveContentLength = nullptr;
    MonoMethod* m_CompleteContent = nullptr;
    uint32_t m_BufferHandle = 0;
    int m_BufferLength = 0;
    bool m_Registered = false;

    static MonoMethod* s_baseMethodReceiveData;
    static MonoMethod* s_baseMethodGetProgress;
    static MonoMethod* s_baseMethodReceiveContentLength;
    static MonoMethod* s_baseMethodCompleteContent;
    static bool s_ScriptingInitialized;
};
