/*
 * Parses the texts that describe lights, fog and ambient light, and makes Light and RenderSettings
 * objects from the resulting specs. Each of the three spec parsers works on a local copy and
 * assigns it to the caller's spec only on success, so a failed parse leaves that spec as it was.
 * ParseLightSpec starts from a default spec, while the fog and ambient parsers start from the
 * caller's, so both can be applied to one RenderSettingsSpec in either order. The Make functions
 * take a spec as it is and answer null when the object cannot be produced.
 */
#include "Tools/DataFolderBuilder/LightWriter.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "Runtime/Objects/Object.h"

namespace
{
// Keeps empty pieces, also at the end: "a,,b," gives "a", "", "b" and "". The result has at least
// one piece even for an empty text, which ParseLightSpec relies on when it reads pieces[0].
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        pieces.push_back(text.substr(start, at - start));
    pieces.push_back(text.substr(start));
    return pieces;
}

// Splits at runs of whitespace, so there are no empty words, and a blank text gives an empty list.
std::vector<std::string> Words(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

bool ParseFloat(const std::string& text, float& value)
{
    char* end = nullptr;
    const float parsed = std::strtof(text.c_str(), &end);
    // The test for an empty text is needed because strtof then stops at the terminator, which
    // looks like a full match. Infinity, NaN and numbers too large for a float, such as "1e999",
    // are refused, and value is left alone.
    if (text.empty() || *end != 0 || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool ParseInt(const std::string& text, long long& value)
{
    char* end = nullptr;
    // Base 0 takes the base from the prefix: "0x10" gives 16 and "010" gives 8. A number too large
    // for the type is clamped to its limit, which the range checks in ApplyLightKey then refuse.
    const long long parsed = std::strtoll(text.c_str(), &end, 0);
    if (text.empty() || *end != 0)
        return false;
    value = parsed;
    return true;
}

// "R,G,B" or, with alpha allowed, "R,G,B,A" (alpha 1 when left out).
bool ParseColor(const std::string& text, bool allowAlpha, ColorRGBAf& color)
{
    const std::vector<std::string> parts = Split(text, ',');
    if (parts.size() != 3 && !(allowAlpha && parts.size() == 4))
        return false;
    // The fourth value stands when alpha is left out. The parts are gathered here first, so color
    // changes only if they all parse.
    float values[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (size_t i = 0; i < parts.size(); ++i)
        if (!ParseFloat(parts[i], values[i]))
            return false;
    color = ColorRGBAf(values[0], values[1], values[2], values[3]);
    return true;
}

bool Fail(std::string& error, const std::string& reason)
{
    error = reason;
    return false;
}

// Stores one setting and answers false for an unknown key or a refused value, leaving the spec
// unchanged. Keys that take a colour or a fraction are dealt with first, since the integer parse
// further down would refuse their values.
bool ApplyLightKey(const std::string& key, const std::string& value, LightSpec& spec)
{
    float number = 0.0f;
    long long whole = 0;
    if (key == "color")
        return ParseColor(value, true, spec.color);
    if (key == "shadow-strength")
    {
        if (!ParseFloat(value, number) || !(number >= 0.0f && number <= 1.0f))
            return false;
        spec.shadowStrength = number;
        return true;
    }
    // These four share one path, and the conditional below picks the field that receives the
    // number. The only demand on the value is that it is finite.
    if (key == "intensity" || key == "range" || key == "spot-angle" || key == "cookie-size")
    {
        if (!ParseFloat(value, number))
            return false;
        (key == "intensity" ? spec.intensity : key == "range" ? spec.range : key == "spot-angle" ? spec.spotAngle : spec.cookieSize) = number;
        return true;
    }
    // The remaining keys take whole numbers, so "1.0" fails at the point.
    if (!ParseInt(value, whole))
        return false;
    // Ranges are checked on the wide type before narrowing. A culling mask of 0xFFFFFFFF therefore
    // passes with all 32 bits set, while -1 is refused. Lightmapping takes 1, 2 or 4 but not 3. A
    // value outside its range falls through to the final false.
    if (key == "shadows" && whole >= 0 && whole <= 2)
        spec.shadows = static_cast<int>(whole);
    else if (key == "shadow-resolution" && whole >= -1 && whole <= 3)
        spec.shadowResolution = static_cast<int>(whole);
    else if (key == "culling-mask" && whole >= 0 && whole <= 0xFFFFFFFFll)
        spec.cullingMask = static_cast<uint32_t>(whole);
    else if (key == "render-mode" && whole >= 0 && whole <= 2)
        spec.renderMode = static_cast<int>(whole);
    else if (key == "lightmapping" && (whole == 1 || whole == 2 || whole == 4))
        spec.lightmapping = static_cast<int>(whole);
    else if (key == "halo" && (whole == 0 || whole == 1))
        spec.drawHalo = whole == 1;
    else
        return false;
    return true;
}
}  // namespace

bool ParseLightSpec(const std::string& text, LightSpec& spec, std::string& error)
{
    const std::vector<std::string> pieces = Split(text, ':');
    // The position in this table is cast to LightType, so the order must match the enum's values:
    // "point" is at index 2 and becomes LightType(2).
    static const char* const kTypes[] = {"spot", "directional", "point", "area"};
    LightSpec parsed;
    bool typeKnown = false;
    for (int type = 0; type < 4; ++type)
        if (pieces[0] == kTypes[type])
        {
            parsed.type = static_cast<LightType>(type);
            typeKnown = true;
        }
    if (!typeKnown)
        return Fail(error, "unknown light type \"" + pieces[0] + "\" (spot, directional, point or area)");
    // Piece 0 was the type, so the settings start at 1: "point:range=10" has one, with the key
    // "range" and the value "10". A colon at the end fails, because it leaves an empty piece
    // without an equals sign.
    for (size_t i = 1; i < pieces.size(); ++i)
    {
        const size_t equals = pieces[i].find('=');
        if (equals == std::string::npos || !ApplyLightKey(pieces[i].substr(0, equals), pieces[i].substr(equals + 1), parsed))
            return Fail(error, "bad or unknown light setting \"" + pieces[i] + "\"");
    }
    spec = parsed;
    return true;
}

bool ParseFogSpec(const std::string& text, RenderSettingsSpec& spec, std::string& error)
{
    const std::vector<std::string> words = Words(text);
    const char* const usage = "fog needs MODE R,G,B DENSITY [START END] with MODE linear, exp or exp2";
    // Start and end come as a pair, so four words are refused.
    if (words.size() != 3 && words.size() != 5)
        return Fail(error, usage);
    // Starting from the caller's spec keeps the ambient values, and also the earlier fog start and
    // end when the text gives none.
    RenderSettingsSpec parsed = spec;
    if (words[0] == "linear")
        parsed.fogMode = RenderSettings::kFogLinear;
    else if (words[0] == "exp")
        parsed.fogMode = RenderSettings::kFogExp;
    else if (words[0] == "exp2")
        parsed.fogMode = RenderSettings::kFogExp2;
    else
        return Fail(error, usage);
    if (!ParseColor(words[1], false, parsed.fogColor) || !ParseFloat(words[2], parsed.fogDensity))
        return Fail(error, usage);
    // "linear 0.5,0.5,0.5 0.01 10 200" gives density 0.01, start 10 and end 200. The pair is
    // accepted with the other modes too.
    if (words.size() == 5 && (!ParseFloat(words[3], parsed.fogStart) || !ParseFloat(words[4], parsed.fogEnd)))
        return Fail(error, usage);
    parsed.fog = true;
    spec = parsed;
    return true;
}

bool ParseAmbientSpec(const std::string& text, RenderSettingsSpec& spec, std::string& error)
{
    const std::vector<std::string> words = Words(text);
    const char* const usage = "ambient needs MODE INTENSITY SKY [EQUATOR GROUND] with MODE skybox, trilight, flat or custom and R,G,B colours";
    // Guards the reads of words 0 to 2; the exact count depends on the mode and is checked once
    // that is known.
    if (words.size() < 3)
        return Fail(error, usage);
    RenderSettingsSpec parsed = spec;
    if (words[0] == "skybox")
        parsed.ambientMode = RenderSettings::kAmbientSkybox;
    else if (words[0] == "trilight")
        parsed.ambientMode = RenderSettings::kAmbientTrilight;
    else if (words[0] == "flat")
        parsed.ambientMode = RenderSettings::kAmbientFlat;
    else if (words[0] == "custom")
        parsed.ambientMode = RenderSettings::kAmbientCustom;
    else
        return Fail(error, usage);
    // Trilight takes three colours and so five words in all; the other modes take one colour and
    // three words.
    const size_t colours = parsed.ambientMode == RenderSettings::kAmbientTrilight ? 3 : 1;
    if (words.size() != 2 + colours || !ParseFloat(words[1], parsed.ambientIntensity) || !ParseColor(words[2], false, parsed.ambientSky))
        return Fail(error, usage);
    // A single colour serves for sky, equator and ground alike. For trilight the next step
    // replaces the last two with their own colours.
    parsed.ambientEquator = parsed.ambientGround = parsed.ambientSky;
    if (colours == 3 && (!ParseColor(words[3], false, parsed.ambientEquator) || !ParseColor(words[4], false, parsed.ambientGround)))
        return Fail(error, usage);
    // This flag makes MakeRenderSettings store the ambient values; without it they are ignored.
    parsed.ambient = true;
    spec = parsed;
    return true;
}

Light* MakeLight(const LightSpec& spec, int instanceID)
{
    Light* light = static_cast<Light*>(Object::Produce(kLightClassID, instanceID, kMemBaseObject, kCreateObjectDefault));
    if (light == nullptr)
        return nullptr;
    // Must come before the setters, or the default values would replace those of the spec.
    light->Reset();
    // Stored values only: the player derives the rest when the light awakes.
    light->SetType(spec.type);
    light->SetColor(spec.color);
    light->SetIntensity(spec.intensity);
    light->SetRange(spec.range);
    light->SetSpotAngle(spec.spotAngle);
    light->SetCookieSize(spec.cookieSize);
    // Filled as one block because the light takes its shadow settings in a single call. A field
    // not set here keeps the value that ShadowSettings starts with.
    ShadowSettings shadows;
    shadows.m_Type = spec.shadows;
    shadows.m_Resolution = spec.shadowResolution;
    shadows.m_Strength = spec.shadowStrength;
    light->SetShadowSettings(shadows);
    light->SetCullingMask(spec.cullingMask);
    // The cast does not check its value. ParseLightSpec lets through only 0 to 2, so a spec filled
    // in by hand must keep to that range.
    light->SetRenderMode(static_cast<LightRenderMode>(spec.renderMode));
    light->SetLightmapping(spec.lightmapping);
    light->SetDrawHalo(spec.drawHalo);
    return light;
}

RenderSettings* MakeRenderSettings(const RenderSettingsSpec& spec, int instanceID)
{
    RenderSettings* settings = static_cast<RenderSettings*>(Object::Produce(kRenderSettingsClassID, instanceID, kMemBaseObject, kCreateObjectDefault));
    if (settings == nullptr)
        return nullptr;
    settings->Reset();
    // No reference into the player's built-in resources file: the player
    // takes its default spot cookie from there when the scene awakes.
    settings->SetSpotCookieInstanceID(0);
    // Fog values are stored even when fog is off, so the object holds the spec's mode, colour and
    // distances either way.
    settings->SetUseFog(spec.fog);
    settings->SetFogMode(spec.fogMode);
    settings->SetFogColor(spec.fogColor);
    settings->SetFogDensity(spec.fogDensity);
    settings->SetLinearFogStart(spec.fogStart);
    settings->SetLinearFogEnd(spec.fogEnd);
    // Without a parsed ambient text, the ambient values from Reset stay in place.
    if (spec.ambient)
    {
        settings->SetAmbientMode(spec.ambientMode);
        settings->SetAmbientIntensity(spec.ambientIntensity);
        settings->SetAmbientSkyColor(spec.ambientSky);
        settings->SetAmbientEquatorColor(spec.ambientEquator);
        settings->SetAmbientGroundColor(spec.ambientGround);
    }
    return settings;
}
