#include "Runtime/Core/Math/TextureAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"

// ---------------------------------------------------------------------------
// Services
// ---------------------------------------------------------------------------

VEZOD_INTERFACE_SLOT(AtlasImageServices, s_ImageServices, GetAtlasImageServices, SetAtlasImageServices);
VEZOD_INTERFACE_SLOT(AtlasDeviceCaps, s_DeviceCaps, GetAtlasDeviceCaps, SetAtlasDeviceCaps);

bool IsCompressedAtlasFormat(int format)
{
    return (format >= 10 && format <= 12) || (format >= 28 && format <= 36) || (format >= 41 && format <= 59);
}

// ---------------------------------------------------------------------------
// Packing tree
// ---------------------------------------------------------------------------

Node::Node() : Node(0.0f, 0.0f, 0.0f, 0.0f) {}

Node::Node(float x_, float y_, float width_, float height_)
    : left(nullptr), right(nullptr), x(x_), y(y_), width(width_), height(height_), taken(false)
{
}

Node::~Node() { DestroyChildren(); }

Node::Node(Node&& other) noexcept
    : left(other.left), right(other.right), x(other.x), y(other.y), width(other.width), height(other.height), taken(other.taken)
{
    other.left = other.right = nullptr;
}

Node& Node::operator=(Node&& other) noexcept
{
    if (this != &other)
    {
        DestroyChildren();
        left = other.left;
        right = other.right;
        x = other.x;
        y = other.y;
        width = other.width;
        height = other.height;
        taken = other.taken;
        other.left = other.right = nullptr;
    }
    return *this;
}

void Node::DestroyChildren()
{
    VEZOD_DELETE(left, kMemNewDelete);
    VEZOD_DELETE(right, kMemNewDelete);
}

Node* Node::InsertAtLeaf(float w, float h, float padding, bool alignToFour)
{
    Node* node = this;
    for (;;)
    {
        if (node->taken || w > node->width - padding + 0.5f || h > node->height - padding + 0.5f)
            return nullptr;
        float dw = node->width - w;
        float dh = node->height - h;
        if ((2.0f * padding >= dw && 2.0f * padding >= dh) || (alignToFour && dw < 4.0f && dh < 4.0f))
        {
            node->taken = true;
            return node;
        }

        // Split steps in whole pixels, so the free remainder starts on a pixel.
        int ws = (int)(w + padding);
        int hs = (int)(h + padding);
        if (alignToFour)
        {
            ws = (ws + 3) & ~3;
            hs = (hs + 3) & ~3;
        }
        if (dw > dh)
        {
            node->left = VEZOD_NEW(Node, kMemNewDelete)(node->x, node->y, w + padding, node->height);
            node->right = VEZOD_NEW(Node, kMemNewDelete)(node->x + ws, node->y, node->width - ws, node->height);
        }
        else
        {
            node->left = VEZOD_NEW(Node, kMemNewDelete)(node->x, node->y, node->width, h + padding);
            node->right = VEZOD_NEW(Node, kMemNewDelete)(node->x, node->y + hs, node->width, node->height - hs);
        }
        if (!node->left || !node->right)
            return nullptr;
        node = node->left;
    }
}

