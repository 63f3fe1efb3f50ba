// Fixtures of the web stream tests: streams laid out byte by byte from the format's
// tables (independent of the engine's writer), LZMA data made by Python's lzma module
// and by the xz command, CRCs from zlib, and helpers that wait for a stream.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Tests/Files/Archives/ArchiveTestSupport.h"

class VezodWebStream;

struct TestStreamLayout
{
    bool compressed = false;
    uint32_t version = 3;
    uint32_t levelsNeeded = 1;
    // (download end, data end) per level; one level over the whole section when empty.
    std::vector<std::pair<uint32_t, uint32_t> > levels;
    // The data section as stored (already compressed for a compressed stream).
    Bytes section;
    // The size the data section unpacks to (for the single default level).
    uint32_t dataSize = 0;
};

// Header and data section.
Bytes TestWebStream(const TestStreamLayout& layout);
// A raw stream of the files, one level.
Bytes RawTestStream(const std::vector<std::pair<std::string, Bytes> >& files, uint32_t version = 3);
// A compressed stream of the files, compressed by Python's lzma (preset 6, the
// .lzma form with its true size), one level.
Bytes CompressedTestStream(const std::vector<std::pair<std::string, Bytes> >& files, uint32_t version = 3);

// Python's lzma.compress(format=FORMAT_ALONE) with the true size patched in.
Bytes PythonLzmaAlone(const Bytes& data, int preset = 6);
// `xz --format=lzma` with the true size patched in.
Bytes XzLzmaAloneWithSize(const Bytes& data, const std::string& options = "-6");
uint32_t PythonCrc32(const Bytes& data);

// The bytes of a file reached through the file system (memory files too); "?" when it
// cannot be read.
Bytes ReadThroughFileSystem(const std::string& path);
// The stream's decompression thread ended and the stream's progress was updated.
void FinishStream(VezodWebStream& stream);
