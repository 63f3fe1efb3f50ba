// The data-folder builder's movie statement: what it accepts and refuses, and
// the movie texture it makes, written by the builder's writer and read back
// by the player's reader in both byte orders, with and without type trees.
#include <gtest/gtest.h>

#include <sstream>

#include "Runtime/Audio/Video/MovieTexture.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Tests/Serialization/SerializedFileTestSupport.h"
#include "Tests/Textures/Support/TextureTestSupport.h"
#include "Tools/DataFolderBuilder/MovieWriter.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

namespace
{
// An empty SetUpTestSuite here hides any that the base fixture has, because googletest calls the
// one that name lookup finds on the test's own fixture class.
class MovieWriterTest : public TextureClassTest
{
protected:
    // The player's test environment has registered the classes.
    static void SetUpTestSuite() {}
};

// Uses "/data" as the folder for relative sources, which is why the row with clip.ogv expects
// "/data/clip.ogv".
bool Parse(const std::string& text, MovieSpec& spec, std::string& error)
{
    std::istringstream words(text);
    return ParseMovieStatement(words, "/data", spec, error);
}
}  // namespace

TEST_F(MovieWriterTest, StatementsNameAPathASourceAndOptions)
{
    // For refused rows only the message is checked, so their source, loop and sound are
    // placeholders.
    struct Case
    {
        const char* text;
        bool accepted;
        const char* source;
        bool loop;
        const char* sound;
    } cases[] = {
        {"Movies/Bars bars", true, "bars", false, ""},
        {"Movies/Bars bars loop sound Sounds/Movie", true, "bars", true, "Sounds/Movie"},
        {"Movies/Clip clip.ogv", true, "/data/clip.ogv", false, ""},
        {"Movies/Bars", false, "", false, ""},
        {"Movies/Bars bars sound", false, "", false, ""},
        {"Movies/Bars bars backwards", false, "", false, ""},
    };
    for (const Case& c : cases)
    {
        // A fresh spec for each row keeps a loop flag or sound name from the row before from
        // passing as this row's result.
        MovieSpec spec;
        std::string error;
        EXPECT_EQ(c.accepted, Parse(c.text, spec, error)) << c.text << ": " << error;
        if (!c.accepted)
        {
            EXPECT_FALSE(error.empty()) << c.text;
            continue;
        }
        EXPECT_EQ(c.source, spec.source) << c.text;
        EXPECT_EQ(c.loop, spec.loop) << c.text;
        EXPECT_EQ(c.sound, spec.soundClip) << c.text;
    }
    // A source that is no Ogg file is refused when the movie is made.
    MovieSpec spec;
    std::string error;
    // Parsing succeeds although the file cannot be read: the source is opened only by
    // MakeMovieTexture, so the error appears there.
    ASSERT_TRUE(Parse("Movies/Missing missing.ogv", spec, error));
    EXPECT_EQ(nullptr, MakeMovieTexture(spec, 0, 0, error));
    EXPECT_NE(std::string::npos, error.find("cannot read")) << error;
}

TEST_F(MovieWriterTest, StoredMovieReadsBackAndLoads)
{
    MovieSpec spec;
    std::string error;
    ASSERT_TRUE(Parse("Movies/Bars bars loop", spec, error)) << error;
    Object* made = MakeMovieTexture(spec, 0, 0, error);
    ASSERT_NE(nullptr, made) << error;
    m_Made.push_back(made->GetInstanceID());
    const std::vector<uint8_t>& bytes = static_cast<MovieTexture*>(made)->GetMovieData();
    // Four passes, one for each pairing of byte order and type trees, all reading back the same
    // made texture.
    for (bool bigEndian : {false, true})
        for (bool typeTrees : {false, true})
        {
            SerializedFileWriterOptions options;
            options.bigEndian = bigEndian;
            options.typeTrees = typeTrees;
            SerializedFileWriter writer(options);
            // The object is stored under identifier 9, and ReadObject below has to ask for the
            // same number.
            writer.AddObject(*made, 9);
            OpenedSerializedFile opened;
            opened.OpenBuilt(writer);
            ASSERT_EQ(SerializedFile::kOpened, opened.result);
            MovieTexture* read = static_cast<MovieTexture*>(Object::Produce(kMovieTextureClassID, 0, kMemBaseObject, kCreateObjectDefault));
            m_Made.push_back(read->GetInstanceID());
            read->Reset();
            const TypeTree* stored = nullptr;
            // Starts as true so that the check after the read proves ReadObject cleared it.
            bool tolerant = true;
            opened.file->ReadObject(9, kCreateObjectDefault, true, &stored, &tolerant, *read);
            EXPECT_FALSE(tolerant);
            // Must follow ReadObject, since the movie can be opened only once its bytes are in the
            // texture.
            read->AwakeFromLoad(kDefaultAwakeFromLoad);
            // The name is the last part of the statement's path: "Movies/Bars" gives "Bars".
            EXPECT_STREQ("Bars", read->GetName());
            // A failure prints the pass as two digits: "10" is big-endian without type trees.
            EXPECT_EQ(bytes, read->GetMovieData()) << bigEndian << typeTrees;
            EXPECT_TRUE(read->GetLoop());
            ASSERT_TRUE(read->IsLoaded());
            EXPECT_EQ(64, read->GetDataWidth());
            EXPECT_EQ(48, read->GetDataHeight());
            EXPECT_FLOAT_EQ(2.0f, read->GetMovieDuration());
        }
}
