// The built-in resources file the player ships, and the primitives a game's
// scripts create from it.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <regex>
#include <string>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Transfer/MemoryCacheReader.h"
#include "Runtime/Objects/Transfer/ResourceImage.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Tests/Platform/Player/PlayerPictures.h"
#include "Tests/Platform/Player/PlayerProcessSupport.h"

namespace
{
struct BuiltinRow
{
    const char* name;
    int classID;
    int64_t localIdentifier;
};

// The built-in resource table: every name engine code and game files may ask
// the shipped file for, with its class and its identifier in the file.
const BuiltinRow kBuiltinTable[] = {
    {"Internal-ErrorShader.shader", 48, 17},
    {"Camera-DepthNormalTexture.shader", 48, 62},
    {"Internal-PrePassCollectShadows.shader", 48, 64},
    {"Internal-CombineDepthNormals.shader", 48, 65},
    {"Internal-BlitCopy.shader", 48, 66},
    {"Internal-Clear.shader", 48, 68},
    {"Internal-Colored.shader", 48, 69},
    {"Internal-Flare.shader", 48, 102},
    {"Internal-Halo.shader", 48, 105},
    {"Internal-GUITextureClip.shader", 48, 9000},
    {"Internal-GUITextureClipText.shader", 48, 9001},
    {"Internal-GUITexture.shader", 48, 9002},
    {"Internal-GUITextureBlit.shader", 48, 9003},
    {"Font.shader", 48, 10101},
    {"Sprites-Default.shader", 48, 10753},
    {"Soft.psd", 28, 10001},
    {"Arial.ttf", 21, 10100},
    {"Arial.ttf", 128, 10102},
    {"Arial.ttf", 28, 10103},
    {"Sphere.fbx", 43, 10200},
    {"Cube.fbx", 43, 10202},
    {"Cylinder.fbx", 43, 10203},
    {"Plane.fbx", 43, 10204},
    {"Capsule.fbx", 43, 10205},
    {"New-Cylinder.fbx", 43, 10206},
    {"New-Sphere.fbx", 43, 10207},
    {"New-Capsule.fbx", 43, 10208},
    {"New-Plane.fbx", 43, 10209},
    {"Quad.fbx", 43, 10210},
    {"icosphere.fbx", 43, 10211},
    {"icosahedron.fbx", 43, 10212},
    {"pyramid.fbx", 43, 10213},
    {"EscToExit_back.png", 28, 10401},
    {"EscToExit_text.png", 28, 10402},
    {"WarningSign.psd", 28, 10411},
    {"Sprites-Default.mat", 21, 10754},
    {"GameSkin/GameSkin.guiskin", 114, 11000},
    {"DeveloperConsole", 115, 11998},
    {"UserAuthorizationDialog", 115, 11999},
    {"GUISkin", 115, 12001},
};
}  // namespace

// Every row of the table is in the file the player ships, as an object of the
// row's class: the 40 named rows and the GUI skin's 26 textures.
TEST(DemoBuiltinResources, TheShippedFileHoldsEveryObjectOfTheTable)
{
    const std::string path = std::string(VEZOD_DEMO_DATA_DIR) + "/../vezod default resources";
    const std::string contents = ReadPlayerFile(path);
    ASSERT_FALSE(contents.empty()) << path;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(contents.begin(), contents.end());
    SerializedFile* file = VEZOD_NEW(SerializedFile, kMemSerialization)();
    ResourceImageGroup noImages;
    ASSERT_EQ(SerializedFile::kOpened, file->InitializeRead(VEZOD_NEW(MemoryCacheReader, kMemFile)(bytes), noImages, kTransferBuiltinFile)) << path;
    std::vector<BuiltinRow> rows(std::begin(kBuiltinTable), std::end(kBuiltinTable));
    for (int64_t skinTexture = 11001; skinTexture <= 11026; ++skinTexture)
        rows.push_back(BuiltinRow{"a GUI skin texture", 28, skinTexture});
    ASSERT_EQ(66u, rows.size());
    for (const BuiltinRow& row : rows)
    {
        SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.localIdentifier));
        ASSERT_TRUE(file->IsAvailable(row.localIdentifier)) << "the file has no object of this identifier";
        EXPECT_EQ(row.classID, file->GetClassID(row.localIdentifier));
    }
    file->Release();
}

namespace
{
struct ShapeSeen
{
    int x = -1, y = -1;
    std::string mesh;
    int vertices = 0;
    std::string hit;
    float distance = 0.0f;
};

// A point of the picture, relative to a primitive's centre (y up, as screen
// positions are), is drawn when it is not the camera's black.
bool Drawn(const RgbPicture& picture, const ShapeSeen& shape, int dx, int dy)
{
    const int x = shape.x + dx, row = picture.height - 1 - (shape.y + dy);
    if (x < 0 || x >= picture.width || row < 0 || row >= picture.height)
        return false;
    const uint8_t* rgb = picture.At(x, row);
    return rgb[0] + rgb[1] + rgb[2] > 30;
}
}  // namespace

