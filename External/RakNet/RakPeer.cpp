/*
 * Runs the peer: one UDP socket, a table of remote systems keyed by address, and a network thread
 * that reads the socket, drives the handshake and runs the timers. An arriving datagram goes from
 * Pass through HandleDatagram either to the offline handshake or to a connection's reliability
 * layer, and the results are staged as packets, moved to the queue and taken out by Receive, after
 * the plug-ins and the RPC functions have had their turn. The public methods share the table with
 * the network thread under one mutex, while the packet queue has its own lock, taken second when
 * both are held. Startup has to succeed before Connect, Send or Ping will do anything, and
 * Shutdown joins the thread and empties table and queue.
 */
#include "External/RakNet/RakPeerInterface.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "External/RakNet/OfflineMessages.h"
#include "External/RakNet/RPCMessage.h"
#include "External/RakNet/SecureChannel.h"

namespace RakNet
{
namespace
{
// One callback for the whole process. It is atomic because the application may set it while a
// network thread is logging.
std::atomic<LogCallback> g_Log {nullptr};
}  // namespace

// Much of the logging happens with a peer's mutex held, NoteRefused for example. A callback that
// calls back into a method of that peer which takes the mutex would block on itself.
void PeerLog(const char* format, ...)
{
    // A longer message is cut to 511 characters by vsnprintf, which keeps the terminating zero
    // inside the buffer.
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    // The pointer is loaded once into a local, so a concurrent SetLogCallback(nullptr) cannot slip
    // in between the test and the call.
    if (LogCallback callback = g_Log.load())
        callback(line);
    else
        std::fprintf(stderr, "%s\n", line);
}

namespace
{

// The first byte of the peer's own messages, which travel through the reliability layer with the
// control flag set. That flag keeps them apart from application data, so these values cannot
// collide with message IDs.
constexpr uint8_t kControlDisconnect = 0x01;
constexpr uint8_t kControlPing = 0x02;
constexpr uint8_t kControlPong = 0x03;
constexpr uint64_t kDefaultTimeout = 10000;
// The ping doubles as keep-alive: an idle connection still hears something about once a second,
// well inside the 10000 ms default timeout.
constexpr uint64_t kPingInterval = 1000;
// How long CloseConnection lets the entry stay so that the closing notice can be acknowledged. It
// holds its place in the table meanwhile.
constexpr uint64_t kDisconnectLinger = 1000;
// Packets waiting for Receive; beyond it data datagrams are left unread (and so
// unacknowledged, to be resent) until the application catches up.
constexpr size_t kReceiveQueueLimit = 1u << 17;
// Bounds the reading in one pass, so that a busy socket cannot keep Tick from running resends,
// pings and timeouts.
constexpr int kDatagramsPerPass = 512;

// An address as the legacy messages write it: the IPv4 bits inverted, then the port.
void PutAddress(std::vector<uint8_t>& out, const SystemAddress& address)
{
    const uint32_t inverted = ~address.binaryAddress;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&inverted);
    out.insert(out.end(), bytes, bytes + 4);
    out.push_back(uint8_t(address.port >> 8));
    out.push_back(uint8_t(address.port));
}

// The IDs this peer raises itself about its connections, its datagrams and its
// plug-ins' work. A remote system's message that starts with one (or carries one
// after a time stamp) would pass for the event, letting a connected peer fake a
// disconnection or an acceptance: such messages are refused.
bool IsLocalEventMessage(const std::vector<uint8_t>& data)
{
    if (data.empty())
        return false;
    // A time-stamped message is the ID byte, eight bytes of time and then the real ID, hence index
    // 9 and the minimum of 10 bytes. A shorter one is judged by its first byte alone.
    const uint8_t id = data.size() >= 10 && data[0] == ID_TIMESTAMP ? data[9] : data[0];
    switch (id)
    {
    case ID_CONNECTION_REQUEST_ACCEPTED:
    case ID_CONNECTION_ATTEMPT_FAILED:
    case ID_ALREADY_CONNECTED:
    case ID_NEW_INCOMING_CONNECTION:
    case ID_NO_FREE_INCOMING_CONNECTIONS:
    case ID_DISCONNECTION_NOTIFICATION:
    case ID_CONNECTION_LOST:
    case ID_RSA_PUBLIC_KEY_MISMATCH:
    case ID_CONNECTION_BANNED:
    case ID_INVALID_PASSWORD:
    case ID_MODIFIED_PACKET:
    case ID_PONG:
    case ID_OUT_OF_BAND_INTERNAL:
    case ID_NAT_PUNCHTHROUGH_FAILED:
    case ID_NAT_PUNCHTHROUGH_SUCCEEDED: return true;
    default: return false;
    }
}

// One entry of the table, from the first request to the last acknowledgement. layer exists exactly
// in the Connected and Disconnecting states, and code that uses it relies on having checked the
// state or the pointer first.
struct Remote
{
    // The connecting side walks through the states in this order. The accepting side keeps no
    // entry during the handshake and starts at Connected once the proof has been checked.
    enum State
    {
        Requesting,
        Proving,
        Connected,
        Disconnecting
    };
    State state = Requesting;
    SystemAddress address;
    // On the connecting side this stays unassigned until the challenge names the other peer.
    RakNetGUID guid;
    // True when the other side asked for the connection. Such entries count against maxIncoming.
    bool incoming = false;
    // While connecting.
    std::string password;
    // The two nonces are kept only on the connecting side, so that each repeated proof is built
    // from the same values. The accepting side works from those in the message.
    uint8_t clientNonce[kNonceSize] = {};
    uint8_t serverNonce[kNonceSize] = {};
    // Shared by both handshake steps: requests and repeated proofs draw on the same number.
    unsigned attemptsLeft = 0;
    unsigned interval = 500;
    uint64_t nextAttempt = 0;
    // Once connected.
    std::unique_ptr<ReliabilityLayer> layer;
    uint64_t lastReceive = 0;
    uint64_t nextPing = 0;
    uint64_t timeout = kDefaultTimeout;
    uint64_t lingerUntil = 0;
    // The three ping values stay at -1 until the first pong has been measured.
    int lastPing = -1;
    int lowestPing = -1;
    int averagePing = -1;
    // Our own address as the accepting side saw it, taken from its acceptance.
    SystemAddress external;
    // Security, when the server runs it.
    bool secure = false;
    // Made afresh for a connection when its challenge announces security.
    KeyPair ownKeys;
    uint8_t serverKey[32] = {};
    std::unique_ptr<SecureChannel> channel;
    // Zero means that nothing has been reported yet, so the first report is never held back.
    uint64_t lastModifiedReport = 0;
};
}  // namespace

void SetLogCallback(LogCallback callback) { g_Log.store(callback); }

static_assert(kMaxOutOfBandSize == kMaxOutOfBandPayload, "one limit for the interface and the datagram form");

// Shared state of the application's threads and the network thread. Where mutex and queueMutex are
// both needed, mutex comes first. Taking them the other way round could deadlock against
// PassAndPublish.
struct RakPeerInterface::Impl
{
    // Functions called by name, under their own lock: they are registered and
    // run on the application's thread while the network thread holds mutex.
    std::mutex rpcMutex;
    std::map<std::string, RPCFunction> rpcs;
    // Touched only by the thread that receives.
    std::vector<PluginInterface*> plugins;

    // Guards the table, the layers in it, the settings a pass reads, and staged. A pass holds it
    // from its first read to its last timer.
    mutable std::mutex mutex;
    std::map<SystemAddress, Remote> remotes;
    // Signalled at the end of each pass. Shutdown waits on it for the closing connections to go.
    std::condition_variable changed;

    // Separate from mutex, so Receive can take packets out while a pass is still working.
    std::mutex queueMutex;
    std::deque<Packet*> queue;
    // Packets made during a pass, under mutex; they join the queue only once the
    // pass has let go of mutex. Handed over while mutex was still held, a packet
    // woke the application, whose answer (Send) then slept on mutex until the
    // pass ended: a second wake-up on every request and answer.
    std::vector<Packet*> staged;
    // The datagram buffer of passes that Receive runs, under mutex.
    std::vector<uint8_t> callerBuffer;

