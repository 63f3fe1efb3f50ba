// VNET::Reactor: where all socket work of the transport happens. In the select
// and fixed-rate models it runs on its own thread "VNET"; in the poll model
// the library's caller runs each pass. Hosts join and leave through an order
// queue and are reported back through a result queue, both lock-free with one
// producer and one consumer, so the user side never blocks on the reactor.
#pragma once

#include <sys/select.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Core/Threads/PlatformSemaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Transport/Host.h"
#include "Runtime/Transport/MessageQueue.h"
#include "Runtime/Transport/TransportConfig.h"

class UdpSocket;

namespace VNET
{
// The WebSocket host the reactor services once per pass.
class WebSocketHostService
{
public:
    virtual ~WebSocketHostService() = default;
    virtual void Update() = 0;
    // Adds the sockets the host waits on to the set; returns the highest
    // descriptor (the one given when it adds none).
    virtual int AddDescriptors(fd_set& /*readable*/, int highest) { return highest; }
};

// The discovery sender as the reactor reads it: the user side prepares the
// datagram, interval and port while the state is 0 and then sets 1 (running)
// or 2 (stop requested).
struct LocalBroadcastDiscoveryHost
{
    LocalBroadcastDiscoveryHost();
    ~LocalBroadcastDiscoveryHost();
    LocalBroadcastDiscoveryHost(const LocalBroadcastDiscoveryHost&) = delete;
    LocalBroadcastDiscoveryHost& operator=(const LocalBroadcastDiscoveryHost&) = delete;

    uint32_t lastSendTime = 0;
    uint32_t interval = 0;
    uint16_t port = 0;  // network byte order
    uint16_t length = 0;
    UdpSocket* socket = nullptr;  // owned, broadcasting enabled
    std::atomic<uint32_t> state{0};
    uint8_t* packet = nullptr;  // owned (new[])
};

class Reactor
{
public:
    static constexpr uint32_t kMaxWaitingResults = 16;

    explicit Reactor(LibraryContext& library);
    ~Reactor();
    Reactor(const Reactor&) = delete;
    Reactor& operator=(const Reactor&) = delete;

    // Starts the "VNET" thread, except in the poll model.
    void StartThread();
    bool IsThreadStarted() const { return m_ThreadStarted; }

    // User side: an add or remove order for a host in kHostAdding or
    // kHostRemoving; false only when no queue node could be had.
    bool AddOrder(HostOwner* host) { return m_Orders.ProducerPushBack(host); }
    // User side: a host whose order the reactor finished, or null.
    HostOwner* GetOrderResult() { return static_cast<HostOwner*>(m_Results.ConsumerPop()); }
    void AddWsHost(WebSocketHostService* host) { m_WsHost.store(host, std::memory_order_release); }
    // The addresses (IPv4, network order) are copied.
    void SetBroadcastDiscovery(LocalBroadcastDiscoveryHost* sender, const uint32_t* addresses, int count);

    void Resume();
    void Suspend();
    // Ends the thread when there is one; returns at once otherwise.
    void Stop();

    // One pass: orders, the model's receive and send work, broadcasting.
    void Run();
    // One pass when running, then a wait while there is nothing to serve.
    void ThreadRun();

    ReactorModel Model() const { return m_Model; }
    // Smoothed duration of a pass, milliseconds.
    double SmoothedPassTime() const { return m_SmoothedPassTime.load(std::memory_order_relaxed); }
    // Reactor side (or after Stop): the hosts being serviced.
    size_t ServicedHostCount() const;

private:
    struct DiscoveryTargets
    {
        LocalBroadcastDiscoveryHost* sender = nullptr;
        std::vector<uint32_t> addresses;
    };

    static void* ThreadFunc(void* self);
    void ProcessOrders();
    void DispatchSelect();
    void DispatchFixRate();
    void DispatchInMainThread();
    void ReceiveOnEveryHost();
    void SendOnEveryHost();
    void SendOnEveryHost(uint32_t now);
    void UpdateWsHost();
    void SendBroadcasts();
    void Smooth(double passMilliseconds);
    bool HostListEmpty() const { return m_Hosts.next == &m_Hosts; }

    LibraryContext& m_Library;
    TimerLink m_Hosts;  // sentinel of the serviced hosts, linked through Host::reactorNode
    std::atomic<WebSocketHostService*> m_WsHost{nullptr};
    MessageQueue m_Orders;
    MessageQueue m_Results;
    // Replaced whole by the user side; the reactor reads the current one. Old
    // ones stay alive until the reactor is destroyed, as the reactor may still
    // be reading one when it is replaced.
    std::atomic<const DiscoveryTargets*> m_Discovery{nullptr};
    std::vector<std::unique_ptr<DiscoveryTargets>> m_DiscoveryHistory;
    std::atomic<bool> m_Stop{false};
    std::atomic<bool> m_Running{false};
    bool m_ThreadStarted = false;
    Thread m_Thread;
    PlatformSemaphore m_Semaphore;
    uint32_t m_RemainingWait = 10000;
    uint32_t m_WaitStart = 0;
    std::atomic<double> m_SmoothedPassTime{0.0};
    ReactorModel m_Model;
    bool m_PollStarted = false;
    uint32_t m_PollLastSend = 0;
};
}  // namespace VNET
