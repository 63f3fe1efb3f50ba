/*
 * Turns a camera setting text into a CameraSpec, and a CameraSpec into a Camera object.
 * ParseCameraSpec cuts the text at colons and hands each key and value to ApplyCameraKey, which
 * checks the value and stores it in a local spec. The caller's spec is replaced only once the
 * whole text has been accepted. MakeCamera is a separate step that copies a spec into a new object
 * without checking its ranges again.
 */
#include "Tools/DataFolderBuilder/CameraWriter.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Objects/ClassIDs.h"

namespace
{
bool Fail(std::string& error, const std::string& message)
{
    error = message;
    return false;
}

// Empty pieces between separators are kept, but one after a final separator is not: "a,,b," gives
// "a", "" and "b", and an empty text gives no pieces.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::stringstream stream(text);
    std::string piece;
    while (std::getline(stream, piece, separator))
        pieces.push_back(piece);
    return pieces;
}

// The number must take up the whole text, so "60x" fails. The value is written even then, so
// callers must not use it after a false answer.
bool ParseNumber(const std::string& text, float& value)
{
    char* end = nullptr;
    value = std::strtof(text.c_str(), &end);
    return !text.empty() && end != nullptr && *end == '\0';
}

bool ParseColor(const std::string& text, ColorRGBAf& color)
{
    const std::vector<std::string> parts = Split(text, ',');
    if (parts.size() != 3 && parts.size() != 4)
        return false;
    // Alpha stays 1 when only three parts are given.
    float values[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (size_t i = 0; i < parts.size(); ++i)
        if (!ParseNumber(parts[i], values[i]))
            return false;
    color = ColorRGBAf(values[0], values[1], values[2], values[3]);
    return true;
}

bool ApplyCameraKey(const std::string& key, const std::string& value, CameraSpec& spec)
{
    float number = 0.0f;
    if (key == "background")
        return ParseColor(value, spec.background);
    if (key == "viewport")
    {
        // x,y,width,height in viewport units.
        const std::vector<std::string> parts = Split(value, ',');
        if (parts.size() != 4)
            return false;
        float v[4];
        for (size_t i = 0; i < 4; ++i)
            if (!ParseNumber(parts[i], v[i]))
                return false;
        spec.viewport = Rectf(v[0], v[1], v[2], v[3]);
        return true;
    }
    // The keys from here on take one number. The culling mask passes this test too but is then
    // read again from the text, because a float cannot hold every 32-bit mask; base 0 lets "0xFF"
    // give 255.
    if (!ParseNumber(value, number))
        return false;
    // The range is tested before the cast, and the comparison refuses fractions: 2.5 casts to 2,
    // which differs. A known key with a refused value falls through to the final false, just like
    // an unknown key.
    if (key == "clear" && number >= 1.0f && number <= 4.0f && number == static_cast<int>(number))
        spec.clearFlags = static_cast<int>(number);
    else if (key == "fov")
        spec.fieldOfView = number;
    else if (key == "near")
        spec.nearClip = number;
    else if (key == "far")
        spec.farClip = number;
    else if (key == "depth")
        spec.depth = number;
    else if (key == "orthographic" && (number == 0.0f || number == 1.0f))
        spec.orthographic = number != 0.0f;
    else if (key == "size")
        spec.orthographicSize = number;
    else if (key == "path" && number >= -1.0f && number <= 3.0f && number == static_cast<int>(number))
        spec.renderingPath = static_cast<int>(number);
    else if (key == "enabled" && (number == 0.0f || number == 1.0f))
        spec.enabled = number != 0.0f;
    else if (key == "culling-mask" && number >= 0.0f)
        spec.cullingMask = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 0));
    else
        return false;
    return true;
}
}  // namespace

bool ParseCameraSpec(const std::string& text, CameraSpec& spec, std::string& error)
{
    CameraSpec parsed;
    if (text != "-")
        for (const std::string& piece : Split(text, ':'))
        {
            // The cut is at the first equals sign, so "fov=60" gives "fov" and "60". When a key is
            // repeated, the last value wins.
            const size_t equals = piece.find('=');
            if (equals == std::string::npos || !ApplyCameraKey(piece.substr(0, equals), piece.substr(equals + 1), parsed))
                return Fail(error, "bad or unknown camera setting \"" + piece + "\"");
        }
    spec = parsed;
    return true;
}

Camera* MakeCamera(const CameraSpec& spec, int instanceID)
{
    Camera* camera = static_cast<Camera*>(Object::Produce(kCameraClassID, instanceID, kMemBaseObject, kCreateObjectDefault));
    if (camera == nullptr)
        return nullptr;
    // Reset comes before the setters so that the spec's values have the last word.
    camera->Reset();
    camera->SetClearFlags(spec.clearFlags);
    camera->SetBackgroundColor(spec.background);
    camera->SetFov(spec.fieldOfView);
    camera->SetNear(spec.nearClip);
    camera->SetFar(spec.farClip);
    camera->SetDepth(spec.depth);
    camera->SetOrthographic(spec.orthographic);
    camera->SetOrthographicSize(spec.orthographicSize);
    camera->SetCullingMask(spec.cullingMask);
    camera->SetRenderingPath(spec.renderingPath);
    camera->SetNormalizedViewportRect(spec.viewport);
    camera->SetEnabled(spec.enabled);
    return camera;
}
