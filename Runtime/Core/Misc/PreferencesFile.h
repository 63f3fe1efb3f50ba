// The file form of the preference stores: a small typed key-value file,
// rewritten whole and atomically.
//
//   VezodPreferences 1
//   <t> <key>=<value>        one line per entry; t is i (int), f (float), s (string)
//   end <count> <crc>        the entry count and the CRC-32 of every byte before this line
//
// Keys and values are escaped so that any bytes survive: a backslash as "\\",
// a line feed as "\n", a zero byte as "\0" and, in keys, "=" as "\=". Integers are
// decimal, floats have nine significant digits (enough to come back bit for bit).
// The closing line lets a reader tell a whole file from a half-written or damaged
// one: such a file is not read at all rather than read in part.
//
// Writing goes to a temporary file beside the target (mode 0600), which is
// flushed to disk and renamed over the target, so a crash leaves either the old
// or the new file, never a torn one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PreferencesFileEntry
{
    enum Type : char
    {
        kInt = 'i',
        kFloat = 'f',
        kString = 's'
    };

    Type type = kString;
    std::string key;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string stringValue;
};

enum PreferencesFileStatus
{
    kPreferencesFileRead = 0,
    // No file: an empty store.
    kPreferencesFileMissing = 1,
    // Not a whole file of this form (or larger than any store writes).
    kPreferencesFileCorrupt = 2,
    // It exists but could not be read (permissions, I/O error).
    kPreferencesFileUnreadable = 3
};

// The entries of the file in stored order; a key stored twice keeps its last
// value. Only kPreferencesFileRead fills the list.
PreferencesFileStatus ReadPreferencesFile(const std::string& path, std::vector<PreferencesFileEntry>& entries);
// The whole text of a file holding these entries.
std::string FormatPreferencesFile(const std::vector<PreferencesFileEntry>& entries);
// The entries of a file's text.
PreferencesFileStatus ParsePreferencesFile(const std::string& text, std::vector<PreferencesFileEntry>& entries);
// Writes the file atomically, making its folders (mode 0700) as needed; false
// with errno set when it could not be written (the old file is then untouched).
bool WritePreferencesFileAtomically(const std::string& path, const std::vector<PreferencesFileEntry>& entries);
// Told of each atomic write once the temporary file is written and flushed,
// just before the rename (fault-injection tests register one; the player none).
class IPreferencesFileWriteObserver
{
public:
    virtual ~IPreferencesFileWriteObserver() {}
    virtual void BeforeRename(const std::string& temporaryPath) = 0;
};
IPreferencesFileWriteObserver* GetPreferencesFileWriteObserver();
void SetPreferencesFileWriteObserver(IPreferencesFileWriteObserver* observer);
// Renames a file that could not be read out of the way ("<path>.corrupt", or
// "<path>.corrupt-<n>" when that exists), so its bytes stay for inspection and
// the store can start afresh. Logs a warning naming both paths.
void SetPreferencesFileAside(const std::string& path);

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute
// path, else $HOME/.config.
std::string GetXDGConfigFolder();
