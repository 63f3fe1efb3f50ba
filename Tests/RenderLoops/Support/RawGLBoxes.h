// A reference renderer of its own, written against plain GL and GLM only: it
// draws lit boxes with a given GLSL 4.1 program (the text a shader pass
// carries, with its "#ifdef VERTEX" and "#ifdef FRAGMENT" blocks) in an EGL
// context of its own, into a framebuffer of its own, and reads the pixels
// back. The render loops' images are held against it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace rawgl
{
struct Box
{
    glm::vec3 position;
    glm::vec4 color;
};

struct BoxScene
{
    int width = 64, height = 64;
    glm::vec3 cameraPosition{0.0f};
    glm::quat cameraRotation{1.0f, 0.0f, 0.0f, 0.0f};
    float fieldOfView = 60.0f, nearPlane = 0.3f, farPlane = 1000.0f;
    // The sun: its rotation (it shines along rotation * +z) and colour times intensity.
    glm::quat lightRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 lightColor{1.0f};
    glm::vec4 clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    float boxSize = 1.0f;
    std::vector<Box> boxes;
};

class BoxRenderer
{
public:
    BoxRenderer() = default;
    ~BoxRenderer();
    BoxRenderer(const BoxRenderer&) = delete;
    BoxRenderer& operator=(const BoxRenderer&) = delete;

    // False with a message when no context, target or program could be made.
    bool Init(const std::string& programText, int width, int height, std::string& error);
    // One frame: clear, every box, and glFinish. The caller's context is current again after.
    void Draw(const BoxScene& scene);
    // RGBA rows, bottom row first.
    std::vector<uint8_t> ReadPixels();

private:
    void MakeCurrent();
    void Restore();

    void* m_Display = nullptr;
    void* m_Context = nullptr;
    void* m_Saved[4] = {};
    unsigned m_Program = 0, m_Framebuffer = 0, m_Color = 0, m_Depth = 0, m_Vao = 0, m_Buffers[2] = {}, m_White = 0;
    int m_Width = 0, m_Height = 0;
};

// The program text of the first "glcore " sub-program in a shader's text.
std::string FirstCoreProgram(const std::string& shaderText);
}  // namespace rawgl
