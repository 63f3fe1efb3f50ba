// A plug-in rides on a peer: it sees every packet before the application does
// and may take it, and it gets a turn on each receive call to send what its
// protocol needs. Plug-ins run on the thread that calls Receive (the main
// thread in the player), never on the peer's network thread, so they need no
// lock of their own against the peer.
#pragma once

namespace RakNet
{
class RakPeerInterface;
struct Packet;

enum PluginReceiveResult
{
    // The packet was the plug-in's: it is freed and the application never sees it.
    RR_STOP_PROCESSING_AND_DEALLOCATE,
    // Not the plug-in's (or also the application's): it goes on.
    RR_CONTINUE_PROCESSING
};

class PluginInterface
{
public:
    // A plug-in that goes first leaves its peer, and a peer that goes first lets
    // its plug-ins go: neither keeps a pointer to the other.
    virtual ~PluginInterface();

    virtual void OnAttach() {}
    virtual void OnDetach() {}
    // Once per receive call, before the first packet is looked at.
    virtual void Update() {}
    virtual PluginReceiveResult OnReceive(Packet*) { return RR_CONTINUE_PROCESSING; }
    // The peer stopped: every connection and undelivered packet is gone, and so
    // must be what the plug-in was doing with them.
    virtual void OnRakPeerShutdown() {}

    // The peer the plug-in is attached to, or null.
    RakPeerInterface* GetPeer() const { return m_Peer; }

private:
    friend class RakPeerInterface;
    RakPeerInterface* m_Peer = nullptr;
};
}  // namespace RakNet
