// vezod-sound-bank OUT IN...: writes our sound bank container with one sub-sound
// per input, in the order given. A WAV input keeps its encoding (PCM 8/16/24/32,
// float or IMA ADPCM) and frames; an Ogg Vorbis input is stored as it is.
//   --loop START END   loop points (frames) of the input that follows
// Exit status: 0 when the bank was written, 1 on a usage error or an input that
// cannot be read.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "External/FMOD/Codecs.h"

namespace
{
// Loads each named file whole into memory, turns it into a bank entry and writes the bank in one
// go at the end. The main function walks the arguments once and hands the current loop points to
// AddInput, which tells Ogg from WAV by the bytes and not by the file name. The first input that
// fails ends the run before the output is opened, so an older bank of that name is left as it was.
bool ReadFile(const char* path, std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart and
    // has to be asked before fclose.
    bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

// Appends an entry only once every check has passed, so a failed input leaves the list unchanged.
bool AddInput(const char* path, uint32_t loopStart, uint32_t loopEnd, std::vector<soundcodec::BankEntryData>& entries)
{
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, bytes))
    {
        std::fprintf(stderr, "vezod-sound-bank: cannot read %s\n", path);
        return false;
    }
    soundcodec::BankEntryData entry;
    if (soundcodec::HasOggMagic(bytes.data(), bytes.size()))
    {
        std::unique_ptr<soundcodec::FrameDecoder> decoder = soundcodec::CreateVorbisDecoder(bytes.data(), bytes.size());
        if (!decoder)
        {
            std::fprintf(stderr, "vezod-sound-bank: %s is no Ogg Vorbis stream we can read\n", path);
            return false;
        }
        entry.info.encoding = soundcodec::kEncodingVorbis;
        entry.info.channels = decoder->Channels();
        entry.info.rate = decoder->Rate();
        entry.info.frames = decoder->Frames();
        // The whole file is stored; the decoder serves only to check the stream and to supply
        // channels, rate and frame count.
        entry.data = bytes;
    }
    else
    {
        if (soundcodec::ParseWav(bytes.data(), bytes.size(), entry.info) != soundcodec::kOk)
        {
            std::fprintf(stderr, "vezod-sound-bank: %s is no WAV file we can read\n", path);
            return false;
        }
        entry.data.assign(bytes.begin() + long(entry.info.dataOffset), bytes.begin() + long(entry.info.dataOffset + entry.info.dataSize));
    }
    // The loop end is the last frame played, not one past it: with 1000 frames, 0-999 fits and
    // 0-1000 does not. An end of 0, as when no --loop was given, skips the check.
    if (loopEnd != 0 && (loopStart > loopEnd || loopEnd >= entry.info.frames))
    {
        std::fprintf(stderr, "vezod-sound-bank: the loop %u-%u does not fit the %llu frames of %s\n", loopStart, loopEnd,
                     (unsigned long long)entry.info.frames, path);
        return false;
    }
    entry.info.loopStart = loopStart;
    entry.info.loopEnd = loopEnd;
    entries.push_back(entry);
    return true;
}
}

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: vezod-sound-bank OUT [--loop START END] IN...\n");
        return 1;
    }
    std::vector<soundcodec::BankEntryData> entries;
    uint32_t loopStart = 0, loopEnd = 0;
    for (int i = 2; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--loop") == 0 && i + 2 < argc)
        {
            loopStart = uint32_t(std::strtoul(argv[i + 1], nullptr, 10));
            loopEnd = uint32_t(std::strtoul(argv[i + 2], nullptr, 10));
            i += 2;
            continue;
        }
        if (!AddInput(argv[i], loopStart, loopEnd, entries))
            return 1;
        // Loop points hold for one input only; without this reset the next one would inherit them.
        loopStart = loopEnd = 0;
    }
    if (entries.empty())
    {
        std::fprintf(stderr, "vezod-sound-bank: no input\n");
        return 1;
    }
    std::vector<uint8_t> bank = soundcodec::WriteBank(entries);
    FILE* out = std::fopen(argv[1], "wb");
    // Buffered bytes may be written out only by fclose, so its result counts as well.
    if (!out || std::fwrite(bank.data(), 1, bank.size(), out) != bank.size() || std::fclose(out) != 0)
    {
        std::fprintf(stderr, "vezod-sound-bank: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("vezod-sound-bank: %zu sub-sounds, %zu bytes\n", entries.size(), bank.size());
    return 0;
}
