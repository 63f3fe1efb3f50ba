/*
 * Turns a movie statement into a MovieTexture in three steps: parsing the words, getting the Ogg
 * bytes, and filling the object. The source word "bars" selects a generated test movie; any other
 * source is a file path relative to the description's folder.
 */
#include "Tools/DataFolderBuilder/MovieWriter.h"

#include <fstream>
#include <iterator>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/Video/MovieTexture.h"
#include "Runtime/Core/Misc/PathNameUtility.h"
#include "Runtime/Objects/Object.h"
#include "Tools/MovieEncoder/MovieEncoder.h"

bool ParseMovieStatement(std::istringstream& words, const std::string& folder, MovieSpec& spec, std::string& error)
{
    if (!(words >> spec.path >> spec.source))
        return error = "movie needs a path and a source", false;
    // "bars" must stay as it is, because MakeMovieBytes compares the source with that exact word.
    if (spec.source != "bars")
        spec.source = AppendPathName(folder, spec.source);
    std::string word;
    while (words >> word)
    {
        // A "sound" with no word after it fails the extraction and ends in the error branch, as an
        // unknown word does.
        if (word == "loop")
            spec.loop = true;
        else if (word == "sound" && (words >> spec.soundClip))
            continue;
        else
            return error = "movie: unknown or incomplete \"" + word + "\"", false;
    }
    return true;
}

bool MakeMovieBytes(const MovieSpec& spec, std::vector<uint8_t>& bytes, std::string& error)
{
    if (spec.source == "bars")
    {
        movieenc::MovieSpec bars;
        bars.frames = 20;
        bars.theoraDuration = bars.vorbisDuration = "2";
        bytes = movieenc::EncodeMovie(bars, &error);
        // The encoder's failure shows as an empty result.
        return !bytes.empty();
    }
    std::ifstream file(spec.source, std::ios::binary);
    if (!file)
        return error = "movie: cannot read " + spec.source, false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // Checks only the four-byte Ogg signature, not the streams inside; the size test comes first
    // so that an empty or shorter file is refused before it is indexed.
    if (bytes.size() < 4 || bytes[0] != 'O' || bytes[1] != 'g' || bytes[2] != 'g' || bytes[3] != 'S')
        return error = "movie: " + spec.source + " is no Ogg file", false;
    return true;
}

Object* MakeMovieTexture(const MovieSpec& spec, int instanceID, int clipInstanceID, std::string& error)
{
    // The bytes come before the object, so a failed read or encode leaves no half-made texture
    // behind.
    std::vector<uint8_t> bytes;
    if (!MakeMovieBytes(spec, bytes, error))
        return nullptr;
    MovieTexture* movie = static_cast<MovieTexture*>(Object::Produce(kMovieTextureClassID, instanceID, kMemBaseObject, kCreateObjectDefault));
    movie->Reset();
    movie->SetName(GetLastPathNameComponent(spec.path).c_str());
    movie->SetMovieData(bytes.data(), long(bytes.size()));
    movie->SetLoop(spec.loop);
    if (clipInstanceID != 0)
        movie->SetStoredAudioClip(clipInstanceID);
    return movie;
}