    int socket = -1;
    // An eventfd polled next to the socket, through which other threads cut the network thread's
    // sleep short.
    int wake = -1;
    std::thread thread;
    std::atomic<bool> running {false};
    std::atomic<bool> wakePending {false};
    unsigned maxConnections = 0;
    // Zero until SetMaximumIncomingConnections is called, so a fresh peer accepts nobody.
    unsigned maxIncoming = 0;
    int sleepMs = 1;
    std::string password;
    uint8_t secret[32] = {};
    RakNetGUID guid;
    bool occasionalPing = true;
    bool security = false;
    KeyPair serverKeys;
    // The local address as reported to callers, with loopback in place of "any address".
    // boundToAny remembers that case.
    SystemAddress bound;
    bool boundToAny = false;
    std::mt19937 random;
    double loss = 0;
    uint64_t lastRefusalLog = 0;
    unsigned refusedSinceLog = 0;

    Impl()
    {
        uint64_t value = 0;
        RandomBytes(reinterpret_cast<uint8_t*>(&value), sizeof(value));
        // The all-ones value means unassigned.
        guid = RakNetGUID(value == UNASSIGNED_RAKNET_GUID.g ? 1 : value);
    }

    // Several calls before the network thread wakes up cost one write: the first sets wakePending,
    // and the others find it set and return.
    void Wake()
    {
        if (wake >= 0 && !wakePending.exchange(true))
        {
            const uint64_t one = 1;
            (void)!write(wake, &one, sizeof(one));
        }
    }

    // The way out for every datagram, offline or sealed. It is called with mutex held, since the
    // simulator's generator and loss are not protected otherwise.
    void SendRaw(const SystemAddress& to, const uint8_t* data, size_t size)
    {
        if (loss > 0 && std::uniform_real_distribution<double>(0, 1)(random) < loss)
            return;
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = to.binaryAddress;
        address.sin_port = htons(to.port);
        // A full send buffer is passed over in silence and counts as a lost datagram: the
        // handshake timer or the reliability layer has to make up for it. Other errors are logged,
        // but the caller is not told.
        if (sendto(socket, data, size, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address), sizeof(address)) < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            PeerLog("Peer: send to %s failed, error: %s(%d)", to.ToString().c_str(), std::strerror(errno), errno);
    }

    void SendOffline(const SystemAddress& to, const OfflineMessage& message)
    {
        const std::vector<uint8_t> bytes = EncodeOfflineMessage(message);
        SendRaw(to, bytes.data(), bytes.size());
    }

    void Post(uint8_t id, const SystemAddress& from, const RakNetGUID& sender, const std::vector<uint8_t>& tail = {})
    {
        std::vector<uint8_t> data(1, id);
        data.insert(data.end(), tail.begin(), tail.end());
        PostData(std::move(data), from, sender);
    }

    // Copies the bytes into a packet of its own, allocated the way DeallocatePacket frees it, and
    // stages it. Nothing reaches the application before the pass publishes, and mutex must be
    // held.
    void PostData(std::vector<uint8_t> data, const SystemAddress& from, const RakNetGUID& sender)
    {
        Packet* packet = new Packet;
        packet->systemAddress = from;
        packet->guid = sender;
        packet->length = unsigned(data.size());
        packet->bitSize = unsigned(data.size() * 8);
        packet->data = new unsigned char[data.size()];
        std::memcpy(packet->data, data.data(), data.size());
        staged.push_back(packet);
    }

    // One pass and its packets into the queue. The queue is taken before mutex
    // is let go, so packets of two passes (the network thread's and one that
    // Receive runs) join it in the order the passes ran; the application sees
    // them only after mutex is free. A pass that Receive asks for is skipped
    // while another runs.
    void PassAndPublish(std::vector<uint8_t>* buffer)
    {
        // A buffer marks the network thread, which waits for its turn. A null one marks Receive,
        // which must not wait and gives up when a pass is already running.
        std::unique_lock<std::mutex> lock(mutex, std::defer_lock);
        if (buffer != nullptr)
            lock.lock();
        else if (!lock.try_lock())
            return;
        if (buffer == nullptr)
        {
            // Checked under the lock, because Receive may call while the peer is not started and
            // there is no socket to read.
            if (!running.load() || socket < 0)
                return;
            // Allocated at the first pass that Receive runs, and then kept. mutex makes one buffer
            // enough for all such callers.
            if (callerBuffer.empty())
                callerBuffer.resize(65536);
            buffer = &callerBuffer;
        }
        Pass(*buffer);
        // Taken out while mutex is still held, so the next pass starts with staged empty.
        std::vector<Packet*> made;
        made.swap(staged);
        std::lock_guard<std::mutex> queued(queueMutex);
        lock.unlock();
        queue.insert(queue.end(), made.begin(), made.end());
    }

