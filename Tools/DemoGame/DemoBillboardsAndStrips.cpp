/*
 * Turns lines of a demo description into plain specs, and those specs into engine objects:
 * billboard assets, a generated picture, and billboard, line and trail renderers. The parse
 * functions read words from a stream into a spec and, on refusal, return false with a message;
 * they create no engine object. The make and add functions later take a checked spec with the
 * instance IDs chosen by the caller and return the new object, or null when it cannot be produced.
 * Objects refer to materials and billboard assets by instance ID alone, so the two stages share
 * nothing but the specs and those IDs.
 */
#include "Tools/DemoGame/DemoBillboardsAndStrips.h"

#include <cstdio>
#include <utility>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Sprites/BillboardAsset.h"
#include "Runtime/Sprites/BillboardRenderer.h"
#include "Runtime/Sprites/LineRenderer.h"
#include "Runtime/Sprites/TrailRenderer.h"
#include "Runtime/Textures/Texture2D/Texture2D.h"
#include "Tools/DataFolderBuilder/TextureWriter.h"

namespace
{
// The cast is unchecked and relies on the class ID coming from the same T. Reset runs here, before
// the caller's setters, so it cannot undo the values they write. A null result is passed on for
// the caller to test.
template<class T>
T* ProduceReset(int instanceID)
{
    T* object = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), instanceID, kMemBaseObject, kCreateObjectDefault));
    if (object != nullptr)
        object->Reset();
    return object;
}

// A count, then that many groups read by each(); false when the count is
// missing, negative or larger than the limit, or a group is short.
template<class Each>
bool ReadCounted(std::istringstream& words, int limit, Each each)
{
    // The callback reads from the same stream through its capture, so a failed group leaves the
    // stream partway through the line, and groups already stored stay stored. A count of 0
    // succeeds without a call.
    int count = 0;
    if (!(words >> count) || count < 0 || count > limit)
        return false;
    for (int i = 0; i < count; ++i)
        if (!each())
            return false;
    return true;
}

// Reads one colour as a single word such as 255,128,0,255, so blanks inside it are refused. The
// colour is written only on success.
bool ReadColor(std::istringstream& words, ColorRGBA32& color)
{
    std::string text;
    int r, g, b, a;
    char end;
    // The trailing %c catches leftovers: "1,2,3,4" converts four values, while "1,2,3,4x" converts
    // five and is refused.
    if (!(words >> text) || std::sscanf(text.c_str(), "%d,%d,%d,%d%c", &r, &g, &b, &a, &end) != 4)
        return false;
    // Checked before the narrowing below, where 256 would wrap to 0.
    for (int value : {r, g, b, a})
        if (value < 0 || value > 255)
            return false;
    color = ColorRGBA32(uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a));
    return true;
}

const char kBillboardImages[] = "billboard-images";
constexpr int kImageSide = 8;
constexpr int kImageCount = 8;

// The colours of the picture's images: the top half, and the left quarter of
// the bottom half. The last image is never drawn: it shows in magenta where a
// wrong image is picked.
const ColorRGBA32 kImageTops[kImageCount] = {{230, 60, 50, 255},  {60, 180, 70, 255},  {70, 110, 230, 255}, {240, 200, 40, 255},
                                             {200, 80, 220, 255}, {40, 200, 200, 255}, {250, 140, 30, 255}, {255, 0, 255, 255}};
const ColorRGBA32 kImageBottoms[kImageCount] = {{120, 20, 20, 255}, {20, 90, 30, 255},  {20, 40, 120, 255}, {130, 100, 10, 255},
                                                {100, 30, 110, 255}, {10, 100, 100, 255}, {130, 60, 10, 255}, {255, 0, 255, 255}};
}  // namespace

