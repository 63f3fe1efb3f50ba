// The broadcast-address list beside the system interface list it is built from. The
// ratio: GetHostBroadcastAddresses / getifaddrs with freeifaddrs.
#include <benchmark/benchmark.h>

#include <cstdint>

#include <ifaddrs.h>

#include "Runtime/Networking/Sockets/Sockets.h"

namespace
{
void BM_GetifaddrsAlone(benchmark::State& state)
{
    for (auto _ : state)
    {
        ifaddrs* list = nullptr;
        benchmark::DoNotOptimize(getifaddrs(&list));
        freeifaddrs(list);
    }
}
BENCHMARK(BM_GetifaddrsAlone);

void BM_GetHostBroadcastAddresses(benchmark::State& state)
{
    uint32_t addresses[16];
    for (auto _ : state)
        benchmark::DoNotOptimize(GetHostBroadcastAddresses(addresses, 16));
}
BENCHMARK(BM_GetHostBroadcastAddresses);
}  // namespace