Node* Node::Insert(float w, float h, float padding, bool alignToFour)
{
    // Depth-first, left before right, with an explicit stack: trees of many small
    // rectangles grow deep along their right edges.
    Node* inlineStack[64];
    dynamic_array<Node*> overflow(kMemTempAlloc);
    int depth = 0;
    inlineStack[depth++] = this;
    while (depth > 0 || !overflow.empty())
    {
        Node* node;
        if (!overflow.empty())
        {
            node = overflow.back();
            overflow.pop_back();
        }
        else
            node = inlineStack[--depth];

        if (!node->left)
        {
            if (Node* placed = node->InsertAtLeaf(w, h, padding, alignToFour))
                return placed;
            continue;
        }
        Node* pending[2] = {node->right, node->left};
        for (Node* child : pending)
        {
            if (depth < 64 && overflow.empty())
                inlineStack[depth++] = child;
            else
                overflow.push_back(child);
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Rectangle atlases
// ---------------------------------------------------------------------------

namespace
{
bool ValidSizes(const dynamic_array<Vector2f>& sizes)
{
    for (const Vector2f& size : sizes)
        if (!(size.x >= 0.0f && size.y >= 0.0f))
            return false;
    return true;
}

// Keeps the aspect ratio while fitting the size into one atlas.
void ShrinkToAtlas(Vector2f& size, int atlasWidth, int atlasHeight)
{
    if ((float)atlasHeight * size.x > (float)atlasWidth * size.y)
    {
        float scale = (float)atlasWidth / size.x;
        size.x = (float)atlasWidth;
        size.y *= scale;
    }
    else
    {
        float scale = size.y > 0.0f ? (float)atlasHeight / size.y : 0.0f;
        size.y = (float)atlasHeight;
        size.x *= scale;
    }
}
} // namespace

bool PackAtlases(dynamic_array<Vector2f>& sizes, int atlasWidth, int atlasHeight, float padding,
                 dynamic_array<Vector2f>& positions, dynamic_array<int>& atlasIndices, int& atlasCount,
                 const bool* cancel)
{
    atlasCount = 0;
    if (!(padding >= 0.0f) || atlasWidth < 0 || atlasHeight < 0 || !ValidSizes(sizes))
        return false;
    if (sizes.empty())
        return true;

    positions.resize_initialized(sizes.size(), Vector2f(0.0f, 0.0f));
    atlasIndices.resize_initialized(sizes.size(), 0);
    dynamic_array<Node> atlases(kMemDynamicArray);

    for (size_t i = 0; i < sizes.size(); ++i)
    {
        Vector2f& size = sizes[i];
        Node* placed = nullptr;
        int index = 0;
        for (; index < (int)atlases.size(); ++index)
        {
            if (cancel && *cancel)
                return false;
            placed = atlases[index].Insert(size.x, size.y, padding, false);
            if (placed)
                break;
        }
        if (!placed)
        {
            if (cancel && *cancel)
                return false;
            atlases.emplace_back(0.0f, 0.0f, (float)atlasWidth, (float)atlasHeight);
            index = (int)atlases.size() - 1;
            placed = atlases[index].Insert(size.x, size.y, padding, false);
            if (!placed)
            {
                ShrinkToAtlas(size, atlasWidth, atlasHeight);
                placed = atlases[index].Insert(size.x, size.y, 0.0f, false);
            }
            if (!placed)
            {
                ErrorString("PackAtlases: a size could not be placed even in an empty atlas");
                return false;
            }
        }
        positions[i] = Vector2f(placed->x, placed->y);
        atlasIndices[i] = index;
    }
    atlasCount = (int)atlases.size();
    return true;
}

// ---------------------------------------------------------------------------
// Texture atlases
// ---------------------------------------------------------------------------

namespace
{
// A layout that still fails after this many shrink passes is given up.
const int kMaxShrinkPasses = 100;

struct AtlasSource
{
    int width;
    int height;
    Node* node;
};

// An edge above the maximum is halved until it fits.
int FitEdge(int edge, int maxEdge, bool& resized)
{
    while (edge > maxEdge && edge >= 5)
    {
        edge /= 2;
        resized = true;
    }
    return edge;
}

int NextPowerOfTwo(int v)
{
    int p = 1;
    while (p < v && p < (1 << 30))
        p <<= 1;
    return p;
}

struct AtlasPlan
{
    bool all16Bit = true;
    bool directCopy = true;
    bool dxt5 = false;
    bool mipmaps = false;
};

AtlasPlan AnalyseSources(AtlasTexture** textures, int count, bool anyResized)
{
    AtlasPlan plan;
    plan.directCopy = !anyResized;
    bool anyWithoutMipmaps = false;
    for (int i = 0; i < count; ++i)
    {
        int format = textures[i]->GetRawImageData() ? textures[i]->GetTextureFormat() : kAtlasFormatARGB32;
        if (format != kAtlasFormatARGB4444 && format != kAtlasFormatRGBA4444)
            plan.all16Bit = false;
        if (format != kAtlasFormatDXT1 && format != kAtlasFormatDXT5)
            plan.directCopy = false;
        if (format == kAtlasFormatDXT5)
            plan.dxt5 = true;
        if (textures[i]->HasMipMap())
            plan.mipmaps = true;
        else
            anyWithoutMipmaps = true;
    }
    if (plan.mipmaps && anyWithoutMipmaps)
        plan.directCopy = false;
    return plan;
}

// Packs every source into a fresh width x height tree; false at the first refusal.
bool TryLayout(Node& root, int width, int height, dynamic_array<AtlasSource>& sources, const dynamic_array<int>& order,
               int padding, bool alignToFour)
{
    root = Node(0.0f, 0.0f, (float)width, (float)height);
    for (int index : order)
    {
        AtlasSource& source = sources[index];
        source.node = root.Insert((float)source.width, (float)source.height, (float)padding, alignToFour);
        if (!source.node)
            return false;
    }
    return true;
}

size_t LevelOffset(const AtlasImageServices& services, int width, int height, int format, int level)
{
    size_t offset = 0;
    for (int l = 0; l < level; ++l)
        offset += services.CalculateImageSize(std::max(width >> l, 1), std::max(height >> l, 1), format);
    return offset;
}

void LogUnreadable(AtlasTexture* texture)
{
    char message[512];
    snprintf(message, sizeof(message),
             "Could not read texture data for texture '%s'. Make sure that Read/Write access is enabled in the texture importer advanced settings\n",
             texture->GetName());
    ErrorString(message);
}

// Copies the source's 4x4 blocks level by level while its place stays block-aligned.
void CopyBlocks(AtlasImageServices& services, AtlasTexture* atlas, int atlasWidth, int atlasHeight, AtlasTexture* texture,
                const AtlasSource& source)
{
    uint8_t* sourceData = texture->GetRawImageData();
    if (!sourceData)
    {
        LogUnreadable(texture);
        return;
    }
    int atlasFormat = atlas->GetTextureFormat();
    int sourceFormat = texture->GetTextureFormat();
    int blockBytes = atlasFormat == kAtlasFormatDXT1 ? 8 : 16;
    int levels = std::min(texture->CountDataMipmaps(), atlas->CountDataMipmaps());
    int x = (int)source.node->x, y = (int)source.node->y;
    int w = source.width, h = source.height;
    int nodeW = (int)source.node->width, nodeH = (int)source.node->height;
    for (int level = 0; level < levels; ++level)
    {
        int levelW = std::max(atlasWidth >> level, 1), levelH = std::max(atlasHeight >> level, 1);
        uint8_t* destination = atlas->GetRawImageData() + LevelOffset(services, atlasWidth, atlasHeight, atlasFormat, level) +
                               ((size_t)(y / 4) * (size_t)((levelW + 3) / 4) + (size_t)(x / 4)) * (size_t)blockBytes;
        const uint8_t* levelSource = sourceData + LevelOffset(services, source.width, source.height, sourceFormat, level);
        if (sourceFormat == atlasFormat)
            services.BlitCopyCompressedImage(atlasFormat, levelSource, w, h, destination, levelW, levelH, false);
        else
            services.BlitCopyCompressedDXT1ToDXT5(levelSource, w, h, destination, levelW, levelH);

        if (nodeW < 8 || nodeH < 8)
            break;
        x /= 2;
        y /= 2;
        w = std::max(w / 2, 4);
        h = std::max(h / 2, 4);
        nodeW /= 2;
        nodeH /= 2;
        if (x % 4 != 0 || y % 4 != 0)
            break;
    }
}

void CopyPixels(AtlasImageServices& services, AtlasTexture* atlas, AtlasTexture* texture, const AtlasSource& source,
                int padding, dynamic_array<uint8_t>& scratch)
{
    if (!texture->GetRawImageData())
    {
        LogUnreadable(texture);
        return;
    }
    int levels = std::min(texture->CountDataMipmaps(), atlas->CountDataMipmaps());
    int x = (int)source.node->x, y = (int)source.node->y;
    int w = std::max(std::min(source.width, (int)source.node->width - padding), 1);
    int h = std::max(std::min(source.height, (int)source.node->height - padding), 1);
    for (int level = 0; level < levels; ++level)
    {
        AtlasImageReference atlasLevel;
        if (!atlas->GetWriteImageReference(&atlasLevel, 0, level))
            return;
        AtlasImageReference target = services.ClipImage(atlasLevel, x >> level, y >> level, std::max(w >> level, 1),
                                                        std::max(h >> level, 1));
        AtlasImageReference pixels;
        if (!texture->GetWriteImageReference(&pixels, 0, level))
        {
            // Compressed or otherwise unaddressable sources are decoded level by level.
            pixels.width = std::max(texture->GetDataWidth() >> level, 1);
            pixels.height = std::max(texture->GetDataHeight() >> level, 1);
            pixels.rowBytes = pixels.width * 4;
            pixels.format = kAtlasFormatRGBA32;
            scratch.resize_uninitialized((size_t)pixels.rowBytes * (size_t)pixels.height);
            std::memset(scratch.data(), 0, scratch.size());
            pixels.pixels = scratch.data();
            texture->ExtractImage(&pixels, level);
        }
        int mode = pixels.width == target.width && pixels.height == target.height ? 0 : 2;
        services.BlitImage(target, pixels, mode);
    }
}

int ChooseAtlasFormat(const AtlasPlan& plan, const AtlasDeviceCaps& caps)
{
    if (plan.directCopy)
        return plan.dxt5 ? kAtlasFormatDXT5 : kAtlasFormatDXT1;
    if (plan.all16Bit && caps.IsFormatSupported(kAtlasFormatARGB4444))
        return kAtlasFormatARGB4444;
    if (plan.all16Bit && caps.IsFormatSupported(kAtlasFormatRGBA4444))
        return kAtlasFormatRGBA4444;
    return kAtlasFormatARGB32;
}

bool HaveServices()
{
    if (GetAtlasImageServices() && GetAtlasDeviceCaps())
        return true;
    ErrorString("Texture atlas packing needs the texture and graphics device services");
    return false;
}
} // namespace

bool PackTextureAtlas(AtlasTexture* atlas, int maxAtlasSize, int count, AtlasTexture** textures,
                      RectT<float>* rects, int padding, int textureOptions)
{
    if (!HaveServices())
        return false;
    AtlasImageServices& services = *GetAtlasImageServices();
    const int maxEdge = std::max(maxAtlasSize, 8);

    dynamic_array<AtlasSource> sources(kMemTempAlloc);
    sources.resize_uninitialized(count > 0 ? (size_t)count : 0);
    bool anyResized = false;
    long long totalArea = 0;
    for (int i = 0; i < count; ++i)
    {
        if (!textures[i])
        {
            ErrorString("Unable to pack texture atlas: a source texture is missing");
            return false;
        }
        sources[i].width = FitEdge(std::max(textures[i]->GetDataWidth(), 0), maxEdge, anyResized);
        sources[i].height = FitEdge(std::max(textures[i]->GetDataHeight(), 0), maxEdge, anyResized);
        sources[i].node = nullptr;
        totalArea += (long long)sources[i].width * sources[i].height;
    }
    // The first atlas edge comes from the summed area: without any area there is
    // nothing to lay out (and the height would divide by zero).
    if (totalArea <= 0)
    {
        ErrorString("Unable to pack texture atlas: no source texture has a non-zero size");
        return false;
    }
    AtlasPlan plan = AnalyseSources(textures, count, anyResized);

    dynamic_array<int> order(kMemTempAlloc);
    for (int i = 0; i < count; ++i)
        order.push_back(i);
    std::sort(order.begin(), order.end(), [&sources](int a, int b) {
        return (long long)sources[a].width * sources[a].height > (long long)sources[b].width * sources[b].height;
    });

    int width = std::min(NextPowerOfTwo((int)std::sqrt((double)totalArea)), maxEdge);
    int height = std::min(NextPowerOfTwo((int)std::min<long long>(totalArea / width, 1 << 30)), maxEdge);

    Node root;
    int shrinkPasses = 0;
    while (!TryLayout(root, width, height, sources, order, padding, plan.directCopy))
    {
        if (width == maxEdge && height == maxEdge)
        {
            if (++shrinkPasses > kMaxShrinkPasses)
                return false;
            for (AtlasSource& source : sources)
            {
                if (source.width > 4 && source.height > 4)
                {
                    source.width = source.width * 3 / 4;
                    source.height = source.height * 3 / 4;
                }
            }
            plan.directCopy = false;
        }
        // Doubling stops at the maximum edge, which need not be a power of two.
        else if (width == maxEdge)
            height = std::min(height * 2, maxEdge);
        else if (height == maxEdge)
            width = std::min(width * 2, maxEdge);
        else if (width < height)
            width = std::min(width * 2, maxEdge);
        else
            height = std::min(height * 2, maxEdge);
    }

    for (int i = 0; i < count; ++i)
    {
        const Node& node = *sources[i].node;
        float x0 = node.x / (float)width, y0 = node.y / (float)height;
        rects[i] = RectT<float>(x0, y0, ((float)sources[i].width + node.x) / (float)width - x0,
                                ((float)sources[i].height + node.y) / (float)height - y0);
    }

    int format = ChooseAtlasFormat(plan, *GetAtlasDeviceCaps());
    int flags = textureOptions | (plan.mipmaps ? kAtlasTextureCreateMipmap : 0);
    if (!atlas->InitTexture(width, height, format, flags, 1, -1))
    {
        ErrorString("Unable to init atlas texture");
        return false;
    }
    atlas->UnshareTextureData();
    if (uint8_t* data = atlas->GetRawImageData())
        std::memset(data, 0, atlas->GetRawImageDataSize());

    dynamic_array<uint8_t> scratch(kMemTempAlloc);
    for (int index : order)
    {
        if (plan.directCopy)
            CopyBlocks(services, atlas, width, height, textures[index], sources[index]);
        else
            CopyPixels(services, atlas, textures[index], sources[index], padding, scratch);
    }
    return true;
}

bool PackTextureAtlasSimple(AtlasTexture* atlas, int maxAtlasSize, int count, AtlasTexture** textures,
                            RectT<float>* rects, int padding, bool upload, bool makeNoLongerReadable)
{
    if (!HaveServices())
        return false;
    int maxEdge = std::min(maxAtlasSize, GetAtlasDeviceCaps()->GetMaxTextureSize());

    dynamic_array<AtlasTexture*> distinct(kMemTempAlloc);
    dynamic_array<int> remap(kMemTempAlloc);
    for (int i = 0; i < count; ++i)
    {
        int found = -1;
        if (textures[i])
        {
            for (int d = 0; d < (int)distinct.size() && found < 0; ++d)
                if (distinct[d] == textures[i])
                    found = d;
            if (found < 0)
            {
                found = (int)distinct.size();
                distinct.push_back(textures[i]);
            }
        }
        remap.push_back(found);
    }

    dynamic_array<RectT<float> > packed(kMemTempAlloc);
    packed.resize_initialized(distinct.size(), RectT<float>(0.0f, 0.0f, 0.0f, 0.0f));
    if (!distinct.empty() &&
        !PackTextureAtlas(atlas, maxEdge, (int)distinct.size(), distinct.data(), packed.data(), padding, 0))
        return false;
    for (int i = 0; i < count; ++i)
        rects[i] = remap[i] < 0 ? RectT<float>(0.0f, 0.0f, 0.0f, 0.0f) : packed[remap[i]];

    if (upload)
        UploadTextureAtlas(atlas, makeNoLongerReadable);
    return true;
}

void UploadTextureAtlas(AtlasTexture* atlas, bool makeNoLongerReadable)
{
    if (!IsCompressedAtlasFormat(atlas->GetTextureFormat()))
        atlas->RebuildMipMap();
    if (makeNoLongerReadable)
    {
        atlas->SetIsReadable(false);
        atlas->SetIsUnreloadable(false);
    }
    atlas->AwakeFromLoad(0);
}
