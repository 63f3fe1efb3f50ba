// One canvas build as a chain of jobs: expansion (for-each over blocks of
// instructions, then a combine), the depth sort, the batch preparation, and
// the device geometry job writing straight into the canvas's mapped buffers.
// The main thread only allocates and schedules; it waits for a build
// (WaitOnBatchGeneration) before it reads the batches, changes the
// instructions or schedules the next build.
#pragma once

#include "Runtime/UI/UIInstructions.h"

struct GeometryJobData;

namespace UI
{
// Starts one build. The capacities must hold the vertex and index totals of
// every renderable that will be drawn; a count of 0 only clears the batches.
void ScheduleUIJobsForInstructions(Batches& batches, unsigned instructionCount, const UIInstruction* instructions, float alpha,
                                   unsigned vertexCapacity, unsigned indexCapacity);
// Makes sure the vertex declaration and both buffers exist and are large
// enough; buffers never shrink.
void PrepareOutput(Batches& batches, unsigned vertexCapacity, unsigned indexCapacity);
// Completes the build's preparation fence, then its device geometry job.
void WaitOnBatchGeneration(Batches& batches);

// Whether the canvas's next build is offered to the thread that waits for
// it: the last wait came soon after scheduling, before the stages were done.
bool NextBuildOfferedToWaiter(const Batches& batches);

// The canvas alpha as the tint's alpha byte (rounded, clamped to a byte).
uint8_t CanvasAlphaToByte(float alpha);

// Job functions.
void SortForBatchingJob(void* data);
void PrepareBatchesJob(void* data);
void UIGeometryJob(GeometryJobData* data);
}  // namespace UI
