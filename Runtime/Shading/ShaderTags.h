// The shader tag registry: tag names and tag values ("Queue", "Transparent",
// "LightMode", "ShadowCaster", ...) as small integers, so that tag maps hold
// integer pairs and code compares integers.
//
// Texts are compared ignoring ASCII letter case: "LightMode" and "LIGHTMODE" are
// one tag, kept under the spelling it was first registered with. IDs are dense,
// never reused, and valid for one run only (files keep tags as text).
#pragma once

#include <string>

namespace shadertag
{
    // The texts registered first, in this order, so that code compares with them directly.
    enum BuiltinTag : int
    {
        kLightMode = 0,              // "LIGHTMODE"
        kShadowCaster = 1,           // "SHADOWCASTER"
        kShadowCollector = 2,        // "SHADOWCOLLECTOR"
        kVertex = 3,                 // "Vertex"
        kVertexLM = 4,               // "VertexLM"
        kVertexLMRGBM = 5,           // "VertexLMRGBM"
        kTrue = 6,                   // "true"
        kQueue = 7,                  // "QUEUE"
        kRequireOptions = 8,         // "REQUIREOPTIONS"
        kForceNoShadowCasting = 9,   // "FORCENOSHADOWCASTING"
        kIgnoreProjector = 10,       // "IGNOREPROJECTOR"
        kShadowSupport = 11,         // "SHADOWSUPPORT"
        kBuiltinTagCount = 12
    };

    // Makes the registry with the twelve built-in texts; nothing when it exists.
    // The shader runtime's initialiser calls it; first use does too.
    void Initialize();
    // Destroys every entry; a later use starts a fresh registry.
    void Cleanup();

    // The ID of a text, registering it when no text equal to it ignoring case exists.
    // Safe on any thread (one lock guards the registry).
    int GetShaderTagID(const std::string& text);
    // The text of an ID as first spelled; "<unknown tag>" when no text has it.
    // A linear walk: used when materials save their tags and shaders load.
    std::string GetShaderTagName(int id);
}
