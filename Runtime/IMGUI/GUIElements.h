// The legacy screen-space GUI: elements placed by their transform in a
// camera's viewport (x and y in viewport units, z the drawing depth, scale a
// size in viewport units, plus a pixel inset), drawn after the camera's scene
// by the GUILayer on its game object, which also answers which element lies
// under a screen point. Camera pixels, y upwards.
#pragma once

#include <cstdint>
#include <set>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class Camera;
class Texture;
namespace Rizuzev
{
class PropertySheet;
}

// The abstract element (class 133): registered with the layers while active
// and enabled.
class GUIElement : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(GUIElement, Behaviour)

public:
    GUIElement(MemLabelId label, ObjectCreationMode mode);
    ~GUIElement() override;
    void ThreadedCleanup() {}

    void AddToManager() override;
    void RemoveFromManager() override;

    virtual void RenderGUIElement(const Rectf& cameraRect) = 0;
    // Camera pixels relative to the camera rectangle's lower-left corner.
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;
    // Left and bottom edges in, right and top edges out.
    bool HitTest(const Vector2f& point, const Rectf& cameraRect);
};

// The camera's layer of elements (class 92).
class GUILayer : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(GUILayer, Behaviour)

public:
    GUILayer(MemLabelId label, ObjectCreationMode mode);
    ~GUILayer() override;
    void ThreadedCleanup() {}
    void AddToManager() override {}
    void RemoveFromManager() override {}

    static void InitializeClass();
    static void CleanupClass();

    // Every registered element seen by the camera, by depth (smaller z first).
    void RenderGUILayer();
    // The topmost element under the screen point whose layer the camera sees
    // (layer 2 never), or null.
    GUIElement* HitTest(const Vector2f& screenPosition);

    // Elements recorded since the last render join or leave the set then.
    static void RecordElement(GUIElement& element, bool add);
    static void ApplyDelayedChanges();
    // The registered elements by instance ID; null outside the class's life.
    static const std::set<int>* RegisteredElements();
    static void CreateElementRegistry();
    static void DestroyElementRegistry();
};

// The textured element (class 131): a nine-slice image with a tint.
class GUITexture : public GUIElement
{
    VEZOD_DECLARE_OBJECT_CLASS(GUITexture, GUIElement)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    GUITexture(MemLabelId label, ObjectCreationMode mode);
    ~GUITexture() override;
    void ThreadedCleanup();

    static void InitializeClass() {}
    static void CleanupClass();

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    void RenderGUIElement(const Rectf& cameraRect) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;
    Rectf CalculateDrawBox(const Rectf& cameraRect) { return GetScreenRect(cameraRect); }

    void SetTexture(Texture* texture);
    Texture* GetTexture() const;
    void SetColor(const ColorRGBAf& color);
    const ColorRGBAf& GetColor() const { return m_Color; }

    int m_LeftBorder = 0;
    int m_RightBorder = 0;
    int m_TopBorder = 0;
    int m_BottomBorder = 0;
    Rectf m_PixelInset = Rectf(0, 0, 0, 0);

private:
    void BuildSheet();
    void DrawGUITexture(const Rectf& screenRect);
    void ReleaseSheet();

    PPtr<Texture> m_Texture;
    ColorRGBAf m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    Rizuzev::PropertySheet* m_Sheet = nullptr;
    int m_PrevTextureWidth = 0;
    int m_PrevTextureHeight = 0;
    int m_PrevTextureBaseLevel = 0;
};

void RegisterClass_GUIElement();
void RegisterClass_GUILayer();
void RegisterClass_GUITexture();
