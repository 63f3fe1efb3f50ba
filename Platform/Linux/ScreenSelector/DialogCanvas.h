// What the player's own dialogs draw with before any graphics device exists:
// a 32-bit picture in memory (rectangles, frames, text through FreeType with a
// sans face of the system's fonts) shown in an SDL window through its window
// surface. No SDL or FreeType header here.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Platform/Linux/ScreenSelector/ScreenSelectorLayout.h"

struct SDL_Window;

// 0xRRGGBB.
typedef uint32_t DialogColor;

class DialogCanvas
{
public:
    DialogCanvas(int width, int height);
    ~DialogCanvas();
    DialogCanvas(const DialogCanvas&) = delete;
    DialogCanvas& operator=(const DialogCanvas&) = delete;

    void Fill(const DialogRect& rect, DialogColor color);
    void Frame(const DialogRect& rect, DialogColor color);
    // One line of UTF-8 text, its top at y, clipped to the clip rectangle.
    void Text(int x, int y, const std::string& text, DialogColor color, const DialogRect& clip);
    void Text(int x, int y, const std::string& text, DialogColor color);
    // The width the text takes.
    int TextWidth(const std::string& text);
    // Puts the picture into the window.
    void Present(SDL_Window* window);
    bool HasFont() const { return m_Face != nullptr; }

private:
    struct Glyph
    {
        int left = 0, top = 0, width = 0, height = 0, advance = 0;
        std::vector<uint8_t> coverage;
    };
    const Glyph& GetGlyph(uint32_t codepoint);
    void Blend(int x, int y, uint8_t coverage, DialogColor color, const DialogRect& clip);

    int m_Width;
    int m_Height;
    std::vector<uint32_t> m_Pixels;
    void* m_Library;
    void* m_Face;
    int m_Ascent;
    std::map<uint32_t, Glyph> m_Glyphs;
};

// The sans face the dialogs write with: a common one when installed, else
// the first scalable font below the system's font folders; empty when none.
std::string FindDialogFontFile();
