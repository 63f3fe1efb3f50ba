// Presets of procedural materials: the input values as a small text in the
// substance preset format, written from every input and read back line by
// line, keyword by keyword (the reader is tolerant: what does not fit an
// input is skipped). And the lookup of a generated texture by name.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Substance/ProceduralMaterial.h"
#include "Runtime/Substance/ProceduralTexture.h"

// The text from the position to the next line feed (a carriage return stays
// in the line); the position moves past the line feed, or to the end.
std::string ProceduralPreset_getLine(std::string::const_iterator& position, const std::string& text)
{
    const std::string::const_iterator begin = position;
    while (position != text.end() && *position != '\n')
        ++position;
    std::string line(begin, position);
    if (position != text.end())
        ++position;
    return line;
}

// The comma-separated pieces of the attribute `key` of a line (the first
// occurrence of the key anywhere in it), their count returned.
int ProceduralPreset_parseValues(std::vector<std::string>& values, std::string key, std::string line)
{
    values.clear();
    const size_t found = line.find(key);
    if (found == std::string::npos)
        return 0;
    const std::string rest = line.substr(found + key.size());
    if (rest.size() <= 2 || rest[0] != '=' || rest[1] != '"')
        return 0;
    std::string piece;
    for (size_t i = 2; i < rest.size() && rest[i] != '"'; ++i)
    {
        if (rest[i] == ',')
        {
            values.push_back(piece);
            piece.clear();
        }
        else
            piece += rest[i];
    }
    if (!piece.empty())
        values.push_back(piece);
    return static_cast<int>(values.size());
}

std::string ProceduralMaterial::GetPreset() const
{
    std::string text = "<sbspresets formatversion=\"1.0\" count=\"1\">\n <sbspreset pkgurl=\"\" description=\"\" label=\"\">\n";
    for (const SubstanceInput& input : m_MaterialData.m_Inputs)
    {
        // Names come from the graph and go into an attribute as they are: one
        // with a quote or a line feed would break the text, so it is left out.
        if (input.name.find('"') != std::string::npos || input.name.find('\n') != std::string::npos)
            continue;
        std::string value;
        const int count = SubstanceScalarCount(input.internalType);
        for (int c = 0; c < count; ++c)
        {
            if (c > 0)
                value += ",";
            value += IsSubstanceIntegerType(input.internalType) ? Format("%d", SubstanceFloatToInt(input.value.scalar[c]))
                                                                 : Format("%f", static_cast<double>(input.value.scalar[c]));
        }
        text += Format(" <presetinput identifier=\"%s\" uid=\"%d\" type=\"%d\" value=\"%s\"/>\n", input.name.c_str(),
                       static_cast<int>(input.internalIdentifier), input.internalType, value.c_str());
    }
    text += " </sbspreset>\n</sbspresets>\n";
    return text;
}

bool ProceduralMaterial::SetPreset(const std::string& preset)
{
    std::string::const_iterator position = preset.begin();
    std::string line = ProceduralPreset_getLine(position, preset);
    if (line.find("formatversion=\"1.0\"") == std::string::npos)
        return false;
    std::vector<std::string> values;
    while (position != preset.end() && line.find("/sbspreset") == std::string::npos)
    {
        line = ProceduralPreset_getLine(position, preset);
        if (line.find("presetinput") == std::string::npos)
            continue;
        if (ProceduralPreset_parseValues(values, "identifier", line) != 1)
            continue;
        const std::string name = values[0];
        const SubstanceInput* input = FindSubstanceInput(name);
        if (input == nullptr || name == "$normalformat" || name == "$outputsize")
            continue;
        if (ProceduralPreset_parseValues(values, "type", line) != 1)
            continue;
        const int type = std::atoi(values[0].c_str());
        if (type != input->internalType || type == 5)
            continue;
        const int count = SubstanceScalarCount(type);
        if (count == 0 || ProceduralPreset_parseValues(values, "value", line) != count)
            continue;
        float scalars[4] = {0, 0, 0, 0};
        for (int c = 0; c < count; ++c)
            scalars[c] = static_cast<float>(std::atof(values[static_cast<size_t>(c)].c_str()));
        SetSubstanceVector(name, Vector4f(scalars[0], scalars[1], scalars[2], scalars[3]));
    }
    RebuildTextures();
    return true;
}

ProceduralTexture* ProceduralMaterial::GetGeneratedTexture(const std::string& name) const
{
    for (const PPtr<ProceduralTexture>& entry : m_Textures)
    {
        ProceduralTexture* texture = entry;
        if (texture != nullptr && name == texture->GetName())
            return texture;
    }
    return nullptr;
}
