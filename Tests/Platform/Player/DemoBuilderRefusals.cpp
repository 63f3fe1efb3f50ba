/*
 * Tries a bad description on the reader in this process first, and goes on to the builder command
 * only if the reader accepts it or the caller asks for the command.
 */
#include "Tests/Platform/Player/DemoBuilderRefusals.h"

#include <gtest/gtest.h>

#include <fstream>

#include "Tests/Platform/Player/PlayerProcessSupport.h"
#include "Tools/DemoGame/BuildDemoGame.h"

bool ExpectTheDemoBuilderRefuses(const PlayerBundle& bundle, const std::string& description, const std::string& reason, bool runTheCommand)
{
    // The file names are fixed, so calls sharing a bundle use the same paths and must not overlap.
    const std::string path = bundle.Root() + "/bad.txt";
    bundle.WriteFile(path, description);
    std::string readerErrors;
    const bool read = ReadDemoDescription(path, readerErrors);
    if (!read && !runTheCommand)
    {
        EXPECT_NE(readerErrors.find(reason), std::string::npos) << description << "\n" << readerErrors;
        // False says only that no command ran; a missing reason is reported through the
        // expectation above.
        return false;
    }
    const std::string folder = bundle.Root() + "/out";
    const std::string errors = bundle.Root() + "/errors.txt";
    bundle.MakeFolder(folder);
    EXPECT_EQ(RunDemoBuilder(path, folder, errors), 1) << description;
    const std::string text = ReadPlayerFile(errors);
    EXPECT_NE(text.find(reason), std::string::npos) << description << "\n" << text;
    // If the reader accepted the description, the refusal came later and there is no reader text
    // to compare.
    if (!read)
    {
        EXPECT_EQ(text, readerErrors) << "the command prints what its reader refused, and only that";
    }
    EXPECT_FALSE(std::ifstream(folder + "/mainData").good()) << description;
    return true;
}
