// Material assets for data folders, made as the player's own Material class so
// the builder's writer stores them through its Transfer.
//
// A material names its shader and textures by instance ID: in a file being
// written, the IDs its objects have there, so the writer stores them as
// references into the file. Its saved properties hold exactly the values given;
// the builder does not parse the shader, so none of its defaults is stored (the
// player merges them in when it loads the material).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"

class Object;

struct MaterialSpec
{
    struct TextureEntry
    {
        std::string property;
        // The texture as the description names it, and its instance ID, which
        // the caller finds for that name.
        std::string source;
        int texture = 0;
        Vector2f scale = Vector2f(1.0f, 1.0f);
        Vector2f offset = Vector2f(0.0f, 0.0f);
    };

    std::string name;
    // The shader's instance ID; 0 for none (the player then draws with its default shader).
    int shader = 0;
    std::vector<TextureEntry> textures;
    std::vector<std::pair<std::string, ColorRGBAf> > colors;
    std::vector<std::pair<std::string, float> > floats;
    std::vector<std::string> keywords;
    std::vector<std::pair<std::string, std::string> > tags;
    // -1: the shader's queue.
    int renderQueue = -1;
};

// The settings that follow a material's shader in a description, each a word
// and its values:
//   texture PROPERTY SOURCE [SCALE_X SCALE_Y [OFFSET_X OFFSET_Y]]
//   color PROPERTY R G B A      (as the user gives it: gamma space)
//   float PROPERTY VALUE
//   keyword NAME
//   tag NAME VALUE
//   queue N                     (0 to 5000)
// False with a reason; a property given twice is refused.
bool ParseMaterialSettings(const std::vector<std::string>& words, MaterialSpec& spec, std::string& error);
// A new material (kMemBaseObject, with an instance ID), or null with a reason.
Object* MakeMaterialAsset(const MaterialSpec& spec, std::string& error);
