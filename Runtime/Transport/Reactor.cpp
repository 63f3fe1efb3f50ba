/*
 * Carries out the transport's socket work in passes. A pass applies queued add and remove orders
 * to a ring of hosts, then receives, sends and updates the WebSocket host in the way the chosen
 * model asks, and finally sends the discovery broadcast. ThreadFunc repeats ThreadRun until Stop;
 * in the poll model no thread is started and Run is called from outside. The ring and the wait
 * bookkeeping belong to the pass and have no lock, so other threads talk to it through the two
 * queues and the atomics.
 */
#include "Runtime/Transport/Reactor.h"

#include <netinet/in.h>
#include <sys/select.h>

#include <algorithm>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Networking/Sockets/Sockets.h"

namespace VNET
{
namespace
{
// GetCurrentTimeStamp of a reading already taken.
uint32_t TruncatedTimeStamp(double milliseconds)
{
    // Going through uint64_t drops the upper bits, so the value wraps as a 32-bit clock does:
    // 4294967301.7 becomes 5. Converting such a double straight to uint32_t would be undefined.
    return uint32_t(uint64_t(milliseconds < 0 ? 0 : milliseconds));
}

// The cast relies on the link lying at the very start of ReactorNode. The sentinel has no node
// around it and must not be passed.
Host& HostOf(TimerLink* link)
{
    return *reinterpret_cast<Host::ReactorNode*>(link)->host;
}

// The old tail is read through sentinel.prev, so that field has to be overwritten last. In an
// empty ring the tail is the sentinel itself and the same four writes still hold.
void LinkAtEnd(TimerLink& sentinel, TimerLink& member)
{
    member.prev = sentinel.prev;
    member.next = &sentinel;
    sentinel.prev->next = &member;
    sentinel.prev = &member;
}
}  // namespace

LocalBroadcastDiscoveryHost::LocalBroadcastDiscoveryHost() = default;

LocalBroadcastDiscoveryHost::~LocalBroadcastDiscoveryHost()
{
    delete socket;
    delete[] packet;
}

Reactor::Reactor(LibraryContext& library)
    : m_Library(library), m_Orders(16), m_Results(16),
      m_Model(library.config.ReactorModel < 3 ? ReactorModel(library.config.ReactorModel) : kSelectReactor)
{
    // An empty ring is a sentinel that points at itself, which is what HostListEmpty tests.
    m_Hosts.next = m_Hosts.prev = &m_Hosts;
    m_Semaphore.Create();
}

// Stop comes first, so that no pass walks the ring while it is taken apart. Hosts are unlinked
// here but not deleted.
Reactor::~Reactor()
{
    Stop();
    while (!HostListEmpty())
        Unlink(*m_Hosts.next);
    m_Semaphore.Destroy();
}

void Reactor::StartThread()
{
    if (m_Model == kPollReactor || m_ThreadStarted)
        return;
    m_Thread.SetName("VNET");
    m_ThreadStarted = m_Thread.Run(&Reactor::ThreadFunc, this);
}

void* Reactor::ThreadFunc(void* self)
{
    Reactor& reactor = *static_cast<Reactor*>(self);
    while (!reactor.m_Stop.load(std::memory_order_acquire))
        reactor.ThreadRun();
    return nullptr;
}

// Adding an order or a WebSocket host does not signal the semaphore, so a sleeping thread notices
// either one after Resume has signalled.
void Reactor::ThreadRun()
{
    const bool running = m_Running.load(std::memory_order_acquire);
    if (running)
        Run();
    const bool idle = !running || (HostListEmpty() && m_WsHost.load(std::memory_order_acquire) == nullptr);
    if (idle && !m_Stop.load(std::memory_order_acquire))
        m_Semaphore.WaitForSignal();
}

void Reactor::Resume()
{
    // Stored before the signal, so that the woken thread already finds the flag set.
    m_Running.store(true, std::memory_order_seq_cst);
    m_Semaphore.Signal();
}

void Reactor::Suspend()
{
    m_Running.store(false, std::memory_order_seq_cst);
}

// The signal ends a semaphore wait but not a select, so joining can take as long as the pass under
// way. Clearing m_ThreadStarted lets the destructor call Stop again without a second join.
void Reactor::Stop()
{
    m_Running.store(true, std::memory_order_seq_cst);
    m_Stop.store(true, std::memory_order_seq_cst);
    m_Semaphore.Signal();
    if (m_ThreadStarted)
    {
        m_Thread.WaitForExit(false);
        m_ThreadStarted = false;
    }
}

void Reactor::SetBroadcastDiscovery(LocalBroadcastDiscoveryHost* sender, const uint32_t* addresses, int count)
{
    std::unique_ptr<DiscoveryTargets> targets(new DiscoveryTargets());
    targets->sender = sender;
    if (addresses != nullptr && count > 0)
        targets->addresses.assign(addresses, addresses + count);
    // Published after the addresses are filled in; the release store pairs with the acquire load
    // in SendBroadcasts.
    m_Discovery.store(targets.get(), std::memory_order_release);
    m_DiscoveryHistory.push_back(std::move(targets));
}

size_t Reactor::ServicedHostCount() const
{
    size_t count = 0;
    for (const TimerLink* at = m_Hosts.next; at != &m_Hosts; at = at->next)
        ++count;
    return count;
}

// Orders run before the dispatch, because hosts may not leave the ring while it is being walked.
void Reactor::Run()
{
    ProcessOrders();
    switch (m_Model)
    {
        case kFixRateReactor:
            DispatchFixRate();
            break;
        case kPollReactor:
            DispatchInMainThread();
            break;
        default:
            DispatchSelect();
            break;
    }
    SendBroadcasts();
}

// An order in any other state, or without a host, is logged and dropped, and no result is reported
// for it.
void Reactor::ProcessOrders()
{
    // Results the user side has not collected hold further orders back.
    while (m_Results.Count() < kMaxWaitingResults)
    {
        HostOwner* owner = static_cast<HostOwner*>(m_Orders.ConsumerPop());
        if (owner == nullptr)
            return;
        Host* host = owner->GetHost();
        const int state = owner->GetIntState();
        if (state == kHostRemoving && host != nullptr)
        {
            // The result is pushed last: from then on the user side may take the host back, so it
            // must already be off the ring with its socket closed.
            Unlink(host->reactorNode.links);
            host->CloseSocket();
            m_Results.ProducerPushBack(owner);
        }
        else if (state == kHostAdding && host != nullptr)
        {
            // A repeated add order keeps the host linked once, yet still produces a result.
            if (!host->reactorNode.links.Linked())
                LinkAtEnd(m_Hosts, host->reactorNode.links);
            m_Results.ProducerPushBack(owner);
        }
        else
            ErrorString(Format("Host is in the wrong state %d", state).c_str());
    }
}

void Reactor::UpdateWsHost()
{
    if (WebSocketHostService* ws = m_WsHost.load(std::memory_order_acquire))
        ws->Update();
}

void Reactor::ReceiveOnEveryHost()
{
    uint32_t budget = m_Library.config.ReactorMaximumReceivedMessages;
    for (TimerLink* at = m_Hosts.next; at != &m_Hosts && budget > 0; at = at->next)
        HostOf(at).UpdateReceive(budget);
}

void Reactor::SendOnEveryHost()
{
    SendOnEveryHost(GetCurrentTimeStamp());
}

void Reactor::SendOnEveryHost(uint32_t now)
{
    // One clock reading serves every host until one of them does something.
    for (TimerLink* at = m_Hosts.next; at != &m_Hosts; at = at->next)
        if (HostOf(at).UpdateSend(now))
            now = GetCurrentTimeStamp();
}

// A moving average in which the newest pass weighs 5 percent: from 10 ms, a pass of 30 ms gives
// 9.5 + 1.5 = 11 ms.
void Reactor::Smooth(double passMilliseconds)
{
    const double smoothed = 0.95 * m_SmoothedPassTime.load(std::memory_order_relaxed) + 0.05 * passMilliseconds;
    m_SmoothedPassTime.store(smoothed, std::memory_order_relaxed);
}

void Reactor::DispatchSelect()
{
    WebSocketHostService* ws = m_WsHost.load(std::memory_order_acquire);
    if (HostListEmpty() && ws == nullptr)
        return;
    fd_set readable;
    FD_ZERO(&readable);
    int highest = -1;
    for (TimerLink* at = m_Hosts.next; at != &m_Hosts; at = at->next)
    {
        const int handle = HostOf(at).SocketHandle();
        // FD_SET outside 0 to FD_SETSIZE - 1 would write beyond the set. A host skipped here is
        // still reached by the sends.
        if (handle >= 0 && handle < FD_SETSIZE)
        {
            FD_SET(handle, &readable);
            highest = std::max(highest, handle);
        }
    }
    // The WebSocket host's sockets wake the same wait, so its traffic is
    // served as soon as it arrives and an idle host costs no spinning.
    if (ws != nullptr)
        highest = ws->AddDescriptors(readable, highest);
    const uint32_t awake = m_Library.config.ThreadAwakeTimeout;
    // Applies a shortened ThreadAwakeTimeout at once instead of finishing the longer wait.
    if (awake < m_RemainingWait)
    {
        m_RemainingWait = awake;
        m_WaitStart = GetCurrentTimeStamp();
    }
    timeval timeout;
    // 1250 ms becomes 1 second and 250000 microseconds.
    timeout.tv_sec = m_RemainingWait / 1000;
    timeout.tv_usec = (m_RemainingWait % 1000) * 1000;
    int ready = select(highest + 1, &readable, nullptr, nullptr, &timeout);
    const double t0 = GetCurrentTimeStampDouble();
    UpdateWsHost();
    // A timeout and a failed select are handled alike: the set is not read, every host gets its
    // send turn and the full wait starts again.
    if (ready <= 0)
    {
        SendOnEveryHost(TruncatedTimeStamp(t0));
        m_RemainingWait = awake;
        const double end = GetCurrentTimeStampDouble();
        m_WaitStart = TruncatedTimeStamp(end);
        Smooth(end - t0);
        return;
    }
    uint32_t budget = m_Library.config.ReactorMaximumReceivedMessages;
    for (TimerLink* at = m_Hosts.next; at != &m_Hosts && budget > 0 && ready > 0; at = at->next)
    {
        Host& host = HostOf(at);
        const int handle = host.SocketHandle();
        if (handle < 0 || handle >= FD_SETSIZE || !FD_ISSET(handle, &readable))
            continue;
        // Counting down ends the walk once all ready sockets are found. Ready WebSocket sockets
        // are counted too, so the walk may also run to the end of the ring.
        --ready;
        host.UpdateReceive(budget);
    }
    // Busy sockets must not hold the sends back: they are due every
    // ThreadAwakeTimeout whatever arrives.
    const uint32_t waited = GetCurrentTimeStamp() - m_WaitStart;
    if (waited < awake)
        m_RemainingWait = awake - waited;
    else
    {
        SendOnEveryHost();
        m_RemainingWait = awake;
        m_WaitStart = GetCurrentTimeStamp();
    }
    Smooth(GetCurrentTimeStampDouble() - t0);
}

void Reactor::DispatchFixRate()
{
    const double start = GetCurrentTimeStampDouble();
    ReceiveOnEveryHost();
    SendOnEveryHost();
    UpdateWsHost();
    Smooth(GetCurrentTimeStampDouble() - start);
    // The pass time is taken off the period: 10 ms with a smoothed pass of 2.5 leaves 7.5, cut to
    // 7. When passes take the whole period there is no sleep.
    const double sleep = double(m_Library.config.ThreadAwakeTimeout) - SmoothedPassTime();
    const uint32_t milliseconds = sleep > 0 ? uint32_t(sleep) : 0;
    if (milliseconds > 0)
        Thread::Sleep(milliseconds / 1000.0);
}

void Reactor::DispatchInMainThread()
{
    const double start = GetCurrentTimeStampDouble();
    const uint32_t now = GetCurrentTimeStamp();
    // The first pass just starts the send clock, so the first sends follow more than
    // ThreadAwakeTimeout later.
    if (!m_PollStarted)
    {
        m_PollStarted = true;
        m_PollLastSend = now;
    }
    ReceiveOnEveryHost();
    if (uint32_t(GetCurrentTimeStamp() - m_PollLastSend) > m_Library.config.ThreadAwakeTimeout)
    {
        SendOnEveryHost();
        m_PollLastSend = GetCurrentTimeStamp();
    }
    UpdateWsHost();
    Smooth(GetCurrentTimeStampDouble() - start);
}

void Reactor::SendBroadcasts()
{
    const DiscoveryTargets* targets = m_Discovery.load(std::memory_order_acquire);
    if (targets == nullptr || targets->sender == nullptr || targets->addresses.empty())
        return;
    LocalBroadcastDiscoveryHost& sender = *targets->sender;
    const uint32_t state = sender.state.load(std::memory_order_acquire);
    if (state == 2)
    {
        // Storing 0 hands the sender back to the user side, so it is not touched after this.
        sender.state.store(0, std::memory_order_release);
        return;
    }
    if (state != 1 || sender.socket == nullptr || sender.packet == nullptr)
        return;
    const uint32_t now = GetCurrentTimeStamp();
    if (VnetGtrThen32(sender.lastSendTime + sender.interval, now))
        return;
    for (uint32_t address : targets->addresses)
    {
        sockaddr_in to;
        InitInetAddress(to, address, sender.port);
        sender.socket->Send(sender.packet, sender.length, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
    }
    sender.lastSendTime = now;
}
}  // namespace VNET
