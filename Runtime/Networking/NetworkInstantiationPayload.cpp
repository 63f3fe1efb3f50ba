/*
 * Packs the arguments of a network instantiation into a bit stream and unpacks them again. Both
 * functions pass the same fields in the same order through a BitstreamPacker, whose flag selects
 * writing (false) or reading (true), so a change to one needs the same change in the other.
 */
#include "Runtime/Networking/NetworkInstantiationPayload.h"

#include <cmath>

#include "External/RakNet/BitStream.h"
#include "Runtime/Networking/BitstreamPacker.h"

void WriteNetworkInstantiation(RakNet::BitStream& stream, const NetworkInstantiation& payload)
{
    // Serialize takes its argument by reference for both directions, so the const payload is
    // copied first.
    NetworkInstantiation copy = payload;
    BitstreamPacker packer(stream, false);
    packer.Serialize(copy.group);
    for (uint32_t& word : copy.asset.data)
        packer.Serialize(word);
    packer.Serialize(copy.componentIndex);
    packer.Serialize(copy.position, 0.0f);
    packer.Serialize(copy.rotation, 0.0f);
    uint32_t count = uint32_t(copy.viewIDs.size());
    packer.Serialize(count);
    for (NetworkViewID& id : copy.viewIDs)
        packer.Serialize(id);
}

bool ReadNetworkInstantiation(RakNet::BitStream& stream, NetworkInstantiation& payload, const char*& error)
{
    // Fields land in a local, so a refused stream leaves the caller's payload untouched.
    NetworkInstantiation read;
    BitstreamPacker packer(stream, true);
    packer.Serialize(read.group);
    for (uint32_t& word : read.asset.data)
        packer.Serialize(word);
    packer.Serialize(read.componentIndex);
    packer.Serialize(read.position, 0.0f);
    packer.Serialize(read.rotation, 0.0f);
    uint32_t count = 0;
    packer.Serialize(count);
    if (!packer.HasNoErrors())
    {
        error = "the payload is cut short";
        return false;
    }
    // The count comes from the wire: believed only as far as the bits that
    // remain can hold that many IDs.
    if (uint64_t(count) * NetworkViewID::kShortFormBits > stream.GetNumberOfUnreadBits())
    {
        // The product is taken in 64 bits: at 16 bits an ID, a count of 0x10000000 would wrap to 0
        // in 32 bits and pass.
        error = "it claims more view IDs than it holds";
        return false;
    }
    const Vector3f& p = read.position;
    const Quaternionf& q = read.rotation;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
    {
        error = "its position or rotation is not a finite number";
        return false;
    }
    read.viewIDs.resize(count);
    for (NetworkViewID& id : read.viewIDs)
        packer.Serialize(id);
    // The earlier check assumed the short form, so longer IDs can still run out here.
    if (!packer.HasNoErrors())
    {
        error = "its view IDs are cut short";
        return false;
    }
    payload = std::move(read);
    return true;
}
