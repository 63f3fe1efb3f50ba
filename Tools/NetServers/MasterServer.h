// A master server for the legacy networking on 127.0.0.1: a peer that keeps
// one table of hosts per game type. A running server's row update adds its
// row (the server hears its row's identifier, message 200) or changes the row
// it added before; a query answers with the game type's whole table in the
// database's stored form; a row goes when its host removes it or its
// connection ends. Besides, it can send a connected system a text (202) or
// move it to another master server and facilitator (201).
//
// Each table's columns: the server's own four ("Registrar", the address the
// host registered from; "Registered" and "Updated", seconds since the epoch;
// "Updates", how many updates came), the host's eight cells by their names,
// and "GUID", the host's peer identity as text. A host whose address list is
// empty (a machine with loopback alone) is listed under the address it
// registered from. Only the system that added a row may change or remove it,
// and requests of another protocol version than 2.0.0 are ignored.
//
// What one client can make it hold is bounded: a client (one connected
// address) keeps at most rowsPerClient rows and all clients together
// totalRows; a row beyond either is refused (reported). A host names its row
// when it updates it, and sends nothing while nothing changed, so a row is
// never expired for being quiet; but a row its owner stopped naming while it
// went on to add a newer one in the same table has been left behind, and goes
// once it has not been updated for rowExpirySeconds.
// Single-threaded: the owner calls Poll.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "External/RakNet/DS_Table.h"
#include "External/RakNet/RakPeerInterface.h"

class MasterServer
{
public:
    struct Limits
    {
        unsigned rowsPerClient = 16;
        unsigned totalRows = 1024;
        double rowExpirySeconds = 60;
    };

    // Listens at port (0: an ephemeral one) on 127.0.0.1.
    explicit MasterServer(uint16_t port);
    MasterServer(uint16_t port, const Limits& limits);
    bool Valid() const { return m_Peer.IsActive(); }
    uint16_t Port() const { return m_Peer.GetInternalID().port; }
    RakNet::SystemAddress Address() const { return m_Peer.GetInternalID(); }
    // Handles every packet that has arrived; returns how many.
    int Poll();

    // A game type's table, or null while no host registered one.
    const DataStructures::Table* Find(const std::string& gameType) const;
    std::vector<std::string> GameTypes() const;
    size_t HostCount() const;
    // Sent to a connected system: false when it is not connected.
    bool SendText(const RakNet::SystemAddress& to, const std::string& text);
    bool Redirect(const RakNet::SystemAddress& to, const RakNet::SystemAddress& masterServer, const RakNet::SystemAddress& facilitator);
    // A text (202) sent to every host when its row is added; none when empty.
    void SetWelcomeText(const std::string& text) { m_WelcomeText = text; }
    // The seconds the rows' times are counted in (the wall clock unless set).
    void SetClock(double (*clock)()) { m_Clock = clock; }
    // Told of rows refused and expired, one line each.
    void SetReport(std::function<void(const std::string&)> report) { m_Report = std::move(report); }
    const Limits& GetLimits() const { return m_Limits; }

    static const char* const kColumns[13];

private:
    void UpdateRow(const RakNet::Packet& packet);
    void Query(const RakNet::Packet& packet);
    void RemoveRow(const RakNet::Packet& packet);
    void Forget(const RakNet::SystemAddress& system);
    void RemoveOwned(std::map<std::pair<std::string, unsigned>, RakNet::SystemAddress>::iterator owner);
    void ExpireLeftBehindRows();
    void Report(const std::string& line) const;
    bool SendTo(const RakNet::BitStream& message, const RakNet::SystemAddress& to);
    double Now() const;

    RakNet::RakPeerInterface m_Peer;
    std::map<std::string, DataStructures::Table> m_Tables;
    // The system that added each row, by table and row identifier.
    std::map<std::pair<std::string, unsigned>, RakNet::SystemAddress> m_Owners;
    unsigned m_NextRowID = 1;
    std::string m_WelcomeText;
    double (*m_Clock)() = nullptr;
    Limits m_Limits;
    std::map<RakNet::SystemAddress, unsigned> m_RowsOf;
    size_t m_RowCount = 0;
    double m_NextExpiry = 0;
    std::function<void(const std::string&)> m_Report;
};