    // Counts staged packets too, otherwise one long pass could run far past the limit before
    // anything was published. It is called from a pass, whose hold on mutex covers staged, while
    // queueMutex covers the queue.
    size_t QueueLength()
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        return queue.size() + staged.size();
    }

    void NoteRefused(const SystemAddress& from, size_t size, uint64_t now)
    {
        // One line a second at most: a flood of garbage must not flood the log.
        ++refusedSinceLog;
        // Refusals at 1000, 1200, 1500 and 2100 ms give two lines: one at 1000 for a single
        // datagram, and one at 2100 that counts three.
        if (now < lastRefusalLog + 1000 && lastRefusalLog != 0)
            return;
        PeerLog("Peer: refused %u malformed or unexpected datagram(s), the last of %zu bytes from %s", refusedSinceLog, size, from.ToString().c_str());
        refusedSinceLog = 0;
        lastRefusalLog = now;
    }

    // Closing connections are counted as well: they hold their place until the entry is erased.
    unsigned IncomingCount() const
    {
        unsigned count = 0;
        for (const auto& entry : remotes)
            count += entry.second.incoming ? 1 : 0;
        return count;
    }

    // Both limits must leave room. The second counts entries in every state, so this side's own
    // pending attempts can use up the places for incoming peers.
    bool HasFreeIncoming() const { return IncomingCount() < maxIncoming && remotes.size() < maxConnections; }

    // Shared by both ends of the handshake. The timeout starts from now, and nextPing being due
    // already makes the Tick of this same pass send the first ping.
    void MakeConnected(Remote& remote, uint64_t now)
    {
        remote.state = Remote::Connected;
        remote.layer = std::make_unique<ReliabilityLayer>();
        remote.lastReceive = now;
        remote.nextPing = now;
        remote.password.clear();
    }

    // Handles messages that need no connection, both halves of the handshake included. The
    // accepting side answers a request with a challenge and creates an entry only for a valid
    // proof. The connecting side moves its entry along on challenge, acceptance or refusal. A
    // message that does not fit the entry's state changes nothing.
    void HandleOffline(const SystemAddress& from, const uint8_t* data, size_t size, uint64_t now)
    {
        OfflineMessage message;
        if (!ParseOfflineMessage(data, size, message))
            return NoteRefused(from, size, now);
        auto found = remotes.find(from);
        Remote* remote = found == remotes.end() ? nullptr : &found->second;
        OfflineMessage answer;
        answer.guid = guid.g;
        switch (message.kind)
        {
        case kConnectRequest:
            // A connection this side closed whose notice the other side has
            // acknowledged is over: the other side may connect again at once.
            if (remote != nullptr && remote->state == Remote::Disconnecting && !remote->layer->HasUnacknowledged())
            {
                remotes.erase(found);
                remote = nullptr;
            }
            // A remote that is still Requesting or Proving is our own attempt towards that address
            // and falls to the next branch, which refuses for want of a free place.
            if (remote != nullptr && (remote->incoming || remote->state == Remote::Connected || remote->state == Remote::Disconnecting))
            {
                answer.kind = kConnectRefused;
                answer.reason = ID_ALREADY_CONNECTED;
            }
            else if (remote != nullptr || !HasFreeIncoming())
            {
                answer.kind = kConnectRefused;
                answer.reason = ID_NO_FREE_INCOMING_CONNECTIONS;
            }
            else
            {
                answer.kind = kChallenge;
                std::memcpy(answer.clientNonce, message.clientNonce, kNonceSize);
                answer.secure = security;
                if (security)
                    std::memcpy(answer.serverKey, serverKeys.publicKey, kPublicKeySize);
                // Nothing is stored for the challenge. The nonce is computed from the secret, the
                // sender's address and port, its own nonce and its GUID, and the proof step
                // computes it again to compare. A request therefore costs no entry, however often
                // it is repeated.
                MakeServerNonce(secret, from.binaryAddress, from.port, message.clientNonce, message.guid, answer.serverNonce);
            }
            return SendOffline(from, answer);
        case kConnectProof:
        {
            // The acceptance goes out as a plain datagram and can get lost, and the client then
            // repeats its proof. The GUID has to match, so another peer at the same address is not
            // told that it was accepted.
            if (remote != nullptr && remote->incoming && remote->guid.g == message.guid && remote->state == Remote::Connected)
            {
                // Our acceptance was lost: say it again.
                answer.kind = kConnectAccepted;
                answer.address = from.binaryAddress;
                answer.port = from.port;
                return SendOffline(from, answer);
            }
            if (remote != nullptr)
                return NoteRefused(from, size, now);
            uint8_t expected[kNonceSize];
            // The same inputs as for the challenge, so it matches only for the address, nonce and
            // GUID that the challenge was made for.
            MakeServerNonce(secret, from.binaryAddress, from.port, message.clientNonce, message.guid, expected);
            if (!SameProof(expected, message.serverNonce, kNonceSize))
                return NoteRefused(from, size, now);
            uint8_t proof[kProofSize];
            static const uint8_t kNoKey[kPublicKeySize] = {};
            // The order is server nonce, client nonce, client GUID, server GUID, server key,
            // client key. SendProof has to pass them in exactly this order, or no password would
            // ever match.
            MakeProof(password, message.serverNonce, message.clientNonce, message.guid, guid.g, security ? serverKeys.publicKey : kNoKey, message.clientKey, proof);
            // Asked again because a challenge reserves nothing. With one free place two clients
            // may both be challenged, and the second proof finds the place taken.
            if (!HasFreeIncoming())
            {
                answer.kind = kConnectRefused;
                answer.reason = ID_NO_FREE_INCOMING_CONNECTIONS;
                return SendOffline(from, answer);
            }
            if (!SameProof(proof, message.proof, kProofSize))
            {
                PeerLog("Peer: refused a connection from %s: the password proof does not match", from.ToString().c_str());
                answer.kind = kConnectRefused;
                answer.reason = ID_INVALID_PASSWORD;
                return SendOffline(from, answer);
            }
            std::unique_ptr<SecureChannel> channel;
            if (security)
            {
                channel = std::make_unique<SecureChannel>();
                // Done before the entry is created, so a failed key agreement leaves nothing half
                // built in the table.
                if (!channel->Initialize(serverKeys, message.clientKey, message.serverNonce, message.clientNonce, true))
                    return NoteRefused(from, size, now);
            }
            // From here on the incoming peer takes up a place.
            Remote& added = remotes[from];
            added.address = from;
            added.guid = RakNetGUID(message.guid);
            added.incoming = true;
            MakeConnected(added, now);
            added.secure = security;
            added.channel = std::move(channel);
            answer.kind = kConnectAccepted;
            answer.address = from.binaryAddress;
            answer.port = from.port;
            SendOffline(from, answer);
            std::vector<uint8_t> tail;
            // The event is the ID followed by the six address bytes, seven bytes in all.
            PutAddress(tail, from);
            Post(ID_NEW_INCOMING_CONNECTION, from, added.guid, tail);
            return;
        }
        case kChallenge:
            // The nonce ties the challenge to the current attempt. A second copy finds the state
            // already at Proving and is refused, which leaves the stored server nonce as it was.
            if (remote == nullptr || remote->incoming || remote->state != Remote::Requesting || std::memcmp(remote->clientNonce, message.clientNonce, kNonceSize) != 0)
                return NoteRefused(from, size, now);
            // Remembered so that the acceptance can be checked to come from the peer that sent the
            // challenge.
            remote->guid = RakNetGUID(message.guid);
            std::memcpy(remote->serverNonce, message.serverNonce, kNonceSize);
            remote->secure = message.secure;
            if (message.secure)
            {
                std::memcpy(remote->serverKey, message.serverKey, kPublicKeySize);
                remote->ownKeys = GenerateKeyPair();
            }
            remote->state = Remote::Proving;
            SendProof(*remote);
            // The proof has just gone out, so the timer restarts. attemptsLeft is untouched: with
            // two left after the first request, the proof can be repeated twice more.
            remote->nextAttempt = now + remote->interval;
            return;
        case kConnectAccepted:
        {
            // Dropped without a log line, unlike the other mismatches: a repeated proof can draw a
            // second acceptance, so a late copy is ordinary.
            if (remote == nullptr || remote->incoming || remote->state != Remote::Proving || remote->guid.g != message.guid)
                return;
            if (remote->secure)
            {
                remote->channel = std::make_unique<SecureChannel>();
                if (!remote->channel->Initialize(remote->ownKeys, remote->serverKey, remote->serverNonce, remote->clientNonce, false))
                {
                    // remote points into the erased entry and must not be used after this. from
                    // belongs to the caller and stays valid for the event.
                    remotes.erase(found);
                    Post(ID_CONNECTION_ATTEMPT_FAILED, from, UNASSIGNED_RAKNET_GUID);
                    return;
                }
            }
            MakeConnected(*remote, now);
            remote->external = SystemAddress(message.address, message.port);
            std::vector<uint8_t> tail;
            PutAddress(tail, remote->external);
            // The finished event has nine bytes: the ID, six of address and two zero bytes.
            tail.push_back(0);
            tail.push_back(0);
            Post(ID_CONNECTION_REQUEST_ACCEPTED, from, remote->guid, tail);
            return;
        }
        case kConnectRefused:
        {
            // The reason becomes the ID of an event for the application, so it is limited to these
            // four. Any other value from the wire is refused and the attempt goes on.
            const bool known = message.reason == ID_ALREADY_CONNECTED || message.reason == ID_NO_FREE_INCOMING_CONNECTIONS || message.reason == ID_INVALID_PASSWORD ||
                               message.reason == ID_CONNECTION_BANNED;
            if (remote == nullptr || remote->incoming || (remote->state != Remote::Requesting && remote->state != Remote::Proving) || !known)
                return NoteRefused(from, size, now);
            const RakNetGUID sender(message.guid);
            remotes.erase(found);
            Post(message.reason, from, sender);
            return;
        }
        case kUnconnectedPing:
            // Silence is the answer here: the sender asked to hear from this peer only while it
            // has room for another connection.
            if (message.onlyIfAccepting && !HasFreeIncoming())
                return;
            answer.kind = kUnconnectedPong;
            answer.time = message.time;
            return SendOffline(from, answer);
        case kUnconnectedPong:
        {
            std::vector<uint8_t> tail;
            // The sender's own time stamp comes back unchanged, so the application can take it
            // from the current time to get the round trip. Ping keeps no record of what it sent.
            PutU64(tail, message.time);
            Post(ID_PONG, from, RakNetGUID(message.guid), tail);
            return;
        }
        case kOutOfBand:
            // Bounded like every other arrival: a flood waits at the socket.
            Post(ID_OUT_OF_BAND_INTERNAL, from, RakNetGUID(message.guid), message.payload);
            return;
        default: return NoteRefused(from, size, now);
        }
    }

    // Used for the first proof and for every repeat. All inputs come from the entry, so a repeat
    // carries the same proof and still matches the nonce that the server computes again.
    void SendProof(Remote& remote)
    {
        OfflineMessage proof;
        proof.kind = kConnectProof;
        proof.guid = guid.g;
        std::memcpy(proof.clientNonce, remote.clientNonce, kNonceSize);
        std::memcpy(proof.serverNonce, remote.serverNonce, kNonceSize);
        if (remote.secure)
        {
            std::memcpy(proof.clientKey, remote.ownKeys.publicKey, kPublicKeySize);
            std::memcpy(proof.serverKey, remote.serverKey, kPublicKeySize);
        }
        // The password itself is not copied into the message: it enters only this computation,
        // which the server repeats with its own password.
        MakeProof(remote.password, remote.serverNonce, remote.clientNonce, guid.g, remote.guid.g, proof.serverKey, proof.clientKey, proof.proof);
        SendOffline(remote.address, proof);
    }

    void HandleDatagram(const SystemAddress& from, const uint8_t* data, size_t size, uint64_t now)
    {
        if (IsOfflineDatagram(data, size))
            return HandleOffline(from, data, size, now);
        auto found = remotes.find(from);
        // Data from an unknown address ends here, and so does data from one whose handshake is
        // unfinished, since the layer is created only by MakeConnected. This can happen when data
        // overtakes the acceptance.
        if (found == remotes.end() || !found->second.layer)
            return NoteRefused(from, size, now);
        Remote& remote = found->second;
        // Declared outside the block because data is pointed into it after Open and has to stay
        // valid for ReceiveDatagram.
        std::vector<uint8_t> opened;
        if (remote.channel)
        {
            if (!remote.channel->Open(data, size, opened))
            {
                // Reported to the application at most once a second per connection.
                if (remote.lastModifiedReport == 0 || now >= remote.lastModifiedReport + 1000)
                {
                    remote.lastModifiedReport = now;
                    Post(ID_MODIFIED_PACKET, from, remote.guid);
                }
                return NoteRefused(from, size, now);
            }
            data = opened.data();
            size = opened.size();
        }
        std::vector<ReliabilityLayer::Delivered> delivered;
        if (!remote.layer->ReceiveDatagram(data, size, now, delivered))
            return NoteRefused(from, size, now);
        // Set only after the channel and the layer have both accepted the datagram, so garbage
        // from the same address does not hold off the timeout.
        remote.lastReceive = now;
        for (ReliabilityLayer::Delivered& message : delivered)
        {
            // Data that still arrives on a closing connection is dropped here without an event:
            // the application has already ended it.
            if (!message.control)
            {
                if (IsLocalEventMessage(message.data))
                    NoteRefused(from, message.data.size(), now);
                else if (remote.state == Remote::Connected)
                    PostData(std::move(message.data), from, remote.guid);
                continue;
            }
            const std::vector<uint8_t>& control = message.data;
            if (control[0] == kControlDisconnect && control.size() == 1)
            {
                // Acknowledge the notice before forgetting the connection, so the
                // other side stops resending it.
                FlushLayer(remote, now, true);
                // Erases the entry that remote refers to, hence the return straight after.
                // Messages delivered ahead of the notice are already staged, so the application
                // sees them before the disconnection.
                Forget(found, ID_DISCONNECTION_NOTIFICATION);
                return;
            }
            // One ID byte and eight of time. The time goes back as it came, so the two clocks need
            // not agree.
            if (control[0] == kControlPing && control.size() == 9)
            {
                std::vector<uint8_t> pong(control);
                pong[0] = kControlPong;
                remote.layer->Send(pong.data(), pong.size(), SYSTEM_PRIORITY, UNRELIABLE, 0, true);
            }
            else if (control[0] == kControlPong && control.size() == 9 && occasionalPing)
            {
                const uint64_t sent = GetU64(control.data() + 1);
                // The value comes back from the other side and may be anything. The first test
                // keeps the unsigned subtraction from wrapping, the second drops round trips of a
                // minute or more.
                if (sent <= now && now - sent < 60000)
                {
                    const int ping = int(now - sent);
                    remote.lastPing = ping;
                    remote.lowestPing = remote.lowestPing < 0 ? ping : std::min(remote.lowestPing, ping);
                    // A running average that gives the new value a quarter of the weight: an
                    // average of 40 and a ping of 80 give (3 * 40 + 80) / 4 = 50. The division
                    // rounds down.
                    remote.averagePing = remote.averagePing < 0 ? ping : (3 * remote.averagePing + ping) / 4;
                }
            }
        }
        if (remote.layer->Overrun())
        {
            // The peer withholds a message and keeps sending what has to wait
            // for it: the connection ends before it pins more memory.
            PeerLog("Peer: closed the connection to %s: it sent more than %zu bytes of messages that wait for one it never sent", from.ToString().c_str(),
                    kMaximumHeldBytes);
            const uint8_t notice = kControlDisconnect;
            // Sent unreliably, because the entry is gone two lines later and nothing would be left
            // to resend it.
            remote.layer->Send(&notice, 1, SYSTEM_PRIORITY, UNRELIABLE, 0, true);
            FlushLayer(remote, now, true);
            Forget(found, ID_CONNECTION_LOST);
        }
    }

    // Drops the connection; the application hears of it (message) when it had been told of it.
    void Forget(std::map<SystemAddress, Remote>::iterator found, uint8_t message)
    {
        // Copied first, since the erase destroys the entry they are stored in. found and every
        // reference to its Remote are dead after this call.
        const SystemAddress address = found->first;
        const RakNetGUID sender = found->second.guid;
        const bool wasConnected = found->second.state == Remote::Connected;
        remotes.erase(found);
        if (wasConnected)
            Post(message, address, sender);
    }

    // Collects the datagrams the layer has due at this time and sends them, sealed one by one when
    // the connection has a channel. HandleDatagram undoes the steps in reverse order. The layer
    // must exist.
    void FlushLayer(Remote& remote, uint64_t now, bool forceAcks = false)
    {
        std::vector<std::vector<uint8_t>> datagrams;
        remote.layer->Update(now, datagrams, forceAcks);
        for (const std::vector<uint8_t>& datagram : datagrams)
        {
            if (remote.channel)
            {
                const std::vector<uint8_t> sealed = remote.channel->Seal(datagram.data(), datagram.size());
                SendRaw(remote.address, sealed.data(), sealed.size());
            }
            else
                SendRaw(remote.address, datagram.data(), datagram.size());
        }
    }

    // Runs the timers of all entries. The order matters: handshakes have no layer and are dealt
    // with first, then timeouts, then closing connections, and only what is left is pinged and
    // flushed.
    void Tick(uint64_t now)
    {
        for (auto it = remotes.begin(); it != remotes.end();)
        {
            Remote& remote = it->second;
            if (remote.state == Remote::Requesting || remote.state == Remote::Proving)
            {
                if (now >= remote.nextAttempt)
                {
                    // With 3 attempts 500 ms apart, unanswered requests go out at 0, 500 and 1000
                    // ms, and the failure is posted at 1500. The last request thus gets a full
                    // interval for its answer.
                    if (remote.attemptsLeft == 0)
                    {
                        // Copied before the erase, because the event needs it when the entry no
                        // longer exists.
                        const SystemAddress address = remote.address;
                        it = remotes.erase(it);
                        Post(ID_CONNECTION_ATTEMPT_FAILED, address, UNASSIGNED_RAKNET_GUID);
                        continue;
                    }
                    --remote.attemptsLeft;
                    remote.nextAttempt = now + remote.interval;
                    if (remote.state == Remote::Requesting)
                    {
                        OfflineMessage request;
                        request.kind = kConnectRequest;
                        request.guid = guid.g;
                        std::memcpy(request.clientNonce, remote.clientNonce, kNonceSize);
                        SendOffline(remote.address, request);
                    }
                    else
                        SendProof(remote);
                }
                ++it;
                continue;
            }
            if (now > remote.lastReceive + remote.timeout)
            {
                const SystemAddress address = remote.address;
                const RakNetGUID sender = remote.guid;
                // A connection the application was already closing goes quietly: no loss is
                // reported for it.
                const bool wasConnected = remote.state == Remote::Connected;
                it = remotes.erase(it);
                if (wasConnected)
                    Post(ID_CONNECTION_LOST, address, sender);
                continue;
            }
            // Ends a closing connection as soon as the layer has nothing left to be acknowledged,
            // or at the end of the linger if no answer comes.
            if (remote.state == Remote::Disconnecting && (!remote.layer->HasUnacknowledged() || now >= remote.lingerUntil))
            {
                // A pass that comes only after the linger ran out (a thread
                // that did not get to run on a loaded machine) still sends
                // what was queued once: the notice that the connection closes.
                if (remote.layer->HasQueued())
                    FlushLayer(remote, now);
                it = remotes.erase(it);
                continue;
            }
            if (now >= remote.nextPing)
            {
                std::vector<uint8_t> ping(1, kControlPing);
                PutU64(ping, now);
                // Unreliable, as a resent ping would carry an old time and spoil the measurement.
                // The next one follows in a second anyway.
                remote.layer->Send(ping.data(), ping.size(), SYSTEM_PRIORITY, UNRELIABLE, 0, true);
                remote.nextPing = now + kPingInterval;
            }
            FlushLayer(remote, now);
            ++it;
        }
    }

    // The network thread. It sleeps until the socket has data, Wake is called or sleepMs has
    // passed, and that timeout sets how finely the timers run on a quiet socket.
    void Loop()
    {
        std::vector<uint8_t> buffer(65536);
        while (running.load())
        {
            // poll skips a negative descriptor, so the loop still runs on the socket and the
            // timeout if no eventfd could be made.
            pollfd watched[2] = {{socket, POLLIN, 0}, {wake, POLLIN, 0}};
            poll(watched, 2, sleepMs);
            if (watched[1].revents & POLLIN)
            {
                uint64_t count = 0;
                (void)!read(wake, &count, sizeof(count));
                // Cleared before the pass, not after it. A Wake that found the flag still set
                // wrote nothing, but the pass below picks up its change, and one that comes later
                // writes again.
                wakePending.store(false);
            }
            PassAndPublish(&buffer);
        }
    }

    // Reads what waits at the socket and runs the timers; the mutex is held.
    void Pass(std::vector<uint8_t>& buffer)
    {
        {
            // Taken with mutex held and used for the whole pass. Send also reads the clock under
            // mutex, so a layer does not see time run backwards.
            const uint64_t now = GetTime();
            // The queue is checked before each read, so at the limit offline messages stay at the
            // socket as well. One datagram may carry several messages, which lets the queue end
            // somewhat above the limit.
            for (int i = 0; i < kDatagramsPerPass && QueueLength() < kReceiveQueueLimit; ++i)
            {
                sockaddr_in address {};
                socklen_t length = sizeof(address);
                const ssize_t received = recvfrom(socket, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&address), &length);
                if (received < 0)
                {
                    // These four are ordinary on a non-blocking socket and are not logged. Any
                    // error ends the reading for this pass, and the timers still run.
                    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNREFUSED && errno != EINTR)
                        PeerLog("Peer: receive failed, error: %s(%d)", std::strerror(errno), errno);
                    break;
                }
                if (address.sin_family != AF_INET)
                    continue;
                const SystemAddress from(address.sin_addr.s_addr, ntohs(address.sin_port));
                if (received == 0)
                {
                    NoteRefused(from, 0, now);
                    continue;
                }
                HandleDatagram(from, buffer.data(), size_t(received), now);
            }
            Tick(now);
            changed.notify_all();
        }
    }
};