// Expects the stream to stand at the material path; asset.path is not set here. The sections must
// come in the order images, cut, triangles. Lists are appended to, so the asset should arrive with
// empty ones, and after a failure it may be partly filled.
bool ParseDemoBillboardAsset(std::istringstream& words, DemoBillboardAsset& asset, std::string& error)
{
    std::string keyword;
    if (!(words >> asset.material >> asset.width >> asset.height >> asset.bottom))
    {
        error = "billboard needs a path, a material path, a width, a height and a bottom";
        return false;
    }
    if (!(words >> keyword) || keyword != "images" || !ReadCounted(words, 32, [&]() {
            Vector4f rect;
            int rotated;
            if (!(words >> rect.x >> rect.y >> rect.z >> rect.w >> rotated) || (rotated != 0 && rotated != 1))
                return false;
            // Pushed in pairs, so that images[i] and rotated[i] describe the same image;
            // MakeDemoBillboardAsset walks both with one index.
            asset.images.push_back(rect);
            asset.rotated.push_back(uint8_t(rotated));
            return true;
        }))
    {
        error = "billboard: \"images\" needs a count of at most 32 and x, y, width, height and a rotated flag (0 or 1) for each";
        return false;
    }
    if (!(words >> keyword) || keyword != "cut" || !ReadCounted(words, 65535, [&]() {
            Vector2f vertex;
            if (!(words >> vertex.x >> vertex.y))
                return false;
            asset.cutout.push_back(vertex);
            return true;
        }))
    {
        error = "billboard: \"cut\" needs a count and x and y for each cut-out vertex";
        return false;
    }
    // The count is of indices, not triangles: with four cut-out vertices, "triangles 6 0 1 2 0 2
    // 3" gives two triangles. Each index is checked against the vertices just read, which is why
    // the cut comes first. At most 65535 vertices means the highest index is 65534, which fits
    // uint16_t.
    if (!(words >> keyword) || keyword != "triangles" || !ReadCounted(words, 65535, [&]() {
            int index;
            if (!(words >> index) || index < 0 || size_t(index) >= asset.cutout.size())
                return false;
            asset.indices.push_back(uint16_t(index));
            return true;
        }) || asset.indices.size() % 3 != 0)
    {
        error = "billboard: \"triangles\" needs a count (a multiple of 3) and that many indices of cut-out vertices";
        return false;
    }
    // All sections are complete here, so one more word means a wrong count or a stray setting.
    if (words >> keyword)
    {
        error = "billboard: unexpected \"" + keyword + "\" after the triangles";
        return false;
    }
    return true;
}

bool ParseDemoLine(std::istringstream& words, DemoLine& line, std::string& error)
{
    if (!(words >> line.material))
    {
        error = "line-renderer needs an object and a material path";
        return false;
    }
    // Settings may come in any order or not at all; those left out keep the values the line came
    // with, and a repeated one overwrites the earlier. A "widths" without two numbers ends in the
    // same error as an unknown word.
    for (std::string word; words >> word;)
    {
        if (word == "local")
            line.worldSpace = false;
        else if (!(word == "widths" && (words >> line.startWidth >> line.endWidth)))
        {
            error = "line-renderer: bad or unknown setting \"" + word + "\"";
            return false;
        }
    }
    return true;
}

bool ParseDemoTrail(std::istringstream& words, DemoTrail& trail, std::string& error)
{
    if (!(words >> trail.material))
    {
        error = "trail-renderer needs an object and a material path";
        return false;
    }
    for (std::string word; words >> word;)
    {
        // Stays false for an unknown word, so that and a setting with bad values share the error
        // below.
        bool read = false;
        if (word == "time")
            read = static_cast<bool>(words >> trail.time) && trail.time >= 0.0f;
        else if (word == "widths")
            read = static_cast<bool>(words >> trail.startWidth >> trail.endWidth);
        else if (word == "min-distance")
            read = static_cast<bool>(words >> trail.minVertexDistance) && trail.minVertexDistance >= 0.0f;
        else if (word == "colors")
        {
            read = true;
            // After the first bad colour the && stops further reading, and the remaining entries
            // keep their old values.
            for (ColorRGBA32& color : trail.colors)
                read = read && ReadColor(words, color);
            trail.hasColors = read;
        }
        if (!read)
        {
            error = "trail-renderer: bad or unknown setting \"" + word + "\"";
            return false;
        }
    }
    return true;
}

bool IsDemoPictureSource(const std::string& source)
{
    return source == kBillboardImages;
}

// Fills the spec from scratch on success and leaves it alone on refusal. The size is the full
// width in texels, 8 * 8 = 64; the height is one image, 8.
bool ParseDemoPictureSpec(const std::string& className, const std::string& path, const std::string& options, TextureSpec& spec,
                          std::string& error)
{
    if (className != "Texture2D" || !options.empty())
    {
        error = std::string("the picture \"") + kBillboardImages + "\" is a Texture2D of its own size, without options";
        return false;
    }
    spec = TextureSpec();
    spec.className = className;
    // The name is the part after the last slash. Without a slash rfind gives npos, and npos + 1
    // wraps to 0, so the whole path is the name.
    spec.name = path.substr(path.rfind('/') + 1);
    spec.source = kBillboardImages;
    spec.size = kImageSide * kImageCount;
    return true;
}

bool IsDemoPicture(const TextureSpec& spec)
{
    return spec.className == "Texture2D" && spec.source == kBillboardImages;
}

