// The little of the file system and threads the archive reader touches when it reads
// from memory, for the fuzzer build: no mount table exists, so no entry is ever bound
// to a handler; the labelled operators go to the C library like the allocations.
#include <unistd.h>

#include <cstdlib>
#include <new>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/FileSystem.h"

bool FileSystemIsMounted()
{
    return false;
}

FileSystem& GetFileSystem()
{
    abort();
}

FileSystemHandler* FileSystem::GetHandlerForPath(const char*)
{
    return nullptr;
}

void FileSystem::ApplyMemoryReleaseRule(FileSystemHandler*)
{
}

void Thread::Sleep(double seconds)
{
    usleep(useconds_t(seconds * 1e6));
}

void* operator new(size_t size, MemLabelId label, bool, int align, const char* file, int line)
{
    return malloc_internal(size, align, label, 0, file, line);
}

void operator delete(void* pointer, MemLabelId label, bool, int, const char*, int)
{
    free_alloc_internal(pointer, label);
}
