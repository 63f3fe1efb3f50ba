/*
 * Builds the small tree that the cases start from and defines the table of operations with two
 * expected answers per row, one for the memory handler and one for a chain around it. A row's
 * function runs its operation, folds whatever it checks into one bool, and leaves the comparison
 * to the test that walks the table. The two answers differ in three rows: the size of a file,
 * moving to trash and the atomic move. Some rows change the tree, so one fixture may serve one row
 * only. The row count is computed from the array, so an added row is picked up without further
 * edits.
 */
#include "Tests/Files/HandlerOperationCases.h"

#include <cstring>

namespace
{
// Looks the path up with a new entry bound to the memory handler, past the handler under test. The
// rows that delete or move use it to see the effect in the stored contents and not just in the
// handler's own answer. In "Delete file", for example, Delete must answer true and this must then
// answer false, for the chain as well as for the memory handler.
bool ExistsIn(MemoryFileSystem& memory, const char* path)
{
    FileSystemEntry entry(path, &memory);
    return memory.Exists(entry);
}

// A row can hand back only a bool, so the id is judged here. It counts as zero when all four
// elements are 0; a single other value makes the row "GetAssetGUID is zero" fail.
bool IsZero(const VezodGUID& guid)
{
    return guid.data[0] == 0 && guid.data[1] == 0 && guid.data[2] == 0 && guid.data[3] == 0;
}

// A default-built DateTime stands for "no time". The row "LastModified is zero" expects it from
// both handlers, even though the fixture has only just written the file.
bool IsZero(const DateTime& time)
{
    return time == DateTime();
}

// Opens through the handler under test, but reads and closes through the accessor handler that
// Open leaves in the entry. A chain has no contents to read from, so after its Open the entry
// points at the member; for the memory handler the same two calls work unchanged. When Open fails
// the function returns at once, because there is nothing to read or close.
bool OpenAndRead(FileSystemHandler& handler, FileSystemEntry& entry)
{
    if (!handler.Open(entry, kFilePermissionRead, kFileAutoBehaviorNone))
        return false;
    // The member that opened the entry serves its bytes from now on.
    char bytes[8] = {};
    uint64_t got = 0;
    // Asks for 8 bytes of a file that has 5. Reaching the end is not a failure: the read must
    // answer true and report 5. The buffer is larger than the text so that surplus bytes would
    // show up in the count.
    bool read = entry.m_AccessorHandler->Read(entry, 0, sizeof(bytes), bytes, got);
    // Closed before the result is judged, so a failed read does not leave the entry open either.
    entry.m_AccessorHandler->Close(entry);
    // The count is tested first; the comparison then covers just the five bytes read and not the
    // zeros the buffer started with.
    return read && got == 5 && memcmp(bytes, "hello", 5) == 0;
}
}

// Each step goes to the memory handler directly, so the tree is the same whichever handler a row
// tests. The struct declares the memory handler before the writer, which means the writer is
// destroyed first. That order is needed, because the writer still has a file of that memory
// handler open when the fixture ends.
HandlerOperationFixture::HandlerOperationFixture()
    : memory("mem:/")
{
    FileSystemEntry folder("mem:/folder", &memory);
    // Comes before the file, which is placed inside this folder.
    memory.CreateAsDir(folder);

    // This stays the folder's only item. "Enumerate folder" expects a list of one and "Size of
    // file" expects 5 bytes, so a second item or a longer text would change the answers of those
    // rows.
    FileSystemEntry file("mem:/folder/file.txt", &memory);
    FileAccessor fileWriter;
    uint64_t written = 0;
    // Opening for writing creates the file, so no CreateAsFile call is needed before it.
    fileWriter.Open(file, kFilePermissionWrite, kFileAutoBehaviorNone);
    fileWriter.Write(5, "hello", written);
    // A file counts as locked while a writer has it open. Without this Close the row "IsLocked
    // closed file" would not get its false, and the rows that open the file for reading would be
    // refused.
    fileWriter.Close();

    FileSystemEntry open("mem:/open.bin", &memory);
    // Not closed here: the accessor is a member of the fixture and keeps the file open for as long
    // as the row runs. The rows on this path depend on it, since they expect IsLocked to answer
    // true and an Open for reading or for reading and writing to be refused.
    writer.Open(open, kFilePermissionWrite, kFileAutoBehaviorNone);
}