RakPeerInterface::RakPeerInterface() : m_Impl(std::make_unique<Impl>()) {}

RakPeerInterface::~RakPeerInterface()
{
    Shutdown(0);
    // Walks a copy, because DetachPlugin erases from the list.
    for (PluginInterface* plugin : std::vector<PluginInterface*>(m_Impl->plugins))
        DetachPlugin(plugin);
}

// Keeps the peer from calling a destroyed plug-in. The derived part is already gone at this point,
// so an OnDetach override there would no longer run. Detach beforehand if it must.
PluginInterface::~PluginInterface()
{
    if (m_Peer != nullptr)
        m_Peer->DetachPlugin(this);
}

// Opens the socket and starts the network thread. Only the first descriptor is used, and the last
// parameter is ignored. Each failure closes what was opened, so the call can be repeated.
StartupResult RakPeerInterface::Startup(unsigned maxConnections, int threadSleepTimer, const SocketDescriptor* descriptors, unsigned descriptorCount, int)
{
    Impl& impl = *m_Impl;
    if (impl.running.load())
        return RAKNET_ALREADY_STARTED;
    if (maxConnections == 0)
        return INVALID_MAX_CONNECTIONS;
    if (descriptors == nullptr || descriptorCount == 0)
        return INVALID_SOCKET_DESCRIPTORS;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(descriptors[0].port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // The text must be a dotted IPv4 address, as host names are not resolved here. An empty one
    // keeps INADDR_ANY.
    if (descriptors[0].hostAddress[0] != '\0' && inet_pton(AF_INET, descriptors[0].hostAddress, &address.sin_addr) != 1)
        return INVALID_SOCKET_DESCRIPTORS;
    const int handle = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (handle < 0)
        return SOCKET_FAILED_TO_BIND;
    // Room for bursts: a full receive buffer loses datagrams that then wait for
    // their resend.
    const int bufferSize = 1 << 20;
    setsockopt(handle, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof(bufferSize));
    setsockopt(handle, SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof(bufferSize));
    if (bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        // Saved at once, since close and the logging may change errno before it is used.
        const int error = errno;
        close(handle);
        PeerLog("Peer: bind to port %u failed, error: %s(%d)", unsigned(descriptors[0].port), std::strerror(error), error);
        return error == EADDRINUSE ? SOCKET_PORT_ALREADY_IN_USE : SOCKET_FAILED_TO_BIND;
    }
    // Read back because port 0 lets the system choose: bound then holds the port actually given.
    socklen_t length = sizeof(address);
    getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length);
    impl.boundToAny = address.sin_addr.s_addr == htonl(INADDR_ANY);
    if (impl.boundToAny)
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    impl.bound = SystemAddress(address.sin_addr.s_addr, ntohs(address.sin_port));
    impl.socket = handle;
    impl.wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    impl.maxConnections = maxConnections;
    // A negative time would make poll wait without limit and stop the timers on a quiet socket, so
    // it becomes 0, which makes poll return at once.
    impl.sleepMs = threadSleepTimer < 0 ? 0 : threadSleepTimer;
    // A new secret for each start, so challenges handed out in an earlier run are not recognised.
    RandomBytes(impl.secret, sizeof(impl.secret));
    // Must come before the thread is created, as Loop would otherwise see false and return
    // immediately.
    impl.running.store(true);
    try
    {
        impl.thread = std::thread([&impl] { impl.Loop(); });
    }
    catch (...)
    {
        impl.running.store(false);
        close(impl.socket);
        close(impl.wake);
        impl.socket = impl.wake = -1;
        return FAILED_TO_CREATE_NETWORK_THREAD;
    }
    return RAKNET_STARTED;
}

