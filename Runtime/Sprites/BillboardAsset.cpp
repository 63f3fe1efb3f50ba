/*
 * Holds the data of a billboard and tells its users when that data changes in a way they must
 * react to. The size setters share one path that compares, stores and notifies, and loading sends
 * the same message, while clean-up sends a different one before the user list is emptied. Drawing
 * code reads the asset through a descriptor that points into its arrays, and a separate check
 * tells whether such a descriptor can be drawn.
 */
#include "Runtime/Sprites/BillboardAsset.h"

#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Sprites/BillboardStoredForm.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(BillboardAsset, kObjectClassSealed)

void RegisterClass_BillboardAsset()
{
    RegisterInitializeClassCallback(kBillboardAssetClassID, &BillboardAsset::RegisterClass, nullptr, nullptr, nullptr);
}
static CoreClassRegistration s_BillboardAssetRegistration(kBillboardAssetClassID, RegisterClass_BillboardAsset);

BillboardAsset::BillboardAsset(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Width(0), m_Bottom(0), m_Height(0), m_ImageTexCoords(label), m_Rotated(label), m_Vertices(label), m_Indices(label)
{
}

BillboardAsset::~BillboardAsset()
{
    ThreadedCleanup();
}

template<class TransferFunction>
void BillboardAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The stored layout lives in BillboardStoredForm. The user list is left out, since it links
    // live objects and has no meaning in a file.
    BillboardStoredForm::TransferFields(transfer, m_Width, m_Bottom, m_Height, m_ImageTexCoords, m_Rotated, m_Vertices, m_Indices, m_Material);
}
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(BillboardAsset)

void BillboardAsset::Reset()
{
    Super::Reset();
    m_Width = m_Bottom = m_Height = 0;
    m_ImageTexCoords.clear_dealloc();
    m_Rotated.clear_dealloc();
    m_Vertices.clear_dealloc();
    m_Indices.clear_dealloc();
}

void BillboardAsset::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Loading writes the fields directly and bypasses SetBound, so the users have to be told here.
    NotifyObjectUsers(kDidModifyBillboardBounds);
}

void BillboardAsset::MainThreadCleanup()
{
    // The users must hear of the deletion while they are still linked and before the base class
    // cleans up. The nodes belong to the users, so clearing the list just unlinks them.
    NotifyObjectUsers(kDidDeleteBillboard);
    m_ObjectUsers.clear();
    Super::MainThreadCleanup();
}

void BillboardAsset::SetBound(float& field, float value)
{
    // Storing an equal value sends nothing, which spares the users needless bounds updates.
    if (field == value)
        return;
    field = value;
    NotifyObjectUsers(kDidModifyBillboardBounds);
}

void BillboardAsset::SetWidth(float width)
{
    SetBound(m_Width, width);
}

void BillboardAsset::SetBottom(float bottom)
{
    SetBound(m_Bottom, bottom);
}

void BillboardAsset::SetHeight(float height)
{
    SetBound(m_Height, height);
}

void BillboardAsset::SetImages(const dynamic_array<Vector4f>& texCoords, const dynamic_array<uint8_t>& rotated)
{
    // The getters return references to these members, so a caller may pass an array back to its
    // own asset. Assigning it from its own range would read elements while they are being
    // replaced.
    if (&texCoords != &m_ImageTexCoords)
        m_ImageTexCoords.assign(texCoords.begin(), texCoords.end());
    if (&rotated != &m_Rotated)
        m_Rotated.assign(rotated.begin(), rotated.end());
}

void BillboardAsset::SetVertices(const dynamic_array<Vector2f>& vertices)
{
    if (&vertices != &m_Vertices)
        m_Vertices.assign(vertices.begin(), vertices.end());
}

void BillboardAsset::SetIndices(const dynamic_array<uint16_t>& indices)
{
    if (&indices != &m_Indices)
        m_Indices.assign(indices.begin(), indices.end());
}

BillboardDescriptor BillboardAsset::GetDescriptor() const
{
    // The pointers stay valid only until the arrays are next changed or freed. Whoever keeps the
    // descriptor longer has to copy the arrays, as the batch manager does.
    BillboardDescriptor d;
    d.width = m_Width;
    d.bottom = m_Bottom;
    d.height = m_Height;
    d.imageTexCoords = m_ImageTexCoords.data();
    d.imageRotated = m_Rotated.data();
    d.imageCount = static_cast<uint32_t>(m_ImageTexCoords.size());
    d.vertices = m_Vertices.data();
    d.vertexCount = static_cast<uint32_t>(m_Vertices.size());
    d.indices = m_Indices.data();
    d.indexCount = static_cast<uint32_t>(m_Indices.size());
    d.materialInstanceID = m_Material.GetInstanceID();
    // The flags are read per image: arrays of different lengths leave none,
    // which keeps the asset from being drawn.
    if (m_Rotated.size() != m_ImageTexCoords.size())
        d.imageRotated = nullptr;
    return d;
}

void BillboardAsset::NotifyObjectUsers(const MessageIdentifier& message)
{
    MessageData data;
    data.SetPointer(this, kBillboardAssetClassID);
    for (UserNode* node = m_ObjectUsers.front(); node != m_ObjectUsers.end();)
    {
        // A handler may unlink its own node, but not the one after it: that successor is already
        // held here and is visited next.
        UserNode* next = node->GetNext();
        if (Object* user = node->GetData())
            Vezod::SendMessageDirect(*user, message, data);
        node = next;
    }
}

const char* FindBadBillboardGeometry(const BillboardDescriptor& d)
{
    if (d.imageCount != 0 && d.imageRotated == nullptr)
        return "its image texture coordinates and rotated flags differ in length";
    // With 4 vertices the indices 0 to 3 pass and 4 is refused. The returned text is a literal, so
    // the caller must not free it.
    for (uint32_t i = 0; i < d.indexCount; ++i)
        if (d.indices[i] >= d.vertexCount)
            return "an index is past its vertices";
    return nullptr;
}
