// vezod-animtool dump / write: a clip in a serialized file, read the way the
// player reads it and printed field by field, and clips written into such
// files from a data-folder "animation-clip" statement in every stored kind.
#pragma once

#include <string>
#include <vector>

// dump <file> <path ID>: 0 when the clip was read and printed.
int DumpClipFile(const std::string& path, long long pathID);
// write <out> <kind> <path ID> [muscle-clip <blob file>] <statement words>: 0
// when the file was written. The blob file holds "m_MuscleClipSize" and a
// muscle constant in little-endian order; the clip takes it with one Animator
// float binding per curve.
int WriteClipFile(const std::string& out, const std::string& kind, long long pathID, const std::vector<std::string>& words);
// The kinds write knows, separated by blanks.
const char* ClipFileKinds();
