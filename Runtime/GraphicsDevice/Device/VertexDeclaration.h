// Base of the vertex declarations devices make for vertex layouts (one per distinct
// VertexChannelsInfo, kept in the device's vertex declaration cache). Opaque to
// everyone but the device that made it.
#pragma once

class VertexDeclaration
{
public:
    virtual ~VertexDeclaration() = default;

protected:
    VertexDeclaration() = default;
};
