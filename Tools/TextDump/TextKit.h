// Text fixtures shared by the text tests, the benchmarks and vezod-text-dump:
// the engine's classes registered once, a time manager whose frames a caller
// advances, dynamic fonts made from font files the way a loaded font is, and
// TextMesh objects on game objects with mesh renderers.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMesh.h"

class TimeManager;
namespace Vezod
{
class GameObject;
}

// The fonts of the machine's packages that the tests use.
const char* const kDejaVuSansPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kDejaVuSansBoldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char* const kDejaVuSansObliquePath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf";
const char* const kDejaVuSansMonoPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const char* const kLiberationSansPath = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// Registers and initialises every class once (FreeType comes up with the font class).
void EnsureTextEngine();
bool ReadWholeFile(const std::string& path, std::string& bytes);

// A dynamic font and its texture over the bytes, awoken as a loaded font is;
// both instance IDs go into objects for the caller to destroy.
TextRenderingPrivate::Font* MakeDynamicFontObject(const std::string& bytes, int size, int renderingMode, std::vector<int>& objects);

class TextScene
{
public:
    TextScene();
    ~TextScene();
    TextScene(const TextScene&) = delete;
    TextScene& operator=(const TextScene&) = delete;

    // A dynamic font over the file's bytes with its own alpha texture, awoken as
    // a loaded one is; null when the file cannot be read.
    TextRenderingPrivate::Font* MakeDynamicFont(const std::string& path, int size, int renderingMode = 0);
    TextRenderingPrivate::Font* MakeDynamicFontFromBytes(const std::string& bytes, int size, int renderingMode = 0);
    // A texture font of no glyphs, for tests that fill its records.
    TextRenderingPrivate::Font* MakeTextureFont();
    // A game object with a MeshRenderer (when asked) and a TextMesh.
    TextRenderingPrivate::TextMesh& MakeTextMesh(const char* name, bool withRenderer);
    Vezod::GameObject& MakeGameObject(const char* name);
    // One more frame on the time manager's frame count.
    void NextFrame();
    int Frame() const;

private:
    TimeManager* m_Time;
    std::vector<int> m_Objects;
};
