// Waiting without holding up the managed runtime.
//
// The managed runtime stops every thread it knows for a collection. A thread
// that runs managed code, or the native code of an internal call, must reach a
// stopping point itself; if it waits for a lock, a semaphore, another thread or
// a slow write instead, the collection waits with it, and waits for ever when
// the thread's wait depends on the thread that collects. So every wait of the
// engine is a blocking region: for its length the thread tells the runtime it
// may be stopped from outside.
//
// The engine's own waits (Mutex, PlatformSemaphore, joining and sleeping, the
// console's writes) open a region themselves. Other code that may block or run
// long while called from a script (a system call, a library's wait) opens one
// with ScopedBlockingRegion. Regions nest, and cost nothing on threads the
// runtime does not know or before the scripting host has set itself.
#pragma once

// Set by the scripting host once its runtime runs, cleared before it stops. Null:
// regions do nothing. EnterBlockingRegion answers a cookie for LeaveBlockingRegion.
class IBlockingRegionHost
{
public:
    virtual ~IBlockingRegionHost() {}
    virtual void* EnterBlockingRegion() = 0;
    virtual void LeaveBlockingRegion(void* cookie) = 0;
};
IBlockingRegionHost* GetBlockingRegionHost();
void SetBlockingRegionHost(IBlockingRegionHost* host);

class ScopedBlockingRegion
{
public:
    ScopedBlockingRegion();
    ~ScopedBlockingRegion();
    ScopedBlockingRegion(const ScopedBlockingRegion&) = delete;
    ScopedBlockingRegion& operator=(const ScopedBlockingRegion&) = delete;

private:
    // Kept from the entry: a host cleared meanwhile still gets its leave.
    IBlockingRegionHost* m_Host;
    void* m_Cookie;
};
