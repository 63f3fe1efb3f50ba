// The vertex layout as scripts describe it: per stream, one data type per
// channel, and the conversions to and from the native channel tables.
#pragma once

#include <cstdint>

#include "Runtime/GraphicsDevice/Vertex/VertexLayout.h"

enum ScriptingVertexDataType : int32_t
{
    kScriptingVertexDataAbsent = 0,
    kScriptingVertexDataFloat1 = 1,
    kScriptingVertexDataFloat2 = 2,
    kScriptingVertexDataFloat3 = 3,
    kScriptingVertexDataFloat4 = 4,
    kScriptingVertexDataHalf2 = 5,
    kScriptingVertexDataHalf4 = 6,
    kScriptingVertexDataColor = 7
};

// One stream as scripts see it: a type per channel.
struct ScriptingVertexDataLayout
{
    int32_t channels[kShaderChannelCount] = {};
};

// Format and dimension of a type; an unknown type logs "Unknown VertexDataType"
// and gives format 0, dimension 0.
ChannelFormatDimension ScriptingToNativeVertexDataType(int32_t type);
// The type of a format and dimension; one without a type logs "Format does not
// match a VertexDataType" and gives 0.
int32_t NativeToScriptingVertexDataType(ChannelFormatDimension format);
// The present channels, each in the layout of its stream; streamCount is the
// largest stream used plus one.
void NativeToScriptingVertexLayout(const ChannelInfo (&channels)[kShaderChannelCount], ScriptingVertexDataLayout (&layouts)[kMaxVertexStreams],
                                   int& streamCount);
// The streams and channels layouts of 1 to 4 script streams. A channel defined
// in two streams, or positions that are not Float x 3 or x 4, fail with an
// error; a channel of an unknown type is logged and left out of its stream.
bool ScriptingToNativeVertexLayout(const ScriptingVertexDataLayout* layouts, int streamCount, VertexStreamsLayout& streams,
                                   VertexChannelsLayout& channels);
