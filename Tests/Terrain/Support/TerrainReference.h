// The terrain pictures' independent reference: a heightmap drawn as its full
// grid (every cell two triangles, at full resolution, no level of detail) by
// plain GL in an EGL context of its own, with a program text the caller gives
// (a shader's "glcore " program, its "#ifdef VERTEX" and "#ifdef FRAGMENT"
// blocks), into a framebuffer of its own; colour and depth read back. The
// grid is made here from the heightmap's samples, with normals by the Sobel
// rule over them. Shared by the terrain GL tests, the player's screenshot
// test and vezod-terrain-view.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Heightmap;

namespace terrainref
{
struct GridVertex
{
    float position[3];
    float normal[3];
    float uv[2];
};

// One terrain: its vertices relative to its origin and where the origin is.
struct Grid
{
    std::vector<GridVertex> vertices;
    std::vector<uint32_t> indices;
    float origin[3] = {0, 0, 0};
};

// Vertex (x, z) at index x * height + z; cell (x, z) as (x, z) (x, z + 1)
// (x + 1, z + 1) and (x, z) (x + 1, z + 1) (x + 1, z).
Grid MakeFullGrid(const Heightmap& heightmap, const float origin[3]);

class Renderer
{
public:
    Renderer() = default;
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // False with a message when no context, target or program could be made.
    bool Init(const std::string& programText, int width, int height, std::string& error);
    // Clear, then every grid with glstate_matrix_mvp = worldToClip (column
    // major, GL's conventions) times the grid's translation, depth tested.
    // The caller's context is current again afterwards.
    void Draw(const std::vector<Grid>& grids, const float worldToClip[16], const float clear[4]);
    // RGBA rows, bottom row first; window depth (0 near to 1 far), bottom first.
    const std::vector<uint8_t>& Pixels() const { return m_Pixels; }
    const std::vector<float>& Depth() const { return m_Depth; }

private:
    void* m_Display = nullptr;
    void* m_Context = nullptr;
    unsigned m_Program = 0, m_Framebuffer = 0, m_Color = 0, m_DepthBuffer = 0, m_Vao = 0;
    int m_Width = 0, m_Height = 0;
    std::vector<uint8_t> m_Pixels;
    std::vector<float> m_Depth;
};

// A shader drawing a terrain's normals and v coordinate as colours, both
// sides: smooth across every triangle edge (a pixel given to the
// neighbouring triangle differs little), and from below a crack shows the
// clear colour behind the terrain. Its "glcore " program is the reference's.
extern const char kNormalsShader[];

// The text of the first "glcore " program of a shader's text.
std::string CoreProgramOf(const std::string& shaderText);
}  // namespace terrainref
