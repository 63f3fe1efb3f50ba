/*
 * Writes GI pieces to the hashed paths the reader looks up. WriteHashedFile does the file work,
 * and the other functions supply a path and a callback that serialises one piece into its stream.
 * Most pieces go directly to the kit's writers, while the normal texture and the chart mask are
 * first built in memory from the precomputed clusters.
 */
#include "Runtime/GI/Enlighten/GIDataWriter.h"

#include <vector>

#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/VezodGeoStream.h"

bool WriteHashedFile(const std::string& folder, const std::string& relative, const std::function<bool(Geo::IGeoStream&)>& write)
{
    std::string path = AppendPathName(folder, relative);
    std::string parent = DeleteLastPathNameComponent(path);
    if (!IsDirectoryCreated(parent) && !CreateDirectoryRecursive(parent))
        return false;
    FileAccessor file;
    if (!file.Open(path.c_str(), kFilePermissionWrite, kFileAutoBehaviorNone))
        return false;
    VezodGeoStream stream(file);
    // The flush comes before the status check, so that errors from data still in the cache are
    // counted.
    bool ok = write(stream) && stream.FlushWriteCache() && stream.IsOk();
    // Close stands first in the condition, so the file is closed even after a failed write, and a
    // failed close fails the whole call.
    return file.Close() && ok;
}

// The files are written in sequence, and the first failure stops the rest. Solver type -1 gives
// the solver-specific pieces the "sse" extension.
bool WriteSystemFiles(const std::string& folder, const Hash128& hash, const Enlighten::PrecomputedSystem& s)
{
    using namespace Enlighten;
    bool ok = WriteHashedFile(folder, GetHashedDataPath<InputWorkspace>(hash, -1), [&](Geo::IGeoStream& st) { return WriteInputWorkspace(s.workspace, st); });
    ok = ok && WriteHashedFile(folder, GetHashedDataPath<PrecomputedVisibilityData>(hash, -1), [&](Geo::IGeoStream& st) {
        // The visibility bytes are already laid out as the record, so they are viewed in place.
        return WritePrecomputedVisibility(*reinterpret_cast<const PrecomputedVisibilityData*>(s.visibility.data()), st);
    });
    ok = ok && WriteHashedFile(folder, GetHashedDataPath<RadSystemCore>(hash, -1), [&](Geo::IGeoStream& st) { return WriteRadSystemCore(s.core, st); });
    ok = ok && WriteHashedFile(folder, GetHashedDataPath<TextureAlbedoWorkspaceMaterialData>(hash, -1),
                               [&](Geo::IGeoStream& st) { return WriteTextureAlbedoWorkspaceMaterialData(s.albedo, st); });
    ok = ok && WriteHashedFile(folder, GetHashedDataPath<RadiosityNormalTexture>(hash, -1), [&](Geo::IGeoStream& st) {
        RadiosityNormalTexture* t = CreateRadiosityNormalTexture(s.core.outputWidth, s.core.outputHeight);
        if (!t)
            return false;
        for (size_t i = 0; i < s.core.texelCluster.size(); ++i)
        {
            int c = s.core.texelCluster[i];
            // Maps a component from -1..1 to a byte: -1 gives 0, 0 gives 128 and 1 gives 255.
            // Texels without a cluster get 128 in all three, which stands for a zero vector.
            for (int k = 0; k < 3; ++k)
                t->texels[i * 4 + k] = c < 0 ? 128 : uint8_t((s.normals[c * 3 + k] * 0.5f + 0.5f) * 255.0f + 0.5f);
            t->texels[i * 4 + 3] = 255;
        }
        bool written = WriteRadiosityNormalTexture(*t, st);
        DeleteRadiosityNormalTexture(t);
        return written;
    });
    ok = ok && WriteHashedFile(folder, GetHashedDataPath<ChartMask>(hash, -1), [&](Geo::IGeoStream& st) {
        // One chart per quad, over the image the albedo is drawn into: twice
        // the albedo size in each axis.
        const int w = s.albedo.width * 2, h = s.albedo.height * 2;
        ChartMask* mask = ChartMask::Create(w, h);
        // Missing values are a failure only when there are pixels to hold; an empty mask is still
        // saved.
        if (!mask || (w * h > 0 && !mask->values))
        {
            if (mask)
                mask->Release();
            return false;
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // Halving the coordinates maps 2 x 2 pixels to one albedo texel: with an albedo
                // width of 4, pixel (5, 3) reads index 1 * 4 + 2 = 6.
                const int c = s.albedo.texelCluster[size_t(y / 2) * s.albedo.width + x / 2];
                // No cluster, or one beyond the quad table, gives -1.
                mask->values[size_t(y) * w + x] = c >= 0 && size_t(c) < s.clusterQuad.size() ? s.clusterQuad[size_t(c)] : -1;
            }
        // The mask is released whether or not the save succeeded.
        bool written = mask->Save(st);
        mask->Release();
        return written;
    });
    return ok;
}

// Uses solver type -1 as the system files do, so a reader must ask for a type that also maps to
// "sse".
bool WriteProbeSetFile(const std::string& folder, const Hash128& hash, const Enlighten::RadProbeSetCore& core)
{
    return WriteHashedFile(folder, GetHashedDataPath<Enlighten::RadProbeSetCore>(hash, -1),
                           [&](Geo::IGeoStream& st) { return Enlighten::WriteRadProbeSetCore(core, st); });
}
