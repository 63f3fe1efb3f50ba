// Cutting a canvas's sorted renderables into batches (one per material run)
// and sub-batches (one per texture and clip state run, at most 65,535
// vertices), with one geometry instruction per renderable for the geometry
// job. Runs on a job worker, alone on the canvas's batches.
#pragma once

#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/UI/UIInstructions.h"

namespace UI
{
// "_MainTex", "_TextureSampleAdd", "_UseClipRect", "_ClipRect": -1 until
// InitializeUIPropertyNames interns them.
extern Rizuzev::FastPropertyName kUIMainTex;
extern Rizuzev::FastPropertyName kUITextureSampleAdd;
extern Rizuzev::FastPropertyName kUIUseClipRect;
extern Rizuzev::FastPropertyName kUIClipRect;
void InitializeUIPropertyNames();

// items has room for count instructions; one is written per renderable, in
// sorted order.
void PrepareBatchess(Batches& batches, const RenderableUIInstruction* sorted, TransformGeometryInstruction* items, int count,
                     const ColorRGBAf& tint);
// The same over list read in the sort's order (places in list).
void PrepareBatchesInOrder(Batches& batches, const RenderableUIInstruction* list, const uint32_t* order, TransformGeometryInstruction* items,
                           int count, const ColorRGBAf& tint);

void CreateTransformGeometryInstruction(const RenderableUIInstruction& renderable, ProcessedUIInfo& info, unsigned baseVertex);
// Not drawn. The renderable's mesh-data reference, when it holds one, travels
// with the instruction so that the geometry job still releases it.
void CreateNullTransformGeometryInstruction(const RenderableUIInstruction& renderable, ProcessedUIInfo& info);
}  // namespace UI
