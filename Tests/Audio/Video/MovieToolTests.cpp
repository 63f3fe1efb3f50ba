// vezod-movie through SDL's disk driver, as a user runs it: the bars and
// tone it makes itself, and a movie file of an odd size given to it. Every
// check it prints holds, and the disk file it leaves holds the movie's tone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Tests/Support/TemporaryFolder.h"
#include "Tools/MovieEncoder/MovieEncoder.h"

namespace
{
struct MovieToolRun
{
    int status = -1;
    std::string output;
    std::vector<float> heard;
};

MovieToolRun RunMovieTool(const TemporaryFolder& folder, const std::string& movie)
{
    MovieToolRun run;
    const std::string file = folder.Path() + "/movie.raw";
    const std::string command = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + file + "' '" + std::string(VEZOD_MOVIE) + "' " +
                                (movie.empty() ? std::string() : "'" + movie + "'") + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        run.output.append(buffer, got);
    run.status = pclose(pipe);
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    run.heard.resize(bytes.size() / sizeof(float));
    std::memcpy(run.heard.data(), bytes.data(), run.heard.size() * sizeof(float));
    return run;
}

// The left channel's pitch over the second after the sound begins, from the
// median spacing of its upward zero crossings. A machine too busy to feed the
// sound card in time leaves stretches of silence in the file; they lengthen a
// few spacings and leave the median, and so the pitch, as it was.
double ToneOfLeftChannel(const std::vector<float>& heard, int rate)
{
    size_t onset = 0;
    while (onset < heard.size() && std::fabs(heard[onset]) < 1e-3f)
        ++onset;
    onset -= onset % 2;
    const size_t end = std::min(heard.size(), onset + size_t(2 * rate));
    std::vector<size_t> spacings;
    size_t last = 0;
    for (size_t i = onset + 2; i + 1 < end; i += 2)
    {
        if (!(heard[i - 2] < 0.0f && heard[i] >= 0.0f))
            continue;
        if (last != 0)
            spacings.push_back((i - last) / 2);
        last = i;
    }
    if (spacings.empty())
        return 0.0;
    std::nth_element(spacings.begin(), spacings.begin() + spacings.size() / 2, spacings.end());
    return double(rate) / double(spacings[spacings.size() / 2]);
}
}  // namespace

TEST(MovieTool, PlaysPicturesAndSoundAndEveryCheckHolds)
{
    struct Case
    {
        const char* name;
        int width, height;
        float tone;
        const char* size;
    } cases[] = {
        {"its own bars", 0, 0, 441.0f, "Movie: 64 x 48, 10 pictures, sound 44100 Hz 2 channels, duration 1.00 s"},
        {"an odd-sized file", 63, 45, 630.0f, "Movie: 63 x 45, 8 pictures, sound 44100 Hz 2 channels, duration 0.80 s"},
    };
    for (const Case& c : cases)
    {
        TemporaryFolder folder("movie-tool");
        std::string path;
        if (c.width > 0)
        {
            movieenc::MovieSpec spec;
            spec.width = c.width;
            spec.height = c.height;
            spec.frames = 8;
            spec.toneHz = c.tone;
            spec.vorbisDuration = "0.8";
            const std::vector<uint8_t> bytes = movieenc::EncodeMovie(spec);
            path = folder.Path() + "/odd.ogv";
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        const MovieToolRun run = RunMovieTool(folder, path);
        EXPECT_EQ(0, run.status) << c.name << "\n" << run.output;
        EXPECT_NE(std::string::npos, run.output.find(c.size)) << c.name << "\n" << run.output;
        for (const char* line : {"pictures shown in order", "clock after each block decoded = decoded - 65536 / 176400 s (0.371519 s)",
                                 "looped: picture 0 after", "and played again: picture 0", "ended without looping",
                                 "clock without sound: 0.100000 s over a 0.3 s stall", "samples match libvorbisfile's in 16 bits",
                                 "vezod-movie: ok"})
            EXPECT_NE(std::string::npos, run.output.find(line)) << c.name << ": " << line << "\n" << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("FAILED")) << c.name << "\n" << run.output;
        // The file holds the tone (the centre's mix of both channels keeps its pitch).
        EXPECT_NEAR(c.tone, ToneOfLeftChannel(run.heard, 44100), c.tone * 0.02) << c.name;
    }
}

TEST(MovieTool, RefusesWhatIsNotAMovie)
{
    TemporaryFolder folder("movie-tool");
    const std::string path = folder.Path() + "/not-a-movie.ogv";
    std::ofstream(path) << "plain text, no pages";
    const MovieToolRun run = RunMovieTool(folder, path);
    EXPECT_NE(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("vezod-movie: the movie needs two pictures at least (it has 0)")) << run.output;
    const MovieToolRun missing = RunMovieTool(folder, folder.Path() + "/missing.ogv");
    EXPECT_NE(std::string::npos, missing.output.find("vezod-movie: cannot read")) << missing.output;
}