// Stops the network thread and frees the table and the queued packets. With a blockDuration it
// first sends notices and waits that long at most for them to be acknowledged. With 0 it queues no
// notice, and the other sides may learn of it only by their timeout.
void RakPeerInterface::Shutdown(unsigned blockDuration, unsigned char orderingChannel, PacketPriority disconnectionPriority)
{
    Impl& impl = *m_Impl;
    if (!impl.running.load())
        return;
    if (blockDuration > 0)
    {
        // The wait below releases this lock while it sleeps, which is what lets the network thread
        // run its passes. It must be free again before the join, because Loop needs it to finish.
        std::unique_lock<std::mutex> lock(impl.mutex);
        const uint8_t notice = kControlDisconnect;
        const uint64_t now = GetTime();
        for (auto& entry : impl.remotes)
        {
            Remote& remote = entry.second;
            if (remote.state != Remote::Connected)
                continue;
            // Reliable and ordered, so data sent earlier on the same channel is delivered before
            // the notice. A channel beyond the range wraps round here, whereas Send refuses it.
            remote.layer->Send(&notice, 1, disconnectionPriority, RELIABLE_ORDERED, orderingChannel % kOrderingChannels, true);
            remote.state = Remote::Disconnecting;
            remote.lingerUntil = now + blockDuration;
        }
        impl.Wake();
        // Attempts still in the handshake do not hold this up. They get no notice and disappear
        // with the table.
        impl.changed.wait_for(lock, std::chrono::milliseconds(blockDuration), [&impl] {
            for (const auto& entry : impl.remotes)
                if (entry.second.state == Remote::Disconnecting)
                    return false;
            return true;
        });
        // The network thread may not have run within the block: the notices
        // still waiting go out once before the socket closes.
        const uint64_t end = GetTime();
        for (auto& entry : impl.remotes)
            if (entry.second.state == Remote::Disconnecting && entry.second.layer->HasQueued())
                impl.FlushLayer(entry.second, end);
    }
    impl.running.store(false);
    // Reset so that the Wake below really writes, even if an earlier wake-up is still marked as
    // pending.
    impl.wakePending.store(false);
    impl.Wake();
    impl.thread.join();
    close(impl.socket);
    close(impl.wake);
    impl.socket = impl.wake = -1;
    impl.remotes.clear();
    {
        std::lock_guard<std::mutex> lock(impl.queueMutex);
        // Packets already handed to the application are not touched: it still has to deallocate
        // those itself.
        for (Packet* packet : impl.queue)
            DeallocatePacket(packet);
        impl.queue.clear();
    }
    for (PluginInterface* plugin : std::vector<PluginInterface*>(impl.plugins))
        plugin->OnRakPeerShutdown();
}

