/*
 * Builds the component's own mesh from a shared, cached text layout and hands it to the renderer
 * beside it. Setters store a changed value and call ApplyToMesh, which asks TextMeshGenerator::Get
 * for the entry of the current settings and copies its mesh through a transform that scales, flips
 * and places it. SetupMeshRenderer, run when the component is added and when an active object
 * awakes, sets the mesh and, where needed, the material. The component owns its mesh and destroys
 * it in MainThreadCleanup; the cached entry is only borrowed.
 */
#include "Runtime/Text/TextMesh.h"

#include <cstring>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/Meshes/Mesh/Mesh.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Objects/Transfer/MathSerialization.h"
#include "Runtime/Objects/Transfer/PPtrTransfer.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"

namespace TextRenderingPrivate
{
VEZOD_IMPLEMENT_OBJECT_CLASS(TextMesh, kObjectClassFlagsNone)

namespace
{
void OnTextMeshDidAddComponent(void* receiver, int, MessageData&)
{
    static_cast<TextMesh*>(static_cast<Object*>(receiver))->DidAddComponent();
}

MeshRenderer* FindMeshRenderer(const Vezod::Component& component)
{
    Vezod::GameObject* owner = component.GetGameObjectPtr();
    if (owner == nullptr)
        return nullptr;
    return static_cast<MeshRenderer*>(owner->QueryComponentImplementation(kMeshRendererClassID));
}
}  // namespace

void RegisterClass_TextMesh()
{
    RegisterInitializeClassCallback(kTextMeshClassID, &TextMesh::RegisterClass, &TextMesh::InitializeClass, nullptr, &TextMesh::CleanupClass);
}

void TextMesh::InitializeClass()
{
    Vezod::GameObject::RegisterMessageHandler(kTextMeshClassID, kDidAddComponent, OnTextMeshDidAddComponent, kDidAddComponent.parameterClassId);
}

TextMesh::TextMesh(MemLabelId label, ObjectCreationMode mode) : Vezod::Component(label, mode) {}

TextMesh::~TextMesh() = default;

template<class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_RichText, "m_RichText");
    // Pads the stream after the bool, so that the font reference starts aligned. The component's
    // mesh isn't stored; AwakeFromLoad rebuilds it from these fields.
    transfer.Align();
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Color, "m_Color");
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(TextMesh)

void TextMesh::MainThreadCleanup()
{
    if (m_Mesh != nullptr)
    {
        DestroySingleObject(m_Mesh);
        m_Mesh = nullptr;
    }
    Super::MainThreadCleanup();
}

void TextMesh::Reset()
{
    Super::Reset();
    // Text, font, font size, style, rich text and colour keep their values, and the mesh isn't
    // rebuilt here.
    m_OffsetZ = 0;
    m_CharacterSize = 1;
    m_Anchor = 0;
    m_Alignment = 0;
    m_LineSpacing = 1;
    m_TabSize = 4;
}

void TextMesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
    {
        SetupMeshRenderer();
        ApplyToMesh();
    }
}

Mesh* TextMesh::GetMesh()
{
    // Made on first use and kept, so rebuilds refill the mesh the renderer already refers to. The
    // result is null if none can be produced, which ApplyToMesh checks.
    if (m_Mesh == nullptr)
    {
        m_Mesh = static_cast<Mesh*>(Object::Produce(kMeshClassID, 0, kMemBaseObject, kCreateObjectDefault));
        if (m_Mesh == nullptr)
            return nullptr;
        m_Mesh->Reset();
        m_Mesh->AwakeFromLoad(kDefaultAwakeFromLoad);
        m_Mesh->SetHideFlags(61);
    }
    return m_Mesh;
}

Font* TextMesh::GetFont() const
{
    if (Font* font = m_Font)
        return font;
    return GetDefaultTextFont();
}

void TextMesh::SetupMeshRenderer()
{
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActive())
        return;
    MeshRenderer* renderer = FindMeshRenderer(*this);
    if (renderer == nullptr)
        return;
    renderer->SetSharedMesh(PPtr<Mesh>(GetMesh()));
    // A material that resolves in slot 0 is left alone; the font's own goes in only when the slot
    // is missing or empty.
    if (renderer->GetMaterialCount() > 0 && renderer->GetMaterial(0).Resolve() != nullptr)
        return;
    Font* font = GetFont();
    if (font == nullptr)
        return;
    if (renderer->GetMaterialCount() < 1)
        renderer->SetMaterialCount(1);
    renderer->SetMaterial(MaterialReference(font->GetMaterial().GetInstanceID()), 0);
}