// Draws eight 8 by 8 images side by side in a 64 by 8 texture. The size comes from the constants,
// and only the name is taken from the spec. Error is set whenever null is returned.
Object* MakeDemoPicture(const TextureSpec& spec, int instanceID, std::string& error)
{
    Texture2D* texture = ProduceReset<Texture2D>(instanceID);
    if (texture == nullptr || !texture->InitTexture(kImageSide * kImageCount, kImageSide, kTexFormatARGB32, 0))
    {
        // Produced but not initialised: it must be destroyed here, since the caller gets only null
        // and could not do it.
        if (texture != nullptr)
            DestroySingleObject(texture);
        error = "the picture's texture cannot be made";
        return nullptr;
    }
    std::vector<ColorRGBA32> texels;
    // Rows outside, columns inside, 64 * 8 = 512 texels in all; y = 0 is the lowest row of an
    // upright image.
    for (int y = 0; y < kImageSide; ++y)
        for (int x = 0; x < kImageSide * kImageCount; ++x)
        {
            const int image = x / kImageSide;
            // The texel's place in the image as drawn: across and up, 0 to 1.
            float across = (x % kImageSide + 0.5f) / kImageSide, up = (y + 0.5f) / kImageSide;
            // Images 4 to 7 are stored turned, with the axes swapped. At x = 38, y = 1 the cell is
            // image 4, across is 0.8125 and up 0.1875; swapped, up is 0.8125 and the texel gets
            // the top colour. The same place in image 0 (x = 6, y = 1) is transparent.
            if (image >= 4)
                std::swap(across, up);
            if (up >= 0.5f)
                texels.push_back(kImageTops[image]);
            else if (across < 0.5f)
                texels.push_back(kImageBottoms[image]);
            else
                texels.push_back(ColorRGBA32(0, 0, 0, 0));
        }
    texture->SetPixels32(0, texels.data(), static_cast<int>(texels.size()));
    // One texel an image cell: read exactly, never blended with a neighbour.
    texture->GetSettings().m_FilterMode = kTexFilterNearest;
    texture->GetSettings().m_WrapMode = kTexWrapClamp;
    texture->SetName(spec.name.c_str());
    return texture;
}

// Expects a spec that ParseDemoBillboardAsset accepted: list lengths and index ranges are not
// checked again. The spec's vectors are copied into dynamic_array, the container the setters are
// given here.
Object* MakeDemoBillboardAsset(const DemoBillboardAsset& spec, int instanceID, int materialInstanceID)
{
    BillboardAsset* asset = ProduceReset<BillboardAsset>(instanceID);
    if (asset == nullptr)
        return nullptr;
    asset->SetName(spec.path.substr(spec.path.rfind('/') + 1).c_str());
    asset->SetWidth(spec.width);
    asset->SetHeight(spec.height);
    asset->SetBottom(spec.bottom);
    dynamic_array<Vector4f> images(kMemTempAlloc);
    dynamic_array<uint8_t> rotated(kMemTempAlloc);
    for (size_t i = 0; i < spec.images.size(); ++i)
    {
        images.push_back(spec.images[i]);
        rotated.push_back(spec.rotated[i]);
    }
    asset->SetImages(images, rotated);
    dynamic_array<Vector2f> cutout(kMemTempAlloc);
    for (const Vector2f& vertex : spec.cutout)
        cutout.push_back(vertex);
    asset->SetVertices(cutout);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    for (uint16_t index : spec.indices)
        indices.push_back(index);
    asset->SetIndices(indices);
    asset->SetMaterial(MaterialReference(materialInstanceID));
    return asset;
}

// Returns null, with the game object unchanged, when the renderer cannot be produced; there is no
// error text, so the caller has to report it. The same holds for the line and trail versions
// below.
Object* AddDemoBillboardRenderer(Vezod::GameObject& gameObject, int instanceID, int assetInstanceID)
{
    BillboardRenderer* renderer = ProduceReset<BillboardRenderer>(instanceID);
    if (renderer == nullptr)
        return nullptr;
    Vezod::GameObject::AddComponentInternal(gameObject, *renderer);
    renderer->SetBillboard(PPtr<BillboardAsset>(assetInstanceID));
    return renderer;
}

Object* AddDemoLineRenderer(Vezod::GameObject& gameObject, const DemoLine& spec, int instanceID, int materialInstanceID)
{
    LineRenderer* renderer = ProduceReset<LineRenderer>(instanceID);
    if (renderer == nullptr)
        return nullptr;
    Vezod::GameObject::AddComponentInternal(gameObject, *renderer);
    renderer->SetUseWorldSpace(spec.worldSpace);
    renderer->SetWidth(spec.startWidth, spec.endWidth);
    // One slot is made first, then slot 0 is filled.
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(MaterialReference(materialInstanceID), 0);
    return renderer;
}

Object* AddDemoTrailRenderer(Vezod::GameObject& gameObject, const DemoTrail& spec, int instanceID, int materialInstanceID)
{
    TrailRenderer* renderer = ProduceReset<TrailRenderer>(instanceID);
    if (renderer == nullptr)
        return nullptr;
    Vezod::GameObject::AddComponentInternal(gameObject, *renderer);
    renderer->SetTime(spec.time);
    renderer->SetStartWidth(spec.startWidth);
    renderer->SetEndWidth(spec.endWidth);
    renderer->SetMinVertexDistance(spec.minVertexDistance);
    // Without a "colors" setting SetColors is not called, and the gradient stays as Reset left it.
    if (spec.hasColors)
    {
        TrailGradient colors;
        for (int i = 0; i < 5; ++i)
            colors.keys[i] = spec.colors[i];
        renderer->SetColors(colors);
    }
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(MaterialReference(materialInstanceID), 0);
    return renderer;
}