// Affects handshakes from now on. The new keys replace the old ones only if they are valid, so a
// failed call leaves the previous setting in force.
bool RakPeerInterface::InitializeSecurity()
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    KeyPair keys = GenerateKeyPair();
    if (!keys.valid)
        return false;
    m_Impl->serverKeys = keys;
    m_Impl->security = true;
    return true;
}

void RakPeerInterface::DisableSecurity()
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->security = false;
}

bool RakPeerInterface::IsSecure(const SystemAddress& address) const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    auto found = m_Impl->remotes.find(address);
    // The connection's own channel decides, not the security setting, so one made secure stays so
    // after DisableSecurity.
    return found != m_Impl->remotes.end() && found->second.channel != nullptr;
}

bool RakPeerInterface::IsActive() const { return m_Impl->running.load(); }

// Only creates the entry and wakes the network thread, which sends the first request. True
// therefore means that an attempt has begun: its outcome arrives later as a packet.
bool RakPeerInterface::Connect(const char* host, uint16_t remotePort, const char* password, int passwordLength, unsigned, unsigned sendConnectionAttemptCount,
                               unsigned timeBetweenSendConnectionAttemptsMS, uint64_t timeoutTime)
{
    Impl& impl = *m_Impl;
    SystemAddress target;
    if (!impl.running.load() || host == nullptr || !target.SetFromString(host, remotePort) || remotePort == 0)
        return false;
    // 0.0.0.0 (an endpoint never resolved) would reach this machine, and the
    // broadcast address every machine around: neither is a system to connect to.
    if (target.binaryAddress == 0 || target.binaryAddress == 0xFFFFFFFFu)
        return false;
    target.port = remotePort;
    std::lock_guard<std::mutex> lock(impl.mutex);
    // An entry in any state blocks the call. After CloseConnection with a notice, the same address
    // can be connected again only when the closing entry is gone.
    if (impl.remotes.count(target) != 0 || impl.remotes.size() >= impl.maxConnections)
        return false;
    Remote& remote = impl.remotes[target];
    remote.address = target;
    remote.password = password != nullptr && passwordLength > 0 ? std::string(password, size_t(passwordLength)) : std::string();
    RandomBytes(remote.clientNonce, kNonceSize);
    // At least one attempt and one millisecond, so an argument of 0 neither fails before the first
    // request nor leaves the repeats without any gap.
    remote.attemptsLeft = std::max(1u, sendConnectionAttemptCount);
    remote.interval = std::max(1u, timeBetweenSendConnectionAttemptsMS);
    // Due at once: the next Tick sends the first request and counts it as an attempt.
    remote.nextAttempt = 0;
    if (timeoutTime != 0)
        remote.timeout = timeoutTime;
    impl.Wake();
    return true;
}

// Posts no event in either case, since the application asked for it. With a notice the entry
// lingers until it is acknowledged. Without one, or when the remote is not connected, it goes at
// once, and a second call therefore cuts the linger short.
void RakPeerInterface::CloseConnection(const SystemAddress& target, bool sendDisconnectionNotification, unsigned char orderingChannel, PacketPriority disconnectionPriority)
{
    Impl& impl = *m_Impl;
    std::lock_guard<std::mutex> lock(impl.mutex);
    auto found = impl.remotes.find(target);
    if (found == impl.remotes.end())
        return;
    Remote& remote = found->second;
    if (sendDisconnectionNotification && remote.state == Remote::Connected)
    {
        const uint8_t notice = kControlDisconnect;
        remote.layer->Send(&notice, 1, disconnectionPriority, RELIABLE_ORDERED, orderingChannel % kOrderingChannels, true);
        remote.state = Remote::Disconnecting;
        remote.lingerUntil = GetTime() + kDisconnectLinger;
        impl.Wake();
    }
    else
        impl.remotes.erase(found);
}

// True means that the message was handed to the layer, not that it arrived. When broadcasting,
// target is the one system left out.
bool RakPeerInterface::Send(const char* data, int length, PacketPriority priority, PacketReliability reliability, char orderingChannel, const SystemAddress& target,
                            bool broadcast)
{
    Impl& impl = *m_Impl;
    // The channel is a char that may be signed. As uint8_t a value of -1 becomes 255 and cannot
    // pass as a small index.
    if (data == nullptr || length <= 0 || !impl.running.load() || uint8_t(orderingChannel) >= kOrderingChannels)
        return false;
    std::lock_guard<std::mutex> lock(impl.mutex);
    bool sent = false;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
    if (broadcast)
    {
        for (auto& entry : impl.remotes)
            if (entry.second.state == Remote::Connected && entry.first != target)
                sent = entry.second.layer->Send(bytes, size_t(length), priority, reliability, uint8_t(orderingChannel)) || sent;
        // A broadcast with nobody to reach is still a valid call.
        sent = true;
    }
    else
    {
        auto found = impl.remotes.find(target);
        if (found == impl.remotes.end() || found->second.state != Remote::Connected)
            return false;
        Remote& remote = found->second;
        // Asked before the message is added, as afterwards the connection would never look idle.
        const bool idle = remote.layer->InFlight() == 0 && !remote.layer->HasQueued();
        sent = remote.layer->Send(bytes, size_t(length), priority, reliability, uint8_t(orderingChannel));
        // A connection with nothing in flight sends at once from the caller's
        // thread (a request and its answer then skip the network thread's wake-up);
        // a busy one leaves it to the network thread, which packs many messages
        // into each datagram.
        if (sent && idle)
        {
            impl.FlushLayer(remote, GetTime());
            return true;
        }
    }
    if (sent)
        impl.Wake();
    return sent;
}

bool RakPeerInterface::Send(const BitStream* bitStream, PacketPriority priority, PacketReliability reliability, char orderingChannel, const SystemAddress& target,
                            bool broadcast)
{
    if (bitStream == nullptr)
        return false;
    return Send(reinterpret_cast<const char*>(bitStream->GetData()), int(bitStream->GetNumberOfBytesUsed()), priority, reliability, orderingChannel, target, broadcast);
}

// Returns the next packet no plug-in has taken, or null. Packets come out in queue order and
// belong to the caller, who must pass them to DeallocatePacket. Plug-in code runs on this thread
// without any lock of the peer held.
Packet* RakPeerInterface::ReceiveIgnoreRPC()
{
    Impl& impl = *m_Impl;
    // A plug-in may detach itself (or another) during its turn: walk a copy.
    const std::vector<PluginInterface*> plugins = impl.plugins;
    for (PluginInterface* plugin : plugins)
        plugin->Update();
    bool passed = false;
    for (;;)
    {
        Packet* packet = nullptr;
        {
            std::unique_lock<std::mutex> lock(impl.queueMutex);
            if (impl.queue.empty())
            {
                // What already waits at the socket is read here, once, rather
                // than left for the network thread: a caller that polls for an
                // answer then has it without waiting for that thread to wake up.
                if (passed || !impl.running.load())
                    return nullptr;
                // PassAndPublish takes queueMutex itself, so calling it with the lock held would
                // deadlock.
                lock.unlock();
                // Allows one extra pass per call. If the queue is still empty after it, the call
                // returns null instead of polling on.
                passed = true;
                impl.PassAndPublish(nullptr);
                continue;
            }
            packet = impl.queue.front();
            impl.queue.pop_front();
        }
        bool taken = false;
        // The list is copied for each packet, so a plug-in may attach or detach during OnReceive.
        // The first one to take the packet ends its round, and those after it do not see it.
        for (PluginInterface* plugin : std::vector<PluginInterface*>(impl.plugins))
            if (plugin->OnReceive(packet) == RR_STOP_PROCESSING_AND_DEALLOCATE)
            {
                taken = true;
                break;
            }
        if (!taken)
            return packet;
        DeallocatePacket(packet);
    }
}

// Runs RPC packets on the calling thread and goes on to the next, so they never reach the caller.
// A failed RPC is logged and its packet dropped.
Packet* RakPeerInterface::Receive()
{
    for (;;)
    {
        Packet* packet = ReceiveIgnoreRPC();
        if (packet == nullptr)
            return nullptr;
        // The same rule as in IsLocalEventMessage: behind a time stamp the real ID is at index 9.
        // The length is tested before data is read, since an empty message has no first byte.
        const bool timestamped = packet->length >= 10 && packet->data[0] == ID_TIMESTAMP;
        if (packet->length == 0 || packet->data[timestamped ? 9 : 0] != ID_RPC)
            return packet;
        const std::string failure = HandleRPCPacket(reinterpret_cast<const char*>(packet->data), int(packet->length), packet->systemAddress);
        if (!failure.empty())
            PeerLog("Peer: %s", failure.c_str());
        DeallocatePacket(packet);
    }
}

