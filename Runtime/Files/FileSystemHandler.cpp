#include "Runtime/Files/FileSystemHandler.h"

bool FileAccessorHandler::SetLength(FileEntryData&, uint64_t) { return false; }

bool FileSystemHandler::Parent(FileEntryData&, std::string&) { return false; }
const char* FileSystemHandler::Filename(FileEntryData&) { return nullptr; }
bool FileSystemHandler::IsHidden(FileEntryData&) { return false; }
bool FileSystemHandler::IsSymLink(FileEntryData&) { return false; }
DateTime FileSystemHandler::LastModified(FileEntryData&) { return DateTime(); }
bool FileSystemHandler::IsLocked(FileEntryData&) { return false; }
bool FileSystemHandler::HasFastHash(FileEntryData&, Hash128&) { return false; }
bool FileSystemHandler::SetFlags(FileEntryData&, uint32_t, uint32_t) { return false; }
bool FileSystemHandler::CreateAsFile(FileEntryData&) { return false; }

// Handlers without a trash delete for good, and say whether that worked.
bool FileSystemHandler::MoveToTrash(FileEntryData& entry) { return Delete(entry, true); }

bool FileSystemHandler::FindFirst(const char* path, FileEntryInfo& found, FileEnumerationFlag flags)
{
    FileEntryList list;
    void* state = nullptr;
    if (!Enumerate(path, list, false, state, flags) || list.size() == 0)
        return false;
    found = list[0];
    return true;
}

bool FileSystemHandler::Target(FileEntryData&, FileSystemEntry&) { return false; }
bool FileSystemHandler::Lock(FileEntryData&, FileLockMode) { return false; }
bool FileSystemHandler::Copy(FileEntryData&, FileEntryData&) { return false; }
bool FileSystemHandler::AtomicMove(FileEntryData&, FileEntryData&) { return false; }
VezodGUID FileSystemHandler::GetAssetGUID(FileEntryData&) { return VezodGUID(); }
bool FileSystemHandler::MakeLocal(FileEntryData&, bool) { return false; }
bool FileSystemHandler::Touch(FileEntryData&) { return false; }