// A script creates each primitive type in a row, seen by an orthographic
// camera of its own (32 pixels a unit) that draws into a texture. Each gets
// its built-in mesh, draws its own outline (the sphere round, the capsule's
// ends round, the others square at the corners of their box, nothing between
// them), and stops a ray on its collider at its front.
TEST(PlayerProcess, EveryPrimitiveDrawsItsShapeAndStopsARay)
{
    PlayerBundle bundle("Primitives");
    const std::string data = bundle.Path() + "/Contents/Resources/Data";
    bundle.AddDemoData(data, true);
    bundle.UseScriptAssembly(data, VEZOD_PRIMITIVE_SHAPES_SCRIPTS);
    // Batch mode renders no camera: the player runs on an off-screen window,
    // as it does without a display (the variable is the child's alone).
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    PlayerProcess player(bundle, {});
    unsetenv("SDL_VIDEODRIVER");
    const bool ended = player.WaitForExit(kPlayerRunTimeout);
    const std::string output = player.Output();
    ASSERT_TRUE(ended) << output;
    EXPECT_EQ(0, player.ExitCode()) << EndOfOutputFirst(output);
    EXPECT_EQ(std::string::npos, output.find("could not be loaded from the resource file")) << output;
    EXPECT_EQ(std::string::npos, output.find("holds no object with the identifier")) << output;
    ASSERT_NE(std::string::npos, output.find("Primitives: picture written")) << EndOfOutputFirst(output);

    std::map<std::string, ShapeSeen> shapes;
    const std::regex meshLine("Primitives: (\\w+) has the mesh ([\\w-]+) of (\\d+) vertices");
    for (std::sregex_iterator it(output.begin(), output.end(), meshLine), end; it != end; ++it)
    {
        shapes[(*it)[1]].mesh = (*it)[2];
        shapes[(*it)[1]].vertices = std::stoi((*it)[3]);
    }
    const std::regex placeLine("Primitives: (\\w+) at (-?\\d+) (-?\\d+), ray (hit (\\w+) at ([0-9.]+)|missed)");
    for (std::sregex_iterator it(output.begin(), output.end(), placeLine), end; it != end; ++it)
    {
        ShapeSeen& shape = shapes[(*it)[1]];
        shape.x = std::stoi((*it)[2]);
        shape.y = std::stoi((*it)[3]);
        shape.hit = (*it)[5];
        shape.distance = (*it)[6].length() > 0 ? std::stof((*it)[6]) : 0.0f;
    }
    RgbPicture picture;
    // The script writes it into the data path, the bundle's Contents folder.
    ASSERT_TRUE(ReadRgbPng(bundle.Path() + "/Contents/primitives.png", picture)) << EndOfOutputFirst(output);
    ASSERT_EQ(384, picture.width);
    ASSERT_EQ(64, picture.height);

    struct Expected
    {
        const char* name;
        const char* mesh;
        // Half the drawn box in pixels, and whether its corners are drawn.
        int halfWidth, halfHeight;
        bool squareCorners;
        // Where the ray meets the collider's front, from the camera's plane.
        float distance;
    };
    const Expected expected[] = {
        {"Sphere", "New-Sphere", 16, 16, false, 9.5f},  {"Capsule", "New-Capsule", 8, 16, false, 9.75f},
        {"Cylinder", "New-Cylinder", 8, 16, true, 9.75f}, {"Cube", "Cube", 16, 16, true, 9.5f},
        {"Plane", "New-Plane", 16, 16, true, 10.0f},     {"Quad", "Quad", 16, 16, true, 10.0f},
    };
    ASSERT_EQ(6u, shapes.size()) << output;
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.name);
        const ShapeSeen& shape = shapes[e.name];
        EXPECT_EQ(e.mesh, shape.mesh);
        EXPECT_GT(shape.vertices, 3);
        EXPECT_EQ(e.name, shape.hit) << "the ray at it";
        EXPECT_NEAR(e.distance, shape.distance, 0.02f);
        // Inside: the centre and the middles of the four edges.
        const int w = e.halfWidth - 2, h = e.halfHeight - 2;
        for (const auto& point : {std::make_pair(0, 0), std::make_pair(w, 0), std::make_pair(-w, 0), std::make_pair(0, h), std::make_pair(0, -h)})
            EXPECT_TRUE(Drawn(picture, shape, point.first, point.second)) << point.first << " " << point.second;
        // The box's corners: drawn for square outlines (two pixels in), empty
        // for round ones (one pixel in, well outside the curve).
        const int cw = e.squareCorners ? w : w + 1, ch = e.squareCorners ? h : h + 1;
        for (const auto& corner : {std::make_pair(cw, ch), std::make_pair(-cw, ch), std::make_pair(cw, -ch), std::make_pair(-cw, -ch)})
            EXPECT_EQ(e.squareCorners, Drawn(picture, shape, corner.first, corner.second)) << corner.first << " " << corner.second;
        // Outside the box, and halfway to the next primitive.
        EXPECT_FALSE(Drawn(picture, shape, e.halfWidth + 4, 0));
        EXPECT_FALSE(Drawn(picture, shape, 32, 0));
    }
}
