// Services of the device's dynamic batch (GfxDevice::BeginDynamicBatching and
// the operations after it) for the code around it.
#pragma once

#include <cstdint>

struct BillboardDescriptor;

// Writes the billboards of the descriptors into a dynamic batch: vertices of
// stride bytes at vertices and 16-bit indices at indices, rebased to baseVertex,
// as many as the caller announced to DynamicBatchBillboards. Returns the number
// of billboards written. The billboard code passes its writer with each call.
typedef int TransformBillboardsFunction(uint8_t* vertices, uint16_t* indices, uint32_t baseVertex, uint32_t stride, const BillboardDescriptor* descriptors,
                                        int count, const float* instanceFloats, int floatCount);

// Whether a dynamic batch is open (on any thread).
bool IsDynamicBatchActive();
