// Movie textures for data folders: the Ogg movie's bytes stored in the asset.
//
// Description statement (words separated by blanks):
//   movie <path> <source> [loop] [sound <clip path>]
//       a movie texture listed in the resource catalogue under the path; the
//       source is "bars" (two seconds of moving colour bars at 64 x 48 with a
//       440 Hz tone) or an Ogg file beside the description; "sound" names an
//       audio clip (described with "audio-clip <clip path> movie") that carries
//       the movie's sound
#pragma once

#include <sstream>
#include <string>
#include <vector>

class Object;

struct MovieSpec
{
    std::string path;
    std::string source;  // "bars" or an Ogg file's path
    bool loop = false;
    std::string soundClip;
};

// Reads the words after "movie"; folder is where relative sources lie.
bool ParseMovieStatement(std::istringstream& words, const std::string& folder, MovieSpec& spec, std::string& error);
// The movie's Ogg bytes.
bool MakeMovieBytes(const MovieSpec& spec, std::vector<uint8_t>& bytes, std::string& error);
// A new MovieTexture (kMemBaseObject, the instance ID given) holding the bytes,
// its sound clip the object of clipInstanceID (0 for none).
Object* MakeMovieTexture(const MovieSpec& spec, int instanceID, int clipInstanceID, std::string& error);
