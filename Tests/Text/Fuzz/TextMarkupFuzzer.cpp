// Parses arbitrary UTF-16 text as rich-text markup, as the layout does before
// it walks a string: the format changes, their balance check, and the stack of
// formats they push and pop. Every change must lie inside the text and skip
// no units beyond it; a balanced list must keep the stack's base format.
// (Image rectangles hold what "%f" reads, infinities included: the layout
// replaces sizes without a finite aspect.) With VEZOD_FUZZ_SEED_DIR set, marked-up texts
// (as plain bytes) go there as seeds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Text/TextFormatting.h"
#include "Tests/Serialization/Fuzz/FuzzRuntime.h"

using namespace TextRenderingPrivate;

namespace
{
void Check(bool condition, const char* what)
{
    if (!condition)
    {
        fprintf(stderr, "TextMarkupFuzzer: %s\n", what);
        abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* seeds[] = {"<b>bold <i>both</i></b> <color=#ff8000aa>tint</color> <size=30>big</size>",
                           "<material=1>m</material> <quad material=2 size=20 x=0.1 y=0.2 width=0.5 height=0.5> <color=red>r</color>",
                           "</b><b><size=-4><color=#12></size></i> <quad width=0 height=0>"};
    if (const char* folder = getenv("VEZOD_FUZZ_SEED_DIR"))
    {
        int index = 0;
        for (const char* seed : seeds)
        {
            const std::string path = std::string(folder) + "/seed-markup-" + std::to_string(index++);
            if (FILE* file = fopen(path.c_str(), "wb"))
            {
                fputs(seed, file);
                fclose(file);
            }
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int units = static_cast<int>(size / 2);
    UTF16String text;
    std::vector<UTF16> copy(units + 1, 0);
    for (int i = 0; i < units; ++i)
        copy[i] = static_cast<UTF16>(data[2 * i] | (data[2 * i + 1] << 8));
    // Text of plain bytes: every byte a unit, so tags written as ASCII parse.
    if (size > 0 && (data[0] & 1) == 0)
    {
        copy.assign(size + 1, 0);
        for (size_t i = 0; i < size; ++i)
            copy[i] = data[i];
        text.BorrowString(copy.data(), static_cast<int>(size));
    }
    else
        text.BorrowString(copy.data(), units);

    std::vector<TextFormatChange> changes;
    GetFormatString(text, changes);
    int previous = 0;
    for (const TextFormatChange& change : changes)
    {
        Check(change.startPosition >= previous && change.startPosition <= text.length, "a change outside the text or out of order");
        Check(change.skipCharacters >= 0 && change.startPosition + change.skipCharacters <= text.length, "a tag reaches past the text");
        previous = change.startPosition;
    }
    if (ValidateFormat(changes))
    {
        FormatStack stack(TextFormat::Base(16, 0, ColorRGBA32(255, 255, 255, 255)));
        for (const TextFormatChange& change : changes)
            stack.PushFormat(change);
        Check(stack.Depth() >= 1, "the base format was popped");
    }
    return 0;
}
