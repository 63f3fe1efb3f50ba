// The particle system renderer's own stored fields, after those of the
// renderer base: the eight settings (the sort mode last, not in memory
// order) and the four mesh references, with no version of their own; and
// the limits a read is held to.
//
// Templates over the members named here, so the reader fuzzer (which has no
// object model) runs the same code over stand-in references.
#pragma once

#include <cmath>

namespace ParticleSystemStoredForm
{
template<class Data, class TransferFunction>
void TransferRendererSettings(Data& data, TransferFunction& transfer)
{
    transfer.Transfer(data.m_RenderMode, "m_RenderMode");
    transfer.Transfer(data.m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(data.m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(data.m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(data.m_LengthScale, "m_LengthScale");
    transfer.Transfer(data.m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(data.m_NormalDirection, "m_NormalDirection");
    transfer.Transfer(data.m_SortMode, "m_SortMode");
}

template<class MeshReference, class TransferFunction>
void TransferRendererMeshes(MeshReference (&meshes)[4], TransferFunction& transfer)
{
    transfer.Transfer(meshes[0], "m_Mesh");
    transfer.Transfer(meshes[1], "m_Mesh1");
    transfer.Transfer(meshes[2], "m_Mesh2");
    transfer.Transfer(meshes[3], "m_Mesh3");
}

// No negative or NaN size limit, the normal direction in [0, 1] (NaN to 0).
// Render and sort modes stay as read: unknown ones draw nothing or keep
// storage order.
template<class Data>
void CheckRendererSettings(Data& data)
{
    data.m_MaxParticleSize = data.m_MaxParticleSize > 0.0f ? data.m_MaxParticleSize : 0.0f;
    const float n = data.m_NormalDirection;
    data.m_NormalDirection = n > 1.0f ? 1.0f : (n > 0.0f ? n : 0.0f);
}
}  // namespace ParticleSystemStoredForm
