// Texture assets for data folders: 2D textures from PNG or JPEG files or from
// generated pictures, cube maps and volume textures from generated pictures,
// made as the player's own texture classes so the builder's writer stores them
// through their Transfer. The player's built-in textures ("Soft.psd",
// "EscToExit_back.png", "EscToExit_text.png", "WarningSign.psd") are among the
// generated pictures.
#pragma once

#include <string>

class Object;

struct TextureSpec
{
    // "Texture2D", "Cubemap" or "Texture3D".
    std::string className;
    std::string name;
    // A PNG or JPEG file (2D textures), or a generated picture: "checker"
    // (2D), "spot" (2D, the soft spot-light cookie, alpha only), "panel" (2D,
    // a dark half-clear panel with rounded corners), "escape-text" (2D, "ESC
    // TO EXIT" in white on clear, as wide as the size and an eighth as high),
    // "warning" (2D, a yellow warning triangle), "sheet" (2D, four frames of
    // a particle sheet, one a quadrant, sampled without filtering), "faces" (cube: each face its
    // own colour), "gradient" (volume: red, green and blue rising along x, y
    // and z).
    std::string source;
    int size = 16;
    bool mipMaps = false;
    // 2D textures are stored DXT-compressed.
    bool compress = false;
};

// "CLASS:NAME:SOURCE[:SIZE][:mipmaps][:dxt]"; false with a reason.
bool ParseTextureSpec(const std::string& text, TextureSpec& spec, std::string& error);
// A new object (kMemBaseObject) with the given instance ID (a new one for 0, as
// for an object only written; a file's own ID for one its objects refer to),
// or null with a reason. The texture keeps its pixels readable by scripts.
Object* MakeTexture(const TextureSpec& spec, std::string& error, int instanceID = 0);
