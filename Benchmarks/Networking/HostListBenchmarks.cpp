// The master server's host list on its way to scripts: a reply of 1,000 host
// rows read into the host list and copied into 1,000 managed host data objects
// (what PollHostList hands a script after the reply), beside a plain loop
// making the same 1,000 objects from prepared strings. The ratio:
// BM_HostRowsToHostData / BM_HostDataFromPreparedStrings.
//
// And a setting read from a script, through the Network class's property
// (the internal call into the network manager) beside a static field of the
// script; and the native half alone beside the manager's member read.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Benchmarks/Networking/NetworkBenchmarkRuntime.h"
#include "Benchmarks/Scripting/ScriptingBenchmarkRuntime.h"
#include "External/RakNet/BitStream.h"
#include "External/RakNet/DS_Table.h"
#include "External/RakNet/MessageIdentifiers.h"
#include "External/RakNet/TableSerializer.h"
#include "Runtime/Bindings/Native/NetworkBindings.h"
#include "Runtime/Mono/Manager/CommonScriptingClasses.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Objects/GameManager.h"

// The native of Network.sendRate's getter (Runtime/Bindings/Native/NetworkBindings.cpp).
float Network_Get_Custom_PropSendRate();

// The runtime is started on the first call and kept in a static, so each later caller gets the
// same manager. Starting it and filling the kMonoManager slot happen together; code that looks the
// manager up through the context depends on the slot. A null from the start is not remembered as a
// result, so the next call tries again.
MonoManager* NetworkBenchmarkScripts()
{
    static MonoManager* scripts = nullptr;
    if (scripts == nullptr)
    {
        scripts = StartScriptingBenchmarkRuntime("BenchNetworking.dll");
        SetManagerPtrInContext(ManagerContext::kMonoManager, scripts);
    }
    return scripts;
}

