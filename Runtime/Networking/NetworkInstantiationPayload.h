// The arguments of "__RPCNetworkInstantiate": what every peer needs to make the
// same clone of a prefab. Numbers in network byte order, as the packer writes
// them: the group (32 bits), the prefab's asset GUID (four 32-bit words), the
// index of the component passed (8 bits; 255 for the game object itself), the
// position and rotation (floats), the view-ID count (32 bits) and the view IDs
// in the order of the clone's hierarchy.
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Misc/VezodGUID.h"
#include "Runtime/Networking/NetworkViewID.h"

namespace RakNet
{
class BitStream;
}

struct NetworkInstantiation
{
    static constexpr uint8_t kGameObjectIndex = 255;

    uint32_t group = 0;
    VezodGUID asset;
    uint8_t componentIndex = kGameObjectIndex;
    Vector3f position = Vector3f(0, 0, 0);
    Quaternionf rotation = Quaternionf(0, 0, 0, 1);
    std::vector<NetworkViewID> viewIDs;
};

void WriteNetworkInstantiation(RakNet::BitStream& stream, const NetworkInstantiation& payload);
// False, with why in the error text, for a payload that is cut, claims more view
// IDs than its bits can hold (each takes at least 16) or places the clone at a
// position or rotation that is no finite number.
bool ReadNetworkInstantiation(RakNet::BitStream& stream, NetworkInstantiation& payload, const char*& error);
