// The billboard asset (class 226): a camera-facing cut-out of a size (width,
// height and the offset of its bottom edge), a set of images in one texture
// (four texture coordinates each, with a stored-rotated flag), a cut-out
// polygon that trims the quad to the image's shape, and the material that
// draws it. Its users (billboard renderers) link themselves into its user
// list and hear by message when its size changes, when it was loaded and
// when it goes away.
#pragma once

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GraphicsDevice/Device/GfxBatchingTypes.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Renderers/MaterialReference.h"

class MessageIdentifier;

class BillboardAsset : public NamedObject
{
    VEZOD_DECLARE_OBJECT_CLASS(BillboardAsset, NamedObject)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    typedef ListNode<Object> UserNode;
    typedef List<UserNode> UserNodes;

    BillboardAsset(MemLabelId label, ObjectCreationMode mode);
    ~BillboardAsset() override;

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;

    float GetWidth() const { return m_Width; }
    float GetHeight() const { return m_Height; }
    float GetBottom() const { return m_Bottom; }
    // A new value (a NaN always counts as new) tells every user the bounds moved.
    void SetWidth(float width);
    void SetBottom(float bottom);
    void SetHeight(float height);
    void SetImages(const dynamic_array<Vector4f>& texCoords, const dynamic_array<uint8_t>& rotated);
    void SetVertices(const dynamic_array<Vector2f>& vertices);
    void SetIndices(const dynamic_array<uint16_t>& indices);
    MaterialReference GetMaterial() const { return m_Material; }
    void SetMaterial(MaterialReference material) { m_Material = material; }

    const dynamic_array<Vector4f>& GetImageTexCoords() const { return m_ImageTexCoords; }
    const dynamic_array<uint8_t>& GetRotated() const { return m_Rotated; }
    const dynamic_array<Vector2f>& GetVertices() const { return m_Vertices; }
    const dynamic_array<uint16_t>& GetIndices() const { return m_Indices; }

    // A view over the asset's own arrays.
    BillboardDescriptor GetDescriptor() const;

    // Users add their own node at the end and remove it themselves.
    void AddUser(UserNode& node) { m_ObjectUsers.push_back(node); }
    // Walks the users taking each successor first, so that a user may unlink
    // itself while it handles the message.
    void NotifyObjectUsers(const MessageIdentifier& message);

protected:
    void ThreadedCleanup() {}

private:
    void SetBound(float& field, float value);

    float m_Width;
    float m_Bottom;
    float m_Height;
    dynamic_array<Vector4f> m_ImageTexCoords;
    dynamic_array<uint8_t> m_Rotated;
    dynamic_array<Vector2f> m_Vertices;
    dynamic_array<uint16_t> m_Indices;
    MaterialReference m_Material;
    UserNodes m_ObjectUsers;
};

// Why an asset's arrays cannot be drawn as they stand (indices past the
// vertices, texture coordinates and flags of different lengths), or null.
const char* FindBadBillboardGeometry(const BillboardDescriptor& descriptor);