// clang-format off
const HandlerOperationCase kHandlerOperationCases[] = {
    {"Exists file", "mem:/folder/file.txt", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.Exists(e); }, true, true},
    {"Exists folder", "mem:/folder", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.Exists(e); }, true, true},
    {"Exists root", "mem:/", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.Exists(e); }, true, true},
    {"Exists in other letter case", "mem:/FOLDER/File.TXT", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.Exists(e); }, true, true},
    {"Exists missing", "mem:/missing", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.Exists(e); }, false, false},
    {"IsDir folder", "mem:/folder", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.IsDir(e); }, true, true},
    {"IsDir file", "mem:/folder/file.txt", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.IsDir(e); }, false, false},
    {"IsDir missing", "mem:/missing", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.IsDir(e); }, false, false},
    {"IsHidden", "mem:/folder/file.txt", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.IsHidden(e); }, false, false},
    {"IsSymLink", "mem:/folder/file.txt", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.IsSymLink(e); }, false, false},
    {"IsLocked while written", "mem:/open.bin", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.IsLocked(e); }, true, true},
    {"IsLocked closed file", "mem:/folder/file.txt", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.IsLocked(e); }, false, false},
    {"LastModified is zero", "mem:/folder/file.txt", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return IsZero(h.LastModified(e)); }, true, true},
    // The chain has no contents of its own: its Size is always 0.
    {"Size of file", "mem:/folder/file.txt", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.Size(e) == 5; }, true, false},
    {"Size of folder is 0", "mem:/folder", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.Size(e) == 0; }, true, true},
    {"Parent of file", "mem:/folder/file.txt", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { std::string p; return h.Parent(e, p) && p == "mem:/folder"; }, true, true},
    {"Parent that does not exist", "mem:/missing/x", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { std::string p; return h.Parent(e, p); }, false, false},
    {"Filename", "mem:/folder/file.txt", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { const char* n = h.Filename(e); return n && strcmp(n, "file.txt") == 0; }, true, true},
    {"CreateAsFile new", "mem:/new.txt", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.CreateAsFile(e) && h.Exists(e) && !h.IsDir(e); }, true, true},
    {"CreateAsFile existing", "mem:/folder/file.txt", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.CreateAsFile(e); }, false, false},
    {"CreateAsDir new", "mem:/a/b/c", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.CreateAsDir(e) && h.IsDir(e); }, true, true},
    {"CreateAsDir existing", "mem:/folder", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.CreateAsDir(e); }, false, false},
    {"Delete file", "mem:/folder/file.txt", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem& m) { return h.Delete(e, false) && !ExistsIn(m, "mem:/folder/file.txt"); }, true, true},
    {"Delete missing", "mem:/missing", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.Delete(e, true); }, false, false},
    {"Delete root", "mem:/", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.Delete(e, true); }, false, false},
    {"Delete folder with items, not recursive", "mem:/folder", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.Delete(e, false); }, false, false},
    {"Delete folder recursive", "mem:/folder", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem& m) { return h.Delete(e, true) && !ExistsIn(m, "mem:/folder/file.txt"); }, true, true},
    // The memory handler has no trash; the chain deletes recursively instead.
    {"MoveToTrash", "mem:/folder", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem& m) { return h.MoveToTrash(e) && !ExistsIn(m, "mem:/folder"); }, false, true},
    {"SetFlags", "mem:/folder/file.txt", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.SetFlags(e, 4, 4); }, false, false},
    {"HasFastHash", "mem:/folder/file.txt", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { Hash128 hash; return h.HasFastHash(e, hash); }, false, false},
    {"Target", "mem:/folder/file.txt", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { FileSystemEntry t; return h.Target(e, t); }, false, false},
    {"Lock", "mem:/folder/file.txt", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.Lock(e, kFileLockExclusive); }, false, false},
    {"Copy", "mem:/folder/file.txt", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { FileSystemEntry to("mem:/copy.txt", &h); return h.Copy(e, to); }, false, false},
    {"MakeLocal", "mem:/folder/file.txt", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.MakeLocal(e, true); }, false, false},
    {"Touch", "mem:/folder/file.txt", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.Touch(e); }, false, false},
    {"GetAssetGUID is zero", "mem:/folder/file.txt", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return IsZero(h.GetAssetGUID(e)); }, true, true},
    // The chain keeps the interface's default: no atomic moves.
    {"AtomicMove file", "mem:/folder/file.txt", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem& m) { FileSystemEntry to("mem:/moved.txt", &h); return h.AtomicMove(e, to) && ExistsIn(m, "mem:/moved.txt") && !ExistsIn(m, "mem:/folder/file.txt"); }, true, false},
    {"Open for reading and read", "mem:/folder/file.txt", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return OpenAndRead(h, e); }, true, true},
    {"Open missing for reading", "mem:/missing", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.Open(e, kFilePermissionRead, kFileAutoBehaviorNone); }, false, false},
    {"Open folder for writing", "mem:/folder", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.Open(e, kFilePermissionWrite, kFileAutoBehaviorNone); }, false, false},
    {"Open file being written for reading", "mem:/open.bin", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.Open(e, kFilePermissionRead, kFileAutoBehaviorNone); }, false, false},
    {"Open file being written for writing", "mem:/open.bin", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.Open(e, kFilePermissionReadWrite, kFileAutoBehaviorNone); }, false, false},
    {"Read of an entry never opened", "mem:/folder/file.txt", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { char b[4]; uint64_t n; return h.Read(e, 0, 4, b, n); }, false, false},
    {"CanHandle root prefix", "mem:/x", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.CanHandle(e.m_Path); }, true, true},
    {"CanHandle root inside a local path", "/data/mem:/x", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.CanHandle(e.m_Path); }, false, false},
    {"IsAbsoluteFilePath", "mem:/x", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.IsAbsoluteFilePath(e.m_Path); }, true, true},
    {"ToAbsolute of a relative path", "a/b", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { return h.ToAbsolute(e.m_Path) == "mem:/a/b"; }, true, true},
    {"Enumerate folder", "mem:/folder", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { FileEntryList list; void* state = nullptr; return h.Enumerate(e.m_Path, list, false, state, kFileEnumerateAll) && list.size() == 1 && strcmp(list[0].path, "mem:/folder/file.txt") == 0; }, true, true},
    {"Enumerate missing folder", "mem:/missing", [](FileSystemHandler& h, FileSystemEntry& e, MemoryFileSystem&) { FileEntryList list; void* state = nullptr; return h.Enumerate(e.m_Path, list, false, state, kFileEnumerateAll); }, false, false},
};
// clang-format on

const size_t kHandlerOperationCaseCount = sizeof(kHandlerOperationCases) / sizeof(kHandlerOperationCases[0]);