// The counterpart of DeallocatePacket for packets the application or a plug-in builds itself. The
// data is zeroed, and at least one byte is allocated even for length 0.
Packet* RakPeerInterface::AllocatePacket(unsigned length)
{
    Packet* packet = new Packet;
    packet->length = length;
    packet->bitSize = length * 8;
    packet->data = new unsigned char[length > 0 ? length : 1]();
    return packet;
}

// The peer takes over the packet, which should come from AllocatePacket or Receive so that it can
// be freed the same way. It passes the plug-ins again when it is taken out.
void RakPeerInterface::PushBackPacket(Packet* packet, bool pushAtHead)
{
    if (packet == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_Impl->queueMutex);
    if (pushAtHead)
        m_Impl->queue.push_front(packet);
    else
        m_Impl->queue.push_back(packet);
}

// A plug-in belongs to one peer at a time: attaching it here detaches it from its previous one,
// and attaching it twice does nothing. The list has no lock, so this belongs on the thread that
// calls Receive.
void RakPeerInterface::AttachPlugin(PluginInterface* plugin)
{
    if (plugin == nullptr || plugin->m_Peer == this)
        return;
    if (plugin->m_Peer != nullptr)
        plugin->m_Peer->DetachPlugin(plugin);
    m_Impl->plugins.push_back(plugin);
    // Set before OnAttach, so the plug-in can already use its peer there.
    plugin->m_Peer = this;
    plugin->OnAttach();
}

void RakPeerInterface::DetachPlugin(PluginInterface* plugin)
{
    auto found = std::find(m_Impl->plugins.begin(), m_Impl->plugins.end(), plugin);
    if (found == m_Impl->plugins.end())
        return;
    // Out of the list before OnDetach runs, so a nested detach finds nothing to do. m_Peer is
    // cleared last and is still usable inside OnDetach.
    m_Impl->plugins.erase(found);
    plugin->OnDetach();
    plugin->m_Peer = nullptr;
}

bool RakPeerInterface::RegisterAsRemoteProcedureCall(const char* uniqueID, RPCFunction function)
{
    if (uniqueID == nullptr || !function)
        return false;
    const std::string name(uniqueID);
    if (name.empty() || name.size() > kMaxRPCNameLength)
        return false;
    std::lock_guard<std::mutex> lock(m_Impl->rpcMutex);
    // Registering a name again replaces its function. A call already running holds its own copy
    // and is not disturbed.
    m_Impl->rpcs[name] = std::move(function);
    return true;
}

void RakPeerInterface::UnregisterAsRemoteProcedureCall(const char* uniqueID)
{
    if (uniqueID == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_Impl->rpcMutex);
    m_Impl->rpcs.erase(uniqueID);
}

bool RakPeerInterface::RPC(const char* uniqueID, const char* data, unsigned bitLength, PacketPriority priority, PacketReliability reliability, char orderingChannel,
                           const SystemAddress& target, bool broadcast, const uint64_t* includedTimestamp, unsigned char proxyType, const SystemAddress& proxyTarget)
{
    if (uniqueID == nullptr || uniqueID[0] == '\0' || std::strlen(uniqueID) > kMaxRPCNameLength || (data == nullptr && bitLength > 0))
        return false;
    BitStream message;
    // The proxy header goes in front, so a relayed call starts with proxyType and a direct one
    // with the RPC message itself.
    if (proxyTarget != UNASSIGNED_SYSTEM_ADDRESS)
    {
        message.Write(proxyType);
        // Only the server's relay to one client names where it goes; a client's
        // relay goes to the server the proxy joined it to.
        if (proxyType == 134)
            WriteAddress(message, proxyTarget);
    }
    WriteRPCMessage(message, uniqueID, reinterpret_cast<const unsigned char*>(data), bitLength, includedTimestamp);
    return Send(&message, priority, reliability, orderingChannel, target, broadcast);
}

bool RakPeerInterface::RPC(const char* uniqueID, const BitStream* parameters, PacketPriority priority, PacketReliability reliability, char orderingChannel,
                           const SystemAddress& target, bool broadcast, const uint64_t* includedTimestamp, unsigned char proxyType, const SystemAddress& proxyTarget)
{
    const char* data = parameters != nullptr ? reinterpret_cast<const char*>(parameters->GetData()) : nullptr;
    const unsigned bits = parameters != nullptr ? unsigned(parameters->GetNumberOfBitsUsed()) : 0;
    return RPC(uniqueID, data, bits, priority, reliability, orderingChannel, target, broadcast, includedTimestamp, proxyType, proxyTarget);
}

// Returns an empty string on success, otherwise the reason for Receive to log. The function runs
// on the calling thread.
std::string RakPeerInterface::HandleRPCPacket(const char* data, int length, const SystemAddress& sender)
{
    if (data == nullptr || length <= 0)
        return "Internal RPC error. Empty RPC packet.";
    RPCMessage message;
    std::string failure;
    if (!ReadRPCMessage(reinterpret_cast<const unsigned char*>(data), size_t(length), message, failure))
        return failure;
    RPCFunction function;
    {
        // The lock ends with this block, before the function is called. The function can then
        // register or unregister names without blocking on itself.
        std::lock_guard<std::mutex> lock(m_Impl->rpcMutex);
        auto found = m_Impl->rpcs.find(message.name);
        if (found == m_Impl->rpcs.end())
            return "Internal RPC error. Invalid RPC index, function not registered.";
        // A copy: the function may unregister itself while it runs.
        function = found->second;
    }
    RPCParameters parameters;
    // Input and name point into message, which lives until this method returns. A function that
    // needs them later has to copy them.
    parameters.input = message.arguments.empty() ? nullptr : message.arguments.data();
    parameters.numberOfBitsOfData = unsigned(message.argumentBits);
    parameters.sender = sender;
    // Zero tells the function that the call carried no time stamp.
    parameters.remoteTimestamp = message.hasTimestamp ? message.timestamp : 0;
    parameters.functionName = message.name.c_str();
    parameters.recipient = this;
    function(&parameters);
    return std::string();
}

// Needs no connection, and nothing is resent: the data goes out once, and the other side gets it
// as ID_OUT_OF_BAND_INTERNAL. An empty payload is allowed, even with a null pointer.
bool RakPeerInterface::SendOutOfBand(const SystemAddress& target, const unsigned char* data, size_t length)
{
    Impl& impl = *m_Impl;
    if (!impl.running.load() || length > kMaxOutOfBandSize || (data == nullptr && length > 0) || target == UNASSIGNED_SYSTEM_ADDRESS)
        return false;
    OfflineMessage message;
    message.kind = kOutOfBand;
    message.guid = impl.guid.g;
    message.payload.assign(data, data + length);
    std::lock_guard<std::mutex> lock(impl.mutex);
    impl.SendOffline(target, message);
    return true;
}

void RakPeerInterface::DeallocatePacket(Packet* packet)
{
    if (packet == nullptr)
        return;
    delete[] packet->data;
    delete packet;
}

// Counts for new arrivals only. Lowering it below the present number closes no connection.
void RakPeerInterface::SetMaximumIncomingConnections(unsigned count)
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->maxIncoming = count;
}

unsigned RakPeerInterface::GetMaximumIncomingConnections() const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->maxIncoming;
}

unsigned RakPeerInterface::GetMaximumNumberOfPeers() const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->maxConnections;
}

unsigned RakPeerInterface::NumberOfConnections() const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    unsigned count = 0;
    for (const auto& entry : m_Impl->remotes)
        count += entry.second.state == Remote::Connected ? 1 : 0;
    return count;
}

// Used for proofs checked from now on, while established connections stay. The length is explicit,
// so the password may contain zero bytes.
void RakPeerInterface::SetIncomingPassword(const char* password, int length)
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->password = password != nullptr && length > 0 ? std::string(password, size_t(length)) : std::string();
}

std::string RakPeerInterface::GetIncomingPassword() const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->password;
}

