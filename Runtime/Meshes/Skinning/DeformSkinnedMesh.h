// One skinning of one mesh from its work item: blend shapes first (into a
// scratch copy of the source), then the skinning kernels into the item's
// destination; and the job entry that runs it as a geometry job of the device
// and ends the item.
#pragma once

struct GeometryJobData;
struct SkinMeshInfo;

// Synchronous: waits for the item's fence, then writes item.outVertices (nothing
// when it is null). An item with neither bones nor blend shapes copies the
// source stream; with a matrix it then replaces the positions by the matrix's
// upper 3x3 times the source positions (the cloth's root scale).
void DeformSkinnedMesh(SkinMeshInfo& item);

// A geometry job's function: data is the item's geometry-job header (the item's
// first member). The mapped output, when the device mapped one large enough for
// the item, becomes the destination; then the item is deformed and freed
// (fence waited for, payload reference dropped). The item must not be touched
// by anyone else once its job is scheduled.
void DeformSkinnedMeshJob(GeometryJobData* data);
