// The skinning weights of one vertex: four weights and the bones they belong to.
#pragma once

#include <cstdint>

struct BoneInfluence
{
    float weight[4];
    int32_t boneIndex[4];
};
