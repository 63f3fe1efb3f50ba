// Base of the bone-matrix buffers a device makes for skinning on the GPU; each
// device derives its own and keeps the bone count of the last update.
#pragma once

class GPUSkinPoseBuffer
{
public:
    virtual int GetBoneCount() const = 0;
    virtual ~GPUSkinPoseBuffer() = default;

protected:
    GPUSkinPoseBuffer() = default;
};
