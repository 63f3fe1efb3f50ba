// Small scenes for the realtime-GI tests: rooms made of rectangles, run
// through the kit's precompute, and their data files.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "External/Enlighten/EnlightenPrecompute.h"
#include "Runtime/Core/Misc/Hash128.h"

Hash128 TestHash(uint8_t first, uint8_t last = 0);
Geo::GeoGuid TestGuid(uint64_t a, uint64_t b);

// An open box: floor, four walls and a ceiling, n x n clusters per face
// (6 n^2 clusters), 2 units wide.
std::vector<Enlighten::PrecomputeQuad> BoxRoom(int n);
Enlighten::PrecomputedSystem PrecomputeBoxRoom(const Geo::GeoGuid& guid, int n);

void WriteRawFile(const std::string& path, const std::string& bytes);
std::string Int32Bytes(std::initializer_list<int32_t> values);

// A gate the solver's command thread can be held at: a command queued as
// gate.Command() waits until Open.
struct CommandGate
{
    std::function<void()> Command()
    {
        return [this] {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return open; });
        };
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
};