// count is the room in the array on entry and the number of addresses on return. Without an array
// every connection is counted: with six connected, room for 4 gives 4, and a null array gives 6.
bool RakPeerInterface::GetConnectionList(SystemAddress* addresses, unsigned short* count) const
{
    if (count == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    unsigned short written = 0;
    for (const auto& entry : m_Impl->remotes)
    {
        if (entry.second.state != Remote::Connected)
            continue;
        if (addresses != nullptr && written < *count)
            addresses[written] = entry.first;
        ++written;
        if (addresses != nullptr && written >= *count)
            break;
    }
    *count = written;
    return true;
}

bool RakPeerInterface::IsConnected(const SystemAddress& address, bool includeInProgress, bool includeDisconnecting) const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    auto found = m_Impl->remotes.find(address);
    if (found == m_Impl->remotes.end())
        return false;
    switch (found->second.state)
    {
    case Remote::Connected: return true;
    case Remote::Disconnecting: return includeDisconnecting;
    // Requesting and Proving, the two steps of an attempt this side has started.
    default: return includeInProgress;
    }
}

// Needs no lock, as the GUID is set in the constructor and then stays the same, across restarts
// too.
RakNetGUID RakPeerInterface::GetMyGUID() const { return m_Impl->guid; }

RakNetGUID RakPeerInterface::GetGuidFromSystemAddress(const SystemAddress& address) const
{
    if (address == UNASSIGNED_SYSTEM_ADDRESS)
        return m_Impl->guid;
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    auto found = m_Impl->remotes.find(address);
    // An attempt whose challenge has not come yet is in the table but still gives the unassigned
    // GUID.
    return found == m_Impl->remotes.end() ? UNASSIGNED_RAKNET_GUID : found->second.guid;
}

// The table is keyed by address, so this walks all of it. Only established connections count.
SystemAddress RakPeerInterface::GetSystemAddressFromGuid(const RakNetGUID& guid) const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    for (const auto& entry : m_Impl->remotes)
        if (entry.second.guid == guid && entry.second.state == Remote::Connected)
            return entry.first;
    return UNASSIGNED_SYSTEM_ADDRESS;
}

SystemAddress RakPeerInterface::GetInternalID(const SystemAddress& target) const
{
    const Impl& impl = *m_Impl;
    if (!impl.running.load())
        return UNASSIGNED_SYSTEM_ADDRESS;
    // bound is written in Startup before running is set, so it can be read here without the lock.
    // For "any address" and no target, this is loopback.
    if (!impl.boundToAny || target == UNASSIGNED_SYSTEM_ADDRESS)
        return impl.bound;
    // A socket on every address sends from the one the route to the target
    // names: a datagram socket connected there tells which (nothing is sent).
    SystemAddress local = impl.bound;
    const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return local;
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = target.binaryAddress;
    to.sin_port = htons(target.port == 0 ? 9 : target.port);
    sockaddr_in from {};
    socklen_t length = sizeof(from);
    // If no route is found, the loopback address from bound is returned instead.
    if (connect(probe, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0 && getsockname(probe, reinterpret_cast<sockaddr*>(&from), &length) == 0)
        local.binaryAddress = from.sin_addr.s_addr;
    close(probe);
    return local;
}

SystemAddress RakPeerInterface::GetExternalID(const SystemAddress& target) const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    if (target == UNASSIGNED_SYSTEM_ADDRESS)
    {
        // Any system that accepted us has told us how it sees us.
        for (const auto& entry : m_Impl->remotes)
            if (!entry.second.incoming && entry.second.state == Remote::Connected)
                return entry.second.external;
        return UNASSIGNED_SYSTEM_ADDRESS;
    }
    auto found = m_Impl->remotes.find(target);
    if (found == m_Impl->remotes.end())
        return UNASSIGNED_SYSTEM_ADDRESS;
    // The side that accepted knows our address as it saw it in the request.
    return found->second.incoming ? m_Impl->bound : found->second.external;
}

bool RakPeerInterface::Ping(const char* host, uint16_t remotePort, bool onlyReplyOnAcceptingConnections, unsigned)
{
    Impl& impl = *m_Impl;
    SystemAddress target;
    if (!impl.running.load() || host == nullptr || !target.SetFromString(host, remotePort))
        return false;
    // As in Connect, the port argument replaces one given in the text. The reply comes as an
    // ID_PONG packet, or not at all.
    target.port = remotePort;
    OfflineMessage ping;
    ping.kind = kUnconnectedPing;
    ping.time = GetTime();
    ping.onlyIfAccepting = onlyReplyOnAcceptingConnections;
    std::lock_guard<std::mutex> lock(impl.mutex);
    impl.SendOffline(target, ping);
    return true;
}

namespace
{
// Shared by the three getters, which name the field to read by member pointer. -1 stands both for
// an unknown address and for a connection not yet measured.
int PingOf(const RakPeerInterface::Impl& impl, const SystemAddress& address, int Remote::*field)
{
    std::lock_guard<std::mutex> lock(impl.mutex);
    auto found = impl.remotes.find(address);
    return found == impl.remotes.end() ? -1 : found->second.*field;
}
}  // namespace

int RakPeerInterface::GetAveragePing(const SystemAddress& address) const { return PingOf(*m_Impl, address, &Remote::averagePing); }
int RakPeerInterface::GetLastPing(const SystemAddress& address) const { return PingOf(*m_Impl, address, &Remote::lastPing); }
int RakPeerInterface::GetLowestPing(const SystemAddress& address) const { return PingOf(*m_Impl, address, &Remote::lowestPing); }

// Switches only the evaluation of pongs. Pings go on regardless, because they keep an idle
// connection from timing out.
void RakPeerInterface::SetOccasionalPing(bool doPing)
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->occasionalPing = doPing;
}

// The unassigned address means all present entries. Later connections are not affected and start
// with the default or with the value given to Connect.
void RakPeerInterface::SetTimeoutTime(uint64_t timeMS, const SystemAddress& target)
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    for (auto& entry : m_Impl->remotes)
        if (target == UNASSIGNED_SYSTEM_ADDRESS || entry.first == target)
            entry.second.timeout = timeMS;
}

bool RakPeerInterface::GetStatistics(const SystemAddress& address, ConnectionStatistics& out) const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    auto found = m_Impl->remotes.find(address);
    if (found == m_Impl->remotes.end() || !found->second.layer)
        return false;
    out = found->second.layer->Statistics();
    return true;
}

// Drops outgoing datagrams at random, handshakes included. The same seed gives the same sequence
// of decisions for the same sends, and a loss of 0 turns it off.
void RakPeerInterface::ApplyNetworkSimulator(double packetLoss, uint32_t seed)
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->loss = std::clamp(packetLoss, 0.0, 1.0);
    m_Impl->random.seed(seed);
}

void StatisticsToString(const ConnectionStatistics& statistics, char* buffer, size_t size, int verbosity)
{
    if (buffer == nullptr || size == 0)
        return;
    int written = std::snprintf(buffer, size,
                                "Messages sent: %llu\nMessages received: %llu\nBytes sent: %llu\nBytes received: %llu\n",
                                (unsigned long long)statistics.messagesSent, (unsigned long long)statistics.messagesReceived,
                                (unsigned long long)statistics.bytesSent, (unsigned long long)statistics.bytesReceived);
    // snprintf returns the length the full text would have had. With a buffer of 20 bytes that is
    // more than 20, so the second part is skipped instead of being written past the end.
    if (verbosity >= 1 && written >= 0 && size_t(written) < size)
        std::snprintf(buffer + written, size - size_t(written),
                      "Datagrams sent: %llu\nDatagrams received: %llu\nMessages resent: %llu\nDuplicates received: %llu\nDatagrams refused: %llu\n"
                      "Waiting for acknowledgement: %zu\nQueued: %zu\n",
                      (unsigned long long)statistics.datagramsSent, (unsigned long long)statistics.datagramsReceived,
                      (unsigned long long)statistics.messagesResent, (unsigned long long)statistics.duplicatesReceived,
                      (unsigned long long)statistics.datagramsRefused, statistics.messagesWaitingForAck, statistics.messagesQueued);
}

namespace RakNetworkFactory
{
// The caller owns the peer and gives it back through DestroyRakPeerInterface, whose delete also
// shuts it down.
RakPeerInterface* GetRakPeerInterface() { return new RakPeerInterface; }
void DestroyRakPeerInterface(RakPeerInterface* peer) { delete peer; }
}  // namespace RakNetworkFactory
}  // namespace RakNet
