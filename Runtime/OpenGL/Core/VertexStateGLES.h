// Binds the vertex attribute arrays of one draw of the GL core / ES device:
// every vertex component the program reads is pointed at its channel's
// stream, offset and format; locations this draw does not use are disabled.
// Render thread only. GL-internal header.
#pragma once

#include "Runtime/GraphicsDevice/Device/GfxDeviceTypes.h"

class ChannelAssigns;
class VertexDeclarationGLES;

// The GL attribute location of a vertex component (-1 for none) and its kind (gl::VertexArrayAttribKind).
int VertexComponentLocationGLES(int component, int* kind);

// A channel on the stream just past the last one draws from the device's
// default buffer for defaultVertexCount vertices (when that count is not 0).
void SetVertexStateGLES(const ChannelAssigns& channels, const VertexDeclarationGLES& declaration, const VertexStreamSource* streams, int firstVertex,
                        int streamCount, int defaultVertexCount);
