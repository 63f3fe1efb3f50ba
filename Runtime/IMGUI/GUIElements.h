// The legacy screen-space GUI's drawing: the GUILayer on a camera's game
// object draws the registered elements (Runtime/Text/GUIElement.h) after the
// camera's scene and answers which element lies under a screen point; the
// textured element. Camera pixels, y upwards.
#pragma once

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Text/GUIElement.h"

class Camera;
class Texture;
namespace Rizuzev
{
class PropertySheet;
}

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

void RegisterClass_GUILayer();
void RegisterClass_GUITexture();
