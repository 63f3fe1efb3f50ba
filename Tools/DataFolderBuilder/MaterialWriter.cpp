/*
 * Reads material settings from a list of words into a MaterialSpec and makes a material object
 * from such a spec. ParseMaterialSettings only keeps a texture's source word, while
 * MakeMaterialAsset only reads the entry's texture reference, so the caller has to resolve one
 * into the other between the two calls. The spec's name and shader are likewise not set by the
 * parser. Both functions report failure through a reason in the error text.
 */
#include "Tools/DataFolderBuilder/MaterialWriter.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "Runtime/GraphicsDevice/Properties/FastPropertyName.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"

namespace
{
// Accepts a word only if all of it is one finite number; otherwise the value is left unchanged.
bool ParseFloat(const std::string& text, float& value)
{
    // strtof would stop at once on an empty word with end at the terminator, which the test below
    // would take for a valid 0.
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const float parsed = std::strtof(text.c_str(), &end);
    // Refuses trailing characters (1.5x), values out of float's range (1e50), and the words inf
    // and nan, which strtof itself accepts.
    if (*end != 0 || errno != 0 || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

// Looks at a word without consuming it, to tell whether an optional number follows or the next
// setting begins.
bool IsNumber(const std::string& text)
{
    float unused = 0.0f;
    return ParseFloat(text, unused);
}

// Takes `count` numbers from the words at `at`; false when there are fewer.
bool TakeFloats(const std::vector<std::string>& words, size_t& at, float* values, int count)
{
    // The position moves on with each number read, so after a failure it stands at the offending
    // word and the earlier values are already written.
    for (int i = 0; i < count; ++i, ++at)
    {
        if (at >= words.size() || !ParseFloat(words[at], values[i]))
            return false;
    }
    return true;
}

// Searches all three kinds, so a name used for a texture cannot be used again for a color or a
// float.
bool PropertyNamed(const MaterialSpec& spec, const std::string& property)
{
    for (const auto& texture : spec.textures)
        if (texture.property == property)
            return true;
    for (const auto& color : spec.colors)
        if (color.first == property)
            return true;
    for (const auto& value : spec.floats)
        if (value.first == property)
            return true;
    return false;
}

Rizuzev::FastPropertyName NameOf(const std::string& text)
{
    Rizuzev::FastPropertyName name;
    name.Init(text.c_str());
    return name;
}
}  // namespace

// Each setting takes its own words and leaves the position at the next setting's name. After a
// failure the settings read before the bad one remain in the spec.
bool ParseMaterialSettings(const std::vector<std::string>& words, MaterialSpec& spec, std::string& error)
{
    size_t at = 0;
    while (at < words.size())
    {
        const std::string setting = words[at++];
        if (setting == "texture" || setting == "color" || setting == "float")
        {
            if (at >= words.size())
            {
                error = setting + " needs a property name";
                return false;
            }
            const std::string property = words[at++];
            if (PropertyNamed(spec, property))
            {
                error = "the property " + property + " is given twice";
                return false;
            }
            if (setting == "texture")
            {
                MaterialSpec::TextureEntry entry;
                entry.property = property;
                if (at >= words.size())
                {
                    error = "texture " + property + " needs a texture";
                    return false;
                }
                entry.source = words[at++];
                // Scale, then offset, each a pair, both optional.
                for (Vector2f* pair : {&entry.scale, &entry.offset})
                {
                    // A word that is no number ends the optional part. In "texture _MainTex wood 2
                    // 2 color ..." the scale becomes (2, 2), and "color" stops the loop with the
                    // offset at its default. An offset can thus only be given after a scale.
                    if (at >= words.size() || !IsNumber(words[at]))
                        break;
                    // Once a pair has begun it must be complete: 2 2 0.5 is an error, not a scale
                    // with half an offset.
                    if (!TakeFloats(words, at, &pair->x, 1) || !TakeFloats(words, at, &pair->y, 1))
                    {
                        error = "texture " + property + ": a scale or offset needs two numbers";
                        return false;
                    }
                }
                spec.textures.push_back(entry);
            }
            else if (setting == "color")
            {
                float rgba[4];
                if (!TakeFloats(words, at, rgba, 4))
                {
                    error = "color " + property + " needs four numbers";
                    return false;
                }
                spec.colors.push_back({property, ColorRGBAf(rgba[0], rgba[1], rgba[2], rgba[3])});
            }
            else
            {
                float value = 0.0f;
                if (!TakeFloats(words, at, &value, 1))
                {
                    error = "float " + property + " needs a number";
                    return false;
                }
                spec.floats.push_back({property, value});
            }
        }
        else if (setting == "keyword")
        {
            if (at >= words.size())
            {
                error = "keyword needs a name";
                return false;
            }
            spec.keywords.push_back(words[at++]);
        }
        else if (setting == "tag")
        {
            // Both words are checked before either is read, so a tag name at the end of the list
            // is refused.
            if (at + 1 >= words.size())
            {
                error = "tag needs a name and a value";
                return false;
            }
            spec.tags.push_back({words[at], words[at + 1]});
            at += 2;
        }
        else if (setting == "queue")
        {
            char* end = nullptr;
            const long queue = at < words.size() ? std::strtol(words[at].c_str(), &end, 10) : -1;
            // The position is tested first because end is still null when there is no word. An
            // empty word needs its own test, as strtol would give 0 with nothing left over.
            // Numbers too large for a long are clamped and so fail the upper limit.
            if (at >= words.size() || *end != 0 || words[at].empty() || queue < 0 || queue > 5000)
            {
                error = "queue needs a number from 0 to 5000";
                return false;
            }
            spec.renderQueue = static_cast<int>(queue);
            ++at;
        }
        else
        {
            error = "unknown material setting \"" + setting + "\" (texture, color, float, keyword, tag or queue)";
            return false;
        }
    }
    return true;
}

// The order matters: Reset and the shader come first, then the property sheet is emptied, and only
// then are the spec's values written, so that nothing overwrites them. Returns null with a reason
// on failure.
Object* MakeMaterialAsset(const MaterialSpec& spec, std::string& error)
{
    Vezod::Material* material = static_cast<Vezod::Material*>(Object::Produce(kMaterialClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (material == nullptr)
    {
        error = "the material class is not registered";
        return nullptr;
    }
    material->Reset();
    material->SetName(spec.name.c_str());
    // The reference: the shader is not parsed in the builder, so no sheet is
    // built there.
    if (Object* shader = Object::IDToPointer(spec.shader))
    {
        // Reached only if the ID leads to an object; an ID that leads to none skips the shader
        // without an error.
        if (!shader->IsDerivedFrom(kShaderClassID))
        {
            // The caller gets only null, so the half-made material has to be destroyed here.
            DestroySingleObject(material);
            error = "the material's shader is no shader";
            return nullptr;
        }
        material->SetShader(static_cast<Shader*>(shader));
    }
    // Exactly the values given (a shader parsed by a device, as in tests, would
    // have put its defaults in).
    material->ClearProperties();
    material->GetSavedProperties() = VezodPropertySheet();
    material->SetCustomRenderQueue(spec.renderQueue);
    // A reference to the material's own sheet, so the entries below land in the material without
    // being set back.
    VezodPropertySheet& saved = material->GetSavedProperties();
    for (const MaterialSpec::TextureEntry& entry : spec.textures)
    {
        // The index operator creates the entry under the property's name, and all three of its
        // fields are then set from the spec.
        VezodPropertySheet::VezodTexEnv& texEnv = saved.m_TexEnvs[NameOf(entry.property)];
        texEnv.m_Texture = PPtr<Texture>(entry.texture);
        texEnv.m_Scale = entry.scale;
        texEnv.m_Offset = entry.offset;
    }
    for (const auto& color : spec.colors)
        saved.m_Colors[NameOf(color.first)] = color.second;
    for (const auto& value : spec.floats)
        saved.m_Floats[NameOf(value.first)] = value.second;
    material->SetShaderKeywordNames(spec.keywords);
    for (const auto& tag : spec.tags)
        material->SetOverrideTag(tag.first, tag.second);
    return material;
}
