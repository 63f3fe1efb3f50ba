// vezod-movie-encode: writes a test movie (moving colour bars, a sine tone,
// optional "DURATION" comments) to an Ogg file.
//   vezod-movie-encode <out.ogv> [--size WxH] [--frames N] [--fps N] [--tone HZ]
//     [--rate HZ] [--channels N] [--seconds S] [--duration TEXT] [--no-audio] [--no-video]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Tools/MovieEncoder/MovieEncoder.h"

// Turns the command line into a MovieSpec, has EncodeMovie build the whole movie in memory, and
// writes the bytes to the path in argv[1]. Options only overwrite the defaults of the spec, so a
// bare path gives the default movie. Exit status is 2 for a usage error, 1 when encoding or
// writing fails, and 0 on success.
int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr,
                     "usage: %s <out.ogv> [--size WxH] [--frames N] [--fps N] [--tone HZ] [--rate HZ] [--channels N] [--seconds S] "
                     "[--duration TEXT] [--no-audio] [--no-video]\n",
                     argv[0]);
        return 2;
    }
    movieenc::MovieSpec spec;
    for (int i = 2; i < argc; ++i)
    {
        const std::string option = argv[i];
        // Looked up before the option is known, because the two switches without a value must not
        // consume the next argument; only the last branch steps past it.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (option == "--no-audio")
            spec.audio = false;
        else if (option == "--no-video")
            spec.video = false;
        else if (value == nullptr)
        {
            std::fprintf(stderr, "%s needs a value\n", option.c_str());
            return 2;
        }
        else
        {
            ++i;
            // A size that does not yield two numbers falls through the chain below and ends in the
            // unknown option error.
            if (option == "--size" && std::sscanf(value, "%dx%d", &spec.width, &spec.height) == 2)
                continue;
            if (option == "--frames")
                spec.frames = std::atoi(value);
            else if (option == "--fps")
                spec.fpsNumerator = std::atoi(value);
            else if (option == "--tone")
                spec.toneHz = float(std::atof(value));
            else if (option == "--rate")
                spec.audioRate = std::atoi(value);
            else if (option == "--channels")
                spec.channels = std::atoi(value);
            else if (option == "--seconds")
                spec.audioSeconds = std::atof(value);
            else if (option == "--duration")
                spec.theoraDuration = spec.vorbisDuration = value;
            else
            {
                std::fprintf(stderr, "unknown option %s\n", option.c_str());
                return 2;
            }
        }
    }
    // atoi returns 0 for text that is not a number, so "--frames abc" stops here too. The frame
    // rate is also a divisor when EncodeMovie works out the length of the sound.
    if (spec.width <= 0 || spec.height <= 0 || spec.frames <= 0 || spec.fpsNumerator <= 0)
    {
        std::fprintf(stderr, "size, frames and fps must be positive\n");
        return 2;
    }
    std::string error;
    const std::vector<uint8_t> bytes = movieenc::EncodeMovie(spec, &error);
    if (bytes.empty())
    {
        std::fprintf(stderr, "encoding failed: %s\n", error.c_str());
        return 1;
    }
    // Opened only once the encoding has succeeded, so a refused spec leaves an existing file as it
    // was.
    FILE* file = std::fopen(argv[1], "wb");
    // fclose is part of the test because buffered bytes may reach the disk only then, and a full
    // disk would show up no earlier.
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0)
    {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %zu bytes\n", argv[1], bytes.size());
    return 0;
}