void TextMesh::ApplyToMesh()
{
    // Counted before the checks, so a call that ends early for want of a font counts too.
    ++m_RebuildCount;
    Mesh* mesh = GetMesh();
    Font* font = GetFont();
    if (mesh == nullptr || font == nullptr)
        return;
    UTF16String text(m_Text.c_str());
    // Character size and z offset aren't part of the key: texts that differ only in these share
    // one cached entry.
    TextMeshGenerator* cached =
        TextMeshGenerator::Get(text, font, static_cast<TextAnchor>(m_Anchor), static_cast<TextAlignment>(m_Alignment), 0.0f, m_TabSize,
                               m_LineSpacing, m_RichText, false, m_Color, 1.0f, m_FontSize, m_FontStyle);
    if (cached == nullptr || cached->GetMesh() == nullptr)
        return;
    const float W = cached->GetRect().width, H = cached->GetRect().height;
    // The negative width and doubled height make the anchor the origin. With W 100 and H 40, a
    // lower right anchor gives x = -100 and y = 80 - 40 = 40; the negative y scale below then lets
    // the text hang down from 40 to 0, before the factor k.
    Vector2f offset = cached->GetTextOffset(Rectf(0, 0, -W, 2 * H));
    // Gives back the shift for lines not aligned left: right alignment with a right anchor ends at
    // -100 + 100 = 0.
    if (cached->GetAlignment() == kCenter)
        offset.x += W / 2;
    else if (cached->GetAlignment() == kRight)
        offset.x += W;
    const float k = m_CharacterSize * font->GetPixelScale();
    Matrix4x4f transform;
    transform.SetTranslate(Vector3f(k * offset.x, k * offset.y, m_OffsetZ));
    transform.Scale(Vector3f(k, -k, k));
    // The cached mesh may serve other components with the same settings, so it is copied and left
    // unchanged.
    mesh->CopyTransformed(*cached->GetMesh(), transform);
    AABB bounds;
    TransformAABB(cached->GetMesh()->GetBounds(), transform, bounds);
    mesh->SetBounds(bounds);
    // A setter can come here before SetupMeshRenderer has run, as on an inactive object, so the
    // mesh is handed over again.
    if (MeshRenderer* renderer = FindMeshRenderer(*this))
        renderer->SetSharedMesh(PPtr<Mesh>(mesh));
}

namespace
{
// Saves a rebuild when the value is the same. A float NaN equals nothing, itself included, so
// setting it rebuilds each time.
template<class T>
bool StoreIfChanged(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}
}  // namespace

void TextMesh::SetText(const std::string& text)
{
    if (StoreIfChanged(m_Text, text))
        ApplyToMesh();
}
void TextMesh::SetFont(PPtr<Font> font)
{
    if (StoreIfChanged(m_Font, font))
        ApplyToMesh();
}
void TextMesh::SetFontSize(int size)
{
    if (StoreIfChanged(m_FontSize, size))
        ApplyToMesh();
}
void TextMesh::SetFontStyle(int style)
{
    if (StoreIfChanged(m_FontStyle, style))
        ApplyToMesh();
}
void TextMesh::SetAlignment(short alignment)
{
    if (StoreIfChanged(m_Alignment, alignment))
        ApplyToMesh();
}
void TextMesh::SetOffsetZ(float offset)
{
    if (StoreIfChanged(m_OffsetZ, offset))
        ApplyToMesh();
}
void TextMesh::SetAnchor(short anchor)
{
    if (StoreIfChanged(m_Anchor, anchor))
        ApplyToMesh();
}
void TextMesh::SetCharacterSize(float size)
{
    if (StoreIfChanged(m_CharacterSize, size))
        ApplyToMesh();
}
void TextMesh::SetLineSpacing(float spacing)
{
    if (StoreIfChanged(m_LineSpacing, spacing))
        ApplyToMesh();
}
void TextMesh::SetTabSize(float size)
{
    if (StoreIfChanged(m_TabSize, size))
        ApplyToMesh();
}
void TextMesh::SetRichText(bool richText)
{
    if (StoreIfChanged(m_RichText, richText))
        ApplyToMesh();
}
// The colour is part of the cache key, so a new one leads to another cached entry, unlike a new
// character size or z offset.
void TextMesh::SetColor(ColorRGBA32 color)
{
    if (std::memcmp(&m_Color, &color, sizeof(color)) == 0)
        return;
    m_Color = color;
    ApplyToMesh();
}
}  // namespace TextRenderingPrivate
