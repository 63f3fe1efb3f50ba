// vezod-gi-dump: what a scene's realtime-GI data folder holds, and how its
// systems converge.
//
//   vezod-gi-dump [--workers N] [--albedo A] [--light X,Y,Z,R,G,B,RANGE] [--updates N] GIFOLDER
//
// GIFOLDER is a scene's GI data folder (the data folder's "GI/<scene>", or
// what vezod-gi-precompute wrote). Every data hash found there is read through
// the player's readers and printed: a system's clusters, form factors, output
// and albedo sizes and input points, a probe set's probes and the systems its
// weights name, and each file that is missing or unreadable. The readable
// systems and probe sets then go to the GI kit's solver on the player's
// worker threads (N, 1 by default) with every albedo texel at A (0.5) and one
// point light (by default at the centre of all input points, white, its range
// twice their extent), and each update prints how many systems have settled
// and the largest change of an output texel, until all have settled or N
// updates (200) have run; then each system's mean irradiance and each probe's
// constant term. Exit status 1 when a file could not be read.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "External/Enlighten/EnlightenSolver.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/GI/Enlighten/EnlightenConversions.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include "Tools/DataFolderBuilder/ToolRuntime.h"

namespace
{
using namespace Enlighten;

int Usage()
{
    fprintf(stderr, "usage: vezod-gi-dump [--workers N] [--albedo A] [--light X,Y,Z,R,G,B,RANGE] [--updates N] GIFOLDER\n");
    return 2;
}

// The engine's messages (the worker set-up line, the readers' errors) are
// printed with the dump, but the lines naming thread identifiers, which
// change from run to run.
bool PrintLog(LogType, const char* format, va_list args)
{
    // Longer messages are cut to 1023 characters. Trailing newlines are dropped because printf
    // adds its own, and a message of newlines alone prints nothing.
    char text[1024];
    vsnprintf(text, sizeof(text), format, args);
    std::string line(text);
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    if (line.find("Thread -> id:") == std::string::npos && !line.empty())
        printf("log: %s\n", line.c_str());
    // Printed here, not again on the console.
    return false;
}

// Accepts exactly 32 lower-case hexadecimal digits; upper-case letters fail.
bool IsHex(const std::string& text)
{
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The data hashes below the folder (its two-digit subfolders' files).
std::set<std::string> FindHashes(const std::string& folder)
{
    // A hash has one file per kind of data, so the same name turns up several times; the set keeps
    // it once and sorts the hashes, which makes the printed order independent of the directory's.
    std::set<std::string> hashes;
    DIR* top = opendir(folder.c_str());
    if (!top)
        return hashes;
    while (dirent* sub = readdir(top))
    {
        const std::string name = sub->d_name;
        // This lets the parent entry \"..\" through as well, but nothing in it counts, since a
        // hash cannot begin with dots.
        if (name.size() != 2)
            continue;
        DIR* inner = opendir((folder + "/" + name).c_str());
        if (!inner)
            continue;
        while (dirent* file = readdir(inner))
        {
            const std::string base = std::string(file->d_name).substr(0, 32);
            // The file must lie in the subfolder named by its first two digits and have its
            // extension right after the 32nd. IsHex comes first: it proves that the name has 32
            // characters, so index 32 is at worst the terminator.
            if (IsHex(base) && base.compare(0, 2, name) == 0 && file->d_name[32] == '.')
                hashes.insert(base);
        }
        closedir(inner);
    }
    closedir(top);
    return hashes;
}

// One system's pieces as read from disk, plus the buffers the solve needs. It owns the six pieces
// and releases them; solver is borrowed from the update manager. Instances are held by unique_ptr,
// so their addresses stay fixed while the solver refers to them.
struct LoadedSystem
{
    std::string hash;
    RadSystemCore* core = nullptr;
    InputWorkspace* workspace = nullptr;
    PrecomputedVisibilityData* visibility = nullptr;
    TextureAlbedoWorkspaceMaterialData* albedo = nullptr;
    RadiosityNormalTexture* normals = nullptr;
    ChartMask* mask = nullptr;
    CpuSystem* solver = nullptr;
    // Four bytes per albedo texel. They are members because the solver is given their raw
    // pointers, which must outlast the loop that fills them.
    std::vector<uint8_t> albedoTexels, emissionTexels;
    // The irradiance of the last update as three floats per output texel, row by row, used both
    // for the change between updates and for the final means.
    std::vector<float> previous;

    // The solver holds pointers into the pieces: its manager goes first.
    ~LoadedSystem()
    {
        ReleasePiece(core);
        ReleasePiece(workspace);
        ReleasePiece(visibility);
        ReleasePiece(albedo);
        ReleasePiece(normals);
        ReleasePiece(mask);
    }
};

// A probe set's core, which it owns, and the buffer the solver writes the probes' results into;
// output stays empty for a set that is not solved.
struct LoadedProbeSet
{
    std::string hash;
    RadProbeSetCore* core = nullptr;
    std::vector<float> output;

    ~LoadedProbeSet() { ReleasePiece(core); }
};

// Reads one piece, printing what became of it; false when it is missing or
// unreadable.
template<class T>
bool ReadPiece(const std::string& folder, const Hash128& hash, T** out, std::string& report)
{
    *out = nullptr;
    // The pointer is checked besides the result, so that true means the caller has a piece to use.
    const bool ok = ReadHashedData(out, folder, hash, -1, true) && *out != nullptr;
    if (!ok)
        report += std::string(" ") + GIDataKind<T>::extension() + (*out == nullptr ? " missing or unreadable" : "");
    return ok;
}

// Written in the same form as the data hashes, so that GUIDs can be compared as text.
std::string GuidText(const Geo::GeoGuid& guid) { return Hash128ToString(GuidToHash128(guid)); }

// Leaves light untouched unless all seven numbers pass. Only position, colour and radius are set;
// main fills in the type, the enabled flag and the falloff table.
bool ParseLight(const char* text, InputLight& light)
{
    float v[7];
    if (sscanf(text, "%f,%f,%f,%f,%f,%f,%f", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]) != 7)
        return false;
    // sscanf also reads \"inf\" and \"nan\" as numbers, so these are turned away here.
    for (float f : v)
        if (!std::isfinite(f))
            return false;
    if (!(v[6] > 0.0f))
        return false;
    light.m_Position[0] = v[0];
    light.m_Position[1] = v[1];
    light.m_Position[2] = v[2];
    light.m_Colour[0] = v[3];
    light.m_Colour[1] = v[4];
    light.m_Colour[2] = v[5];
    light.m_Radius = v[6];
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    int workers = 1, updates = 200;
    float albedo = 0.5f;
    InputLight light = {};
    bool lightGiven = false;
    std::string folder;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        // Null for the last argument: an option without its value then matches none of the
        // branches below and ends in the usage message.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (argument == "--workers" && value)
        {
            workers = atoi(argv[++i]);
            if (workers < 1 || workers > 64)
                return Usage();
        }
        else if (argument == "--updates" && value)
        {
            updates = atoi(argv[++i]);
            if (updates < 1 || updates > 100000)
                return Usage();
        }
        else if (argument == "--albedo" && value)
        {
            albedo = float(atof(argv[++i]));
            // Written as a negated range so that NaN, which fails both comparisons, is rejected
            // too.
            if (!(albedo >= 0.0f && albedo <= 1.0f))
                return Usage();
        }
        else if (argument == "--light" && value)
        {
            if (!ParseLight(argv[++i], light))
            {
                fprintf(stderr, "vezod-gi-dump: --light needs X,Y,Z,R,G,B,RANGE with a positive range\n");
                return 2;
            }
            lightGiven = true;
        }
        else if (!argument.empty() && argument[0] == '-')
            return Usage();
        else if (folder.empty())
            folder = argument;
        else
            return Usage();
    }
    if (folder.empty())
        return Usage();

    CurrentThread::SetMainThread();
    GetMemoryManager().StaticInitialize();
    StartEngineServicesForTools(false);
    SetLogEntryHandler(PrintLog);

    const std::set<std::string> hashes = FindHashes(folder);
    printf("GI data folder %s: %zu data hashes\n", folder.c_str(), hashes.size());
    bool failed = false;
    std::vector<std::unique_ptr<LoadedSystem>> systems;
    std::vector<std::unique_ptr<LoadedProbeSet>> probeSets;
    for (const std::string& text : hashes)
    {
        const Hash128 hash = StringToHash128(text);
        // A system has its core; a probe set its own core. Anything else is
        // reported by what is there.
        RadProbeSetCore* probes = nullptr;
        // The probe core is tried first, and a hash that has one is never looked at as a system.
        if (ReadHashedData(&probes, folder, hash, -1, true) && probes)
        {
            std::unique_ptr<LoadedProbeSet> set(new LoadedProbeSet);
            set->hash = text;
            set->core = probes;
            printf("Probe set %s: GUID %s, %d probes, %zu weights, systems", text.c_str(), GuidText(probes->header.guid).c_str(), probes->numProbes,
                   probes->weights.size());
            for (const Geo::GeoGuid& system : probes->systems)
                printf(" %s", GuidText(system).c_str());
            printf("\n");
            probeSets.push_back(std::move(set));
            continue;
        }
        std::unique_ptr<LoadedSystem> s(new LoadedSystem);
        s->hash = text;
        std::string report;
        bool complete = ReadPiece(folder, hash, &s->core, report);
        // ReadPiece stands before the && so that it runs even after an earlier failure; the other
        // way round, the report would stop at the first missing piece.
        complete = ReadPiece(folder, hash, &s->workspace, report) && complete;
        complete = ReadPiece(folder, hash, &s->visibility, report) && complete;
        complete = ReadPiece(folder, hash, &s->albedo, report) && complete;
        complete = ReadPiece(folder, hash, &s->normals, report) && complete;
        complete = ReadPiece(folder, hash, &s->mask, report) && complete;
        if (s->core)
        {
            const RadSystemCore& core = *s->core;
            printf("System %s: GUID %s, %d clusters, %zu form factors, output %d x %d, albedo %d x %d", text.c_str(), GuidText(core.header.guid).c_str(),
                   core.numClusters, core.formFactors.size(), core.outputWidth, core.outputHeight, core.albedoWidth, core.albedoHeight);
            if (s->workspace)
                printf(", %zu input points", s->workspace->points.size());
            printf("\n");
        }
        else
            printf("Data %s: no system core\n", text.c_str());
        if (!complete)
        {
            printf("  not solved:%s\n", report.c_str());
            // The run carries on with the other systems, and the exit status becomes 1 at the end.
            failed = true;
        }
        systems.push_back(std::move(s));
    }

    // The solve.
    std::vector<LoadedSystem*> solved;
    // Systems lacking any of the six pieces stay in the list for the dump but are left out of the
    // solve.
    for (const std::unique_ptr<LoadedSystem>& s : systems)
        if (s->core && s->workspace && s->visibility && s->albedo && s->normals && s->mask)
            solved.push_back(s.get());
    if (solved.empty())
    {
        printf("Nothing to solve\n");
        return failed ? 1 : 0;
    }
    if (!lightGiven)
    {
        // The bounds start inverted, so the first point sets both ends. Points spanning 0 to 4, 0
        // to 2 and 0 to 1 put the light at (2, 1, 0.5) with an extent of 4 and a range of 8.
        float low[3] = {INFINITY, INFINITY, INFINITY}, high[3] = {-INFINITY, -INFINITY, -INFINITY};
        for (LoadedSystem* s : solved)
            for (const InputPoint& p : s->workspace->points)
                for (int k = 0; k < 3; ++k)
                {
                    low[k] = std::min(low[k], p.position[k]);
                    high[k] = std::max(high[k], p.position[k]);
                }
        float extent = 0.0f;
        for (int k = 0; k < 3; ++k)
        {
            light.m_Position[k] = 0.5f * (low[k] + high[k]);
            light.m_Colour[k] = 1.0f;
            extent = std::max(extent, high[k] - low[k]);
        }
        // The lower bound keeps the range positive when all points coincide.
        light.m_Radius = std::max(2.0f * extent, 1e-3f);
    }
    // The light keeps a pointer to this table, so it must live until the manager is released at
    // the end of main.
    InputLightFalloffTable table;
    light.m_Type = LIGHT_TYPE_POINT_LIGHT;
    light.m_Enabled = 1;
    light.m_FalloffTable = &table;
    printf("Light at (%.4f, %.4f, %.4f), colour (%.4f, %.4f, %.4f), range %.4f; albedo %.4f\n", light.m_Position[0], light.m_Position[1],
           light.m_Position[2], light.m_Colour[0], light.m_Colour[1], light.m_Colour[2], light.m_Radius, albedo);

    HLRTThreadGroup* group = HLRTThreadGroup::Create(workers);
    // Built in place in 16-byte aligned storage, so it is given up through Release, not with a
    // plain delete.
    MultithreadCpuUpdateManager* manager =
        new (Geo::AlignedMalloc(sizeof(MultithreadCpuUpdateManager), 16)) MultithreadCpuUpdateManager(MakeUpdateManagerProperties(nullptr, group));
    // Maps 0 to 1 onto 0 to 255, rounding halves up: the default 0.5 gives 127.5 and so 128.
    const uint8_t grey = uint8_t(std::lround(albedo * 255.0f));
    for (LoadedSystem* s : solved)
    {
        s->solver = manager->AllocateSystem(s->core, s->workspace, s->visibility, 1);
        if (!s->solver || !manager->EnqueueAddSystem(s->solver))
        {
            printf("System %s: the solver refused it\n", s->hash.c_str());
            // A refused system also makes the exit status 1, not only an unreadable file.
            failed = true;
            continue;
        }
        const size_t texels = s->albedo->texelCluster.size();
        // All texels start at zero and only those that belong to a cluster get the grey and a full
        // fourth byte. Emission stays zero, so the point light is the only source the tool adds.
        s->albedoTexels.assign(texels * 4, 0);
        s->emissionTexels.assign(texels * 4, 0);
        for (size_t t = 0; t < texels; ++t)
            if (s->albedo->texelCluster[t] >= 0)
                for (int k = 0; k < 4; ++k)
                    s->albedoTexels[t * 4 + k] = k < 3 ? grey : 255;
        SystemAlbedoData data = {0, s->albedoTexels.data(), s->emissionTexels.data(), 1.0f};
        manager->EnqueueSetSystemAlbedoData(s->solver->GetId(), s->albedo, data, s->albedo->width, s->albedo->height);
        // Starting from zero makes the first update's change the largest output value itself.
        s->previous.assign(size_t(s->core->outputWidth) * s->core->outputHeight * 3, 0.0f);
    }
    // Probe sets name their systems by GUID, not by data hash. This has to follow the loop above,
    // which sets solver.
    std::set<std::string> loadedGuids;
    for (LoadedSystem* s : solved)
        if (s->solver)
            loadedGuids.insert(GuidText(s->core->header.guid));
    for (const std::unique_ptr<LoadedProbeSet>& set : probeSets)
    {
        // A probe set is solved when every system it gathers from is.
        bool ready = true;
        // A set that names no systems counts as ready.
        for (const Geo::GeoGuid& system : set->core->systems)
            ready = ready && loadedGuids.count(GuidText(system)) > 0;
        if (!ready)
        {
            printf("Probe set %s: not solved, a system it names is not loaded\n", set->hash.c_str());
            continue;
        }
        // Twelve floats per probe, sized before the pointer is handed over: resizing the vector
        // later could move the buffer away from the solver.
        set->output.assign(size_t(set->core->numProbes) * 12, 0.0f);
        BaseProbeSet* solver = manager->AllocateProbeSet(set->core, false, nullptr, 4, set->output.data());
        if (!solver || !manager->EnqueueAddProbeSet(solver))
            printf("Probe set %s: the solver refused it\n", set->hash.c_str());
    }
    // Sent once. The loop below changes neither light nor albedo, so differences between its
    // updates come from the solver working on towards its result.
    manager->EnqueueUpdateLight(Geo::GeoGuid{1, 0}, light, true, false, 0, 1);

    int update = 0;
    bool settled = false;
    while (update < updates && !settled)
    {
        // Each round updates, then flushes the commands, and only then reads the outputs.
        manager->Update();
        manager->FlushCommands();
        ++update;
        int still = 0, count = 0;
        float change = 0.0f;
        for (LoadedSystem* s : solved)
        {
            if (!s->solver)
                continue;
            // Counted before the output is looked at, so a system without an output still has to
            // settle before the loop can end.
            ++count;
            still += s->solver->IsStatic() ? 1 : 0;
            const uint8_t* out = s->solver->GetOutputPointer(ENLIGHTEN_OUTPUT_IRRADIANCE);
            if (!out)
                continue;
            const int pitch = s->solver->GetOutputPitchInBytes(ENLIGHTEN_OUTPUT_IRRADIANCE);
            for (int y = 0; y < s->core->outputHeight; ++y)
                for (int x = 0; x < s->core->outputWidth; ++x)
                {
                    float rgb[3];
                    // The source is addressed in bytes, four per texel with rows pitch bytes
                    // apart, whereas previous is packed: with a width of 8, the texel at x = 3, y
                    // = 2 starts at float 57.
                    DecodeRgbm(out + size_t(y) * pitch + size_t(x) * 4, rgb);
                    float* was = &s->previous[(size_t(y) * s->core->outputWidth + x) * 3];
                    for (int k = 0; k < 3; ++k)
                    {
                        // The largest change over all channels, texels and systems, kept for the
                        // printed line only; IsStatic decides when the loop ends.
                        change = std::max(change, std::fabs(rgb[k] - was[k]));
                        was[k] = rgb[k];
                    }
                }
        }
        printf("Update %d: %d of %d systems settled, largest texel change %.5f\n", update, still, count, change);
        settled = still == count;
    }
    // Both formats take the same single number, the count of updates that were run.
    printf(settled ? "Converged after %d updates\n" : "Not converged after %d updates\n", update);
    for (LoadedSystem* s : solved)
    {
        if (!s->solver)
            continue;
        double sum[3] = {0, 0, 0};
        int lit = 0;
        for (size_t t = 0; t < s->core->texelCluster.size(); ++t)
        {
            // Texels without a cluster are left out of both the sum and the count, so they do not
            // pull the mean down.
            if (s->core->texelCluster[t] < 0)
                continue;
            ++lit;
            for (int k = 0; k < 3; ++k)
                sum[k] += s->previous[t * 3 + k];
        }
        if (lit > 0)
            printf("System %s: mean irradiance (%.4f, %.4f, %.4f) over %d texels\n", s->hash.c_str(), sum[0] / lit, sum[1] / lit, sum[2] / lit, lit);
    }
    for (const std::unique_ptr<LoadedProbeSet>& set : probeSets)
        for (size_t p = 0; p * 12 < set->output.size(); ++p)
            printf("Probe set %s: probe %zu constant (%.4f, %.4f, %.4f)\n", set->hash.c_str(), p, set->output[p * 12], set->output[p * 12 + 4],
                   set->output[p * 12 + 8]);

    // Must come before main returns, because the pieces the solver points into are released when
    // systems and probeSets go out of scope.
    manager->Release();
    return failed ? 1 : 0;
}
