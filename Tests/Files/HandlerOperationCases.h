// One table of handler operations, run against a memory handler and against a chain
// whose one member is that handler (the chain must route every operation the way the
// member answers it, except where the chain has rules of its own). Every case starts
// from a fresh fixture tree:
//   mem:/folder            a folder
//   mem:/folder/file.txt   a file holding "hello"
//   mem:/open.bin          a file held open for writing
#pragma once

#include <string>

#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/MemoryFileSystem.h"

struct HandlerOperationFixture
{
    MemoryFileSystem memory;
    FileAccessor writer;

    HandlerOperationFixture();
};

struct HandlerOperationCase
{
    const char* name;
    const char* path;
    // Runs the operation on an entry bound to the handler under test; the fixture's
    // memory handler is at hand to check effects.
    bool (*run)(FileSystemHandler& handler, FileSystemEntry& entry, MemoryFileSystem& fixture);
    bool memoryAnswer;
    bool chainAnswer;
};

extern const HandlerOperationCase kHandlerOperationCases[];
extern const size_t kHandlerOperationCaseCount;
