// What the fuzzers over the running engine share: the engine brought up as the
// player brings it up before its first scene, failures that stop the run with
// the fuzzer's name, records with an input laid over a class's own fields, the
// tolerant read, stored records read back and written again, and seed files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Tests/Particles/Legacy/LegacyStreamedObject.h"

class Object;
class TimeManager;
class TypeTree;

namespace EngineFuzz
{
// Prefixes every failure message.
void SetName(const char* name);
[[noreturn]] void Fail(const char* what);
inline void Check(bool condition, const char* what)
{
    if (!condition)
        Fail(what);
}

// The main thread, the memory manager, the registered initialisations, every
// class and the manager context. With messages, the game objects' message
// identifiers come before the classes initialise (so the handlers they
// register are kept) and the handlers are gathered after.
void StartClasses(bool messages);

// A time manager, reset, in the manager context.
TimeManager& MakeTimeManager();

// The classes without messages, then a time manager at frame 0 in the
// context, and the world playing when asked.
TimeManager& StartEngine(bool worldPlaying);

// The bytes of the fields a component inherits from the component base (the
// owner, which only the loader may set, and the enabled flag), from its tree.
size_t ComponentBaseBytes(Object& object);

// A class's stored record with the input laid over its own fields from base
// on: longer inputs run past the record, and cut ends it at the input's end.
std::vector<uint8_t> Overlay(const std::vector<uint8_t>& record, size_t base, const uint8_t* data, size_t size, bool cut);

// The tolerant reader over the class's own tree, the way a file whose tree
// differs from the class's is read; the bytes sit in an allocation of exactly
// their size, so a read past them is caught.
void ReadTolerant(Object& object, const std::vector<uint8_t>& bytes, bool swap);
// The same over a stored tree of the caller's (an older version's, say).
void ReadTolerant(Object& object, const std::vector<uint8_t>& bytes, bool swap, const TypeTree& tree);

// An object read once writes bytes that read back whole and write again the same.
template<bool kSwap>
void CheckWritesBackWhole(Object& object)
{
    const std::vector<uint8_t> written = WriteStreamed<kSwap>(object);
    const ReadResult again = ReadStreamed<kSwap>(object, written);
    Check(!again.outOfBounds && again.endPosition == written.size(), "a written object does not read back whole");
    Check(WriteStreamed<kSwap>(object) == written, "an object read back writes other bytes");
}

// folder/name holding the header byte, then record's bytes from base on.
void WriteSeed(const char* folder, const std::string& name, uint8_t header, const std::vector<uint8_t>& record, size_t base);
}  // namespace EngineFuzz