namespace
{
using DataStructures::Table;
constexpr int kHosts = 1000;

// A reply as the master server of Tools/NetServers sends it: its 13 columns,
// 1,000 rows of distinct hosts with two addresses each.
struct Reply
{
    // The serialized reply, kept as bytes so that every iteration reads identical input.
    std::vector<unsigned char> table;
    MasterServerInterface* master = nullptr;
    // Stays false until one full pass, from bytes to managed objects, has worked. The benchmarks
    // test it first and skip with an error when it is false.
    bool ready = false;
};

// Builds the reply once, in the order the parts need each other: runtime, table, serialized bytes,
// master object, trial read. Callers do this before their timed loop, so none of it is measured.
// After a failed build the flag is still false and the next caller builds everything again, with a
// new master object.
Reply& TheReply()
{
    static Reply reply;
    if (reply.ready)
        return reply;
    NetworkBenchmarkScripts();
    Table table;
    const char* names[13] = {"Registrar", "Registered", "Updated", "Updates", "NAT", "Game name", "Connected players",
                             "Player limit", "Password protected", "IP address", "Port", "Comment", "GUID"};
    // Runs parallel to the names above: entry c gives the type of column c. The cells of each row
    // below are filled by the same index, so a column moved here has to move in all three places.
    const Table::ColumnType types[13] = {Table::STRING,  Table::NUMERIC, Table::NUMERIC, Table::NUMERIC, Table::NUMERIC, Table::STRING, Table::NUMERIC,
                                         Table::NUMERIC, Table::NUMERIC, Table::BINARY,  Table::NUMERIC, Table::STRING,  Table::STRING};
    for (int c = 0; c < 13; ++c)
        table.AddColumn(names[c], types[c]);
    std::vector<Table::Row> rows(kHosts);
    for (int i = 0; i < kHosts; ++i)
    {
        Table::Row& row = rows[size_t(i)];
        row.rowId = unsigned(i + 1);
        row.cells.resize(13);
        row.cells[0].Set(("10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250) + "|7000").c_str());
        row.cells[1].Set(1.7e9);
        row.cells[2].Set(1.7e9);
        row.cells[3].Set(3.0);
        row.cells[4].Set(double(i % 2));
        row.cells[5].Set(("Host number " + std::to_string(i)).c_str());
        row.cells[6].Set(double(i % 8));
        row.cells[7].Set(9.0);
        row.cells[8].Set(double(i % 3 == 0));
        std::string addresses(32, '\0');
        const std::string first = "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250), second = "192.168.1." + std::to_string(i % 250);
        addresses.replace(0, first.size(), first);
        addresses.replace(16, second.size(), second);
        // The length is passed because the cell holds zero bytes; a plain C string would end after
        // the first address.
        row.cells[9].Set(addresses.data(), addresses.size());
        row.cells[10].Set(7000.0 + i);
        row.cells[11].Set("a comment of a few words");
        // A step of 7919 per host keeps the numbers distinct; the last one, for i = 999, is
        // 1000007911081. The cast makes the product 64 bits wide before it is added.
        row.cells[12].Set(std::to_string(1000000000000ull + uint64_t(i) * 7919).c_str());
    }
    table.SetRows(std::move(rows));
    RakNet::BitStream stream;
    RakNet::TableSerializer::SerializeTable(table, &stream);
    // Copied out of the stream, whose buffer goes away with the local at the end of this function.
    reply.table.assign(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    reply.master = static_cast<MasterServerInterface*>(Object::Produce(kMasterServerInterfaceClassID, 0, kMemBaseObject, kCreateObjectDefault));
    reply.master->ReadHostList(reply.table.data(), unsigned(reply.table.size()));
    // Ready needs exactly 1,000 hosts read back and a non-null managed array. This also makes the
    // first conversion happen here, outside the timed loops.
    reply.ready = reply.master->GetHostList().size() == size_t(kHosts) && HostListToScripting(reply.master->GetHostList()) != nullptr;
    return reply;
}

// Each iteration does the whole path again from the same bytes: the read fills the master's list,
// then the conversion makes fresh managed objects from that list. The read has to come first,
// since the conversion takes what GetHostList() returns.
void BM_HostRowsToHostData(benchmark::State& state)
{
    Reply& reply = TheReply();
    if (!reply.ready)
        return state.SkipWithError("no host list");
    for (auto _ : state)
    {
        reply.master->ReadHostList(reply.table.data(), unsigned(reply.table.size()));
        benchmark::DoNotOptimize(HostListToScripting(reply.master->GetHostList()));
    }
    state.SetItemsProcessed(state.iterations() * kHosts);
}
BENCHMARK(BM_HostRowsToHostData)->Unit(benchmark::kMillisecond);

// The same objects, their texts already at hand: a new object per host, each
// text a new managed string, the addresses a new string array.
void BM_HostDataFromPreparedStrings(benchmark::State& state)
{
    Reply& reply = TheReply();
    if (!reply.ready)
        return state.SkipWithError("no host list");
    // A copy of the list, so the loop works on strings of its own and never touches the serialized
    // table.
    const std::vector<HostData> prepared = reply.master->GetHostList();
    MonoClass* klass = NetworkBenchmarkScripts()->GetCommonClasses().hostData;
    MonoClassField* fields[10];
    // The order is fixed by the loop below, which uses the plain indexes: 5 is the address array,
    // 6 the port, 7 the password flag. Looking the fields up once here keeps the search by name
    // out of the timing.
    const char* fieldNames[10] = {"m_Nat", "m_GameType", "m_GameName", "m_ConnectedPlayers", "m_PlayerLimit", "m_IP", "m_Port", "m_PasswordProtected", "m_Comment", "m_GUID"};
    for (int f = 0; f < 10; ++f)
        fields[f] = mono_class_get_field_from_name(klass, fieldNames[f]);
    MonoDomain* domain = mono_domain_get();
    MonoClass* stringClass = mono_get_string_class();
    for (auto _ : state)
    {
        MonoArray* array = mono_array_new(domain, klass, prepared.size());
        for (size_t i = 0; i < prepared.size(); ++i)
        {
            const HostData& host = prepared[i];
            MonoObject* object = mono_object_new(domain, klass);
            // For a value field mono_field_set_value takes the address of the value and copies as
            // many bytes as the field's type has, hence the int locals, flags included. For a
            // reference field it takes the object itself, so strings and the array are passed
            // without an address.
            int nat = host.useNat, players = host.connectedPlayers, limit = host.playerLimit, port = host.port, password = host.passwordProtected;
            mono_field_set_value(object, fields[0], &nat);
            mono_field_set_value(object, fields[1], mono_string_new(domain, host.gameType.c_str()));
            mono_field_set_value(object, fields[2], mono_string_new(domain, host.gameName.c_str()));
            mono_field_set_value(object, fields[3], &players);
            mono_field_set_value(object, fields[4], &limit);
            MonoArray* ips = mono_array_new(domain, stringClass, host.IP.size());
            // mono_array_setref stores the reference through the collector's write barrier, which
            // a plain store into the array would go round.
            for (size_t a = 0; a < host.IP.size(); ++a)
                mono_array_setref(ips, a, mono_string_new(domain, host.IP[a].c_str()));
            mono_field_set_value(object, fields[5], ips);
            mono_field_set_value(object, fields[6], &port);
            mono_field_set_value(object, fields[7], &password);
            mono_field_set_value(object, fields[8], mono_string_new(domain, host.comment.c_str()));
            mono_field_set_value(object, fields[9], mono_string_new(domain, host.guid.c_str()));
            mono_array_setref(array, i, object);
        }
        benchmark::DoNotOptimize(array);
    }
    state.SetItemsProcessed(state.iterations() * kHosts);
}
BENCHMARK(BM_HostDataFromPreparedStrings)->Unit(benchmark::kMillisecond);

// The reply's rows read into the host list alone (the share of the ratio the
// table's reading takes).
void BM_HostRowsRead(benchmark::State& state)
{
    Reply& reply = TheReply();
    if (!reply.ready)
        return state.SkipWithError("no host list");
    for (auto _ : state)
    {
        reply.master->ReadHostList(reply.table.data(), unsigned(reply.table.size()));
        benchmark::DoNotOptimize(reply.master->GetHostList().data());
    }
    state.SetItemsProcessed(state.iterations() * kHosts);
}
BENCHMARK(BM_HostRowsRead)->Unit(benchmark::kMillisecond);

// --- A Network property

constexpr int kReads = 1000000;

// The manager is made once, but the slot is filled on every call: the RPC benchmarks put their own
// server and client managers into the same slot, and the getter must find this one whatever ran
// before.
NetworkManager* TheNetworkManager()
{
    static NetworkManager* manager = nullptr;
    if (manager == nullptr)
    {
        NetworkBenchmarkScripts();
        manager = static_cast<NetworkManager*>(Object::Produce(kNetworkManagerClassID, 0, kMemBaseObject, kCreateObjectDefault));
        manager->Reset();
    }
    SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
    return manager;
}

// Both script benchmarks share this path and differ in the method name alone, so the gap between
// them comes from how the script gets its value. The manager is put in its slot first, because the
// method that goes through the binding needs it there.
void ScriptReads(benchmark::State& state, const char* method)
{
    TheNetworkManager();
    MonoClass* reads = NetworkBenchmarkScripts()->GetMonoClassWithAssemblyName("SettingReads", "NetworkBench", "BenchNetworking.dll");
    // The loop wants a handle to an object, and a string serves as one. The handle keeps it from
    // being collected while the loop runs; false means it is not pinned. It has to be freed
    // afterwards.
    const uint32_t handle = mono_gchandle_new(reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), "unused")), false);
    RunManagedCallLoop(state, reads, handle, method, kReads);
    mono_gchandle_free(handle);
}

void BM_ScriptReadsNetworkSendRate(benchmark::State& state) { ScriptReads(state, "ThroughTheBinding"); }
BENCHMARK(BM_ScriptReadsNetworkSendRate)->Unit(benchmark::kMillisecond);

void BM_ScriptReadsAStaticField(benchmark::State& state) { ScriptReads(state, "FromAField"); }
BENCHMARK(BM_ScriptReadsAStaticField)->Unit(benchmark::kMillisecond);

// The call to TheNetworkManager() matters for its effect on the slot, not for its result: the
// getter takes no argument and has to find the manager itself.
void BM_NativeSendRateThroughTheBinding(benchmark::State& state)
{
    TheNetworkManager();
    for (auto _ : state)
        for (int i = 0; i < kReads; ++i)
            benchmark::DoNotOptimize(Network_Get_Custom_PropSendRate());
    state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(BM_NativeSendRateThroughTheBinding)->Unit(benchmark::kMillisecond);

void BM_NativeSendRateFromTheManager(benchmark::State& state)
{
    NetworkManager* manager = TheNetworkManager();
    for (auto _ : state)
        for (int i = 0; i < kReads; ++i)
        {
            // Makes the compiler treat the pointer as possibly changed, so the send rate is read
            // again on each pass instead of once before the loop.
            benchmark::DoNotOptimize(manager);
            benchmark::DoNotOptimize(manager->GetSendRate());
        }
    state.SetItemsProcessed(state.iterations() * kReads);
}
BENCHMARK(BM_NativeSendRateFromTheManager)->Unit(benchmark::kMillisecond);
}  // namespace
