// Installed fonts, found in folders the tests lay out themselves.
#include <gtest/gtest.h>

#include <fstream>

#include "Runtime/Text/OSFonts.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tools/TextDump/TextKit.h"

using namespace TextRenderingPrivate;

namespace
{
void WriteFile(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary, so it is flushed and closed when this statement ends and a font
    // scan that follows finds the complete file. Binary mode keeps the bytes unaltered. A stream
    // does not create folders, so the parent of path has to exist already.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void PutU32(std::string& bytes, size_t at, uint32_t value)
{
    // The most significant byte goes first, as font files store numbers: 0x00010000 becomes 00 01
    // 00 00. Existing bytes are overwritten and the string never grows, so at + 3 must lie inside
    // it.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

uint32_t GetU32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    // The cast to an unsigned byte matters where char is signed: 0x80 would otherwise widen to a
    // negative number and set all the higher bits of the result.
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// A collection of whole font files: the header, then each file with its table
// offsets moved to where the file now starts.
std::string MakeCollection(const std::vector<std::string>& fonts)
{
    // Twelve header bytes, then a four-byte start offset for each font. Three fonts take 24 bytes,
    // so the first one begins at byte 24.
    std::string out(12 + 4 * fonts.size(), '\0');
    out.replace(0, 4, "ttcf");
    PutU32(out, 4, 0x00010000);
    PutU32(out, 8, static_cast<uint32_t>(fonts.size()));
    for (size_t i = 0; i < fonts.size(); ++i)
    {
        // Padding comes before base is taken, so the recorded offset is a multiple of four and
        // points at the font's first byte, not at the filler.
        while (out.size() % 4 != 0)
            out.push_back('\0');
        const size_t base = out.size();
        PutU32(out, 12 + 4 * i, static_cast<uint32_t>(base));
        std::string font = fonts[i];
        const int tables = (static_cast<uint8_t>(font[4]) << 8) | static_cast<uint8_t>(font[5]);
        // Table records are 16 bytes each and follow the font's 12-byte header, with the offset 8
        // bytes into the record: the second record's is at 12 + 16 + 8 = 36. Offsets in a
        // collection count from the start of the whole file, hence the added base.
        for (int t = 0; t < tables; ++t)
            PutU32(font, 12 + 16 * t + 8, GetU32(font, 12 + 16 * t + 8) + static_cast<uint32_t>(base));
        out += font;
    }
    return out;
}

class OSFonts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureTextEngine();
        ASSERT_FALSE(m_Folder.Path().empty());
    }
    // The roots are set through a free function and outlast the fixture, so they are reset here.
    // Googletest runs this even after a failed assertion, which keeps one test's folder list out
    // of the next.
    void TearDown() override { SetFontRootsForTests(nullptr); }
    void UseRoots(const std::vector<std::string>& roots) { SetFontRootsForTests(&roots); }

    TemporaryFolder m_Folder{"vezod-fonts"};
};
}  // namespace

TEST_F(OSFonts, FoldersAreSearchedDeepAndExtensionsCaseBlind)
{
    std::string sans, bold, boldOblique, mono;
    ASSERT_TRUE(ReadWholeFile(kDejaVuSansPath, sans));
    ASSERT_TRUE(ReadWholeFile(kDejaVuSansBoldPath, bold));
    ASSERT_TRUE(ReadWholeFile("/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf", boldOblique));
    ASSERT_TRUE(ReadWholeFile(kDejaVuSansMonoPath, mono));
    // Creates deep and deep/er in one go, before the writes below need them. The quotes keep a
    // folder path with spaces as a single argument.
    ASSERT_EQ(0, system(("mkdir -p '" + m_Folder.Path("deep/er") + "'").c_str()));
    WriteFile(m_Folder.Path("Sans.TTF"), sans);
    WriteFile(m_Folder.Path("deep/Bold.ttf"), bold);
    WriteFile(m_Folder.Path("deep/er/BoldOblique.otf"), boldOblique);
    // A valid font whose name ends in .bak. Its absence from both lists below shows that the last
    // extension decides, not the contents or a .ttf in the middle of the name.
    WriteFile(m_Folder.Path("Mono.ttf.bak"), mono);
    UseRoots({m_Folder.Path()});

    std::vector<std::string> paths;
    GetFontPaths(paths);
    EXPECT_EQ((std::vector<std::string>{m_Folder.Path("Sans.TTF"), m_Folder.Path("deep/Bold.ttf"), m_Folder.Path("deep/er/BoldOblique.otf")}),
              paths);

    // The entry already present must survive, which shows that names are appended to the caller's
    // vector.
    std::vector<std::string> names = {"kept"};
    Font::GetOSFontNames(names);
    EXPECT_EQ((std::vector<std::string>{"kept", "DejaVu Sans", "DejaVu Sans Bold", "DejaVu Sans Bold Italic"}), names);
}

