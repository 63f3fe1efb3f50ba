/*
 * Makes and frees the client's declaration records under one memory label; the layout is ignored,
 * and a new record holds no real declaration.
 */
#include "Runtime/GraphicsDevice/Threaded/ThreadedResources.h"

#include "Runtime/Core/Memory/MemoryMacros.h"

VertexDeclaration* ThreadedVertexDeclarationCache::CreateVertexDeclaration(const VertexChannelsInfo&)
{
    return VEZOD_NEW(ThreadedVertexDeclaration, kMemGfxThread)();
}

void ThreadedVertexDeclarationCache::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    VezodDelete(static_cast<ThreadedVertexDeclaration*>(declaration), kMemGfxThread);
}
