// What the sprite tests share: the engine's classes and the renderer handlers
// registered once, a recording device, textures made from pixel blocks, and
// every object made here destroyed after the test.
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/GraphicsDevice/Caps/GraphicsCaps.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tests/GraphicsDevice/Support/RecordingGfxDevice.h"
#include "Tests/Renderers/RendererTestSupport.h"

class SpriteTest : public RendererTest
{
protected:
    // The player runs every class's initialisation at start-up; the renderer
    // test environment does not, so the sprite classes' run here once.
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // RGBA32 pixels, rows bottom first; readable (the pixels stay in memory).
    Texture2D& MakeTexture(int width, int height, const std::vector<ColorRGBA32>& pixels);
    // A width x height block, opaque where inside(x, y) is true, clear elsewhere.
    template<class Inside>
    static std::vector<ColorRGBA32> Block(int width, int height, Inside inside)
    {
        std::vector<ColorRGBA32> pixels(size_t(width) * size_t(height), ColorRGBA32(0, 0, 0, 0));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (inside(x, y))
                    pixels[size_t(y) * size_t(width) + size_t(x)] = ColorRGBA32(255, 255, 255, 255);
        return pixels;
    }
    // Made as scripts make it: reset, awakened, initialised, awakened again.
    Sprite& MakeSprite(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsPerUnit, SpriteMeshType meshType,
                       unsigned extrude = 1, const Vector4f& border = Vector4f(0, 0, 0, 0));
    Sprite& MakeEmptySprite();
    void Track(Object& object) { m_Objects.push_back(object.GetInstanceID()); }

    RecordingGfxDevice& Device() { return *m_Device; }

    std::vector<int> m_Objects;
    RecordingGfxDevice* m_Device = nullptr;
    GraphicsCaps m_SavedCaps;
};

// Twice the signed area of a triangle list over 2D points.
double TriangleListArea(const std::vector<Vector2f>& points, const std::vector<int>& indices);
