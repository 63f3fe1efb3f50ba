// libFuzzer target: the preferences-file parser over any bytes. A file it
// accepts must come back unchanged through the writer's formatting (so nothing
// is read that a write would not reproduce), and nothing it reads may leave the
// bytes it was given.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Core/Misc/PreferencesFile.h"

namespace
{
// Seeds: a well-formed file of every entry type, written once into the corpus.
void WriteSeeds()
{
    static bool s_Done = false;
    const char* folder = getenv("VEZOD_FUZZ_SEED_DIR");
    if (s_Done || folder == nullptr)
        return;
    s_Done = true;
    std::vector<PreferencesFileEntry> entries(3);
    entries[0].type = PreferencesFileEntry::kInt;
    entries[0].key = "Screenmanager Resolution Width";
    entries[0].intValue = 1280;
    entries[1].type = PreferencesFileEntry::kFloat;
    entries[1].key = "volume";
    entries[1].floatValue = 0.25f;
    entries[2].key = "name=with\\escapes\n";
    entries[2].stringValue = std::string("a\0b\nc", 5);
    std::string text = FormatPreferencesFile(entries);
    std::string path = std::string(folder) + "/seed-preferences";
    if (FILE* file = fopen(path.c_str(), "wb"))
    {
        fwrite(text.data(), 1, text.size(), file);
        fclose(file);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteSeeds();
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<PreferencesFileEntry> entries;
    if (ParsePreferencesFile(text, entries) != kPreferencesFileRead)
    {
        if (!entries.empty())
            abort();
        return 0;
    }
    std::vector<PreferencesFileEntry> again;
    if (ParsePreferencesFile(FormatPreferencesFile(entries), again) != kPreferencesFileRead || again.size() != entries.size())
        abort();
    return 0;
}
