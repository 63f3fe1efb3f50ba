// The managed lists of reflection probe blends that the renderers' and
// terrains' GetClosestReflectionProbes fill.
#pragma once

#include <cstddef>

#include "Runtime/Mono/MonoIncludes.h"

struct ReflectionProbeBlendInfo;

namespace Bindings
{
// Fills a List<ReflectionProbeBlendInfo> from index 0 with the blend records:
// its item array is kept when it is long enough, else replaced by one of
// exactly the result's length; the count becomes the number of records and the
// list's version moves on by one. A list of another element type raises an
// argument exception.
void FillReflectionProbeBlendList(MonoObject* list, const ReflectionProbeBlendInfo* blends, size_t count);
}  // namespace Bindings