TEST_F(OSFonts, CollectionsRegisterEveryFace)
{
    std::string mono, bold, serif;
    ASSERT_TRUE(ReadWholeFile(kDejaVuSansMonoPath, mono));
    ASSERT_TRUE(ReadWholeFile(kDejaVuSansBoldPath, bold));
    ASSERT_TRUE(ReadWholeFile("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", serif));
    // The order given here fixes the face indices checked below: mono 0, bold 1, serif 2. The bold
    // face is registered under its family with style 1, not under its full name.
    WriteFile(m_Folder.Path("Three.ttc"), MakeCollection({mono, bold, serif}));
    UseRoots({m_Folder.Path()});
    const OSFontMap& map = GetOSFontMap();
    ASSERT_EQ(3u, map.size());
    EXPECT_EQ(0, map.at(FontRef("DejaVu Sans Mono", 0)).index);
    EXPECT_EQ(1, map.at(FontRef("DejaVu Sans", 1)).index);
    EXPECT_EQ(2, map.at(FontRef("DejaVu Serif", 0)).index);
}

TEST_F(OSFonts, DynamicFontsFindInstalledFacesByNameAndParsedStyle)
{
    std::string sans, bold;
    ASSERT_TRUE(ReadWholeFile(kDejaVuSansPath, sans));
    ASSERT_TRUE(ReadWholeFile(kDejaVuSansBoldPath, bold));
    WriteFile(m_Folder.Path("a.ttf"), sans);
    WriteFile(m_Folder.Path("b.ttf"), bold);
    UseRoots({m_Folder.Path()});
    TextScene scene;
    Font* font = Font::CreateDynamicFont({"DejaVu Sans Bold"}, 16);
    ASSERT_NE(nullptr, font);
    DynamicFontData& faces = font->GetDynamicData();
    const std::vector<PPtr<Font>> none;
    // The whole name with style 0 is no family; the parsed {"DejaVu Sans", 1} is.
    EXPECT_EQ(nullptr, faces.GetFaceForCharacterIfAvailableInFont(FontRef("DejaVu Sans Bold", 0), none, 'A'));
    FT_FaceRec_* face = faces.GetFaceForCharacter(font->GetFontNames(), none, 0, 'A');
    ASSERT_NE(nullptr, face);
    EXPECT_TRUE(faces.Contains(FontRef("DejaVu Sans", 1)));
    // The texture and material are looked up through the font, so both pointers are taken before
    // the font is destroyed.
    Object* texture = InstanceIDToObject(font->GetTextureReference().GetInstanceID());
    Object* material = InstanceIDToObject(font->GetMaterial().GetInstanceID());
    DestroySingleObject(font);
    DestroySingleObject(texture);
    DestroySingleObject(material);
}

TEST_F(OSFonts, FallbacksAreSevenNamesOnce)
{
    const std::vector<std::string> expected = {"Arial", "Arial Unicode MS", "Microsoft Sans Serif", "Microsoft YaHei", "Gulim", "MS Gothic",
                                               "LastResort"};
    EXPECT_EQ(expected, GetFallbacks());
    // The second call must return the same seven names, so a list that grew with each call would
    // fail here.
    EXPECT_EQ(expected, GetFallbacks());
}
