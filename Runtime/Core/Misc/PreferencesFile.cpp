#include "Runtime/Core/Misc/PreferencesFile.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/CRC32.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/InterfaceSlot.h"

VEZOD_INTERFACE_SLOT(IPreferencesFileWriteObserver, s_WriteObserver, GetPreferencesFileWriteObserver, SetPreferencesFileWriteObserver);

namespace
{
const char kHeaderLine[] = "VezodPreferences 1\n";
// No store holds anything near this; a larger file is not one of ours, and
// reading it whole could exhaust memory.
const off_t kMaximumFileSize = 64 * 1024 * 1024;

void AppendEscaped(std::string& out, const std::string& text, bool isKey)
{
    for (char c : text)
    {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\0')
            out += "\\0";
        else if (c == '=' && isKey)
            out += "\\=";
        else
            out += c;
    }
}

// Reads escaped text up to an unescaped stop character (or the end when stop is
// 0); false for a malformed escape or a missing stop.
bool ReadEscaped(const std::string& line, size_t& at, char stop, std::string& out)
{
    while (at < line.size())
    {
        char c = line[at++];
        if (c == stop && stop != 0)
            return true;
        if (c != '\\')
        {
            out += c;
            continue;
        }
        if (at >= line.size())
            return false;
        char next = line[at++];
        switch (next)
        {
            case '\\': out += '\\'; break;
            case 'n': out += '\n'; break;
            case '0': out += '\0'; break;
            case '=': out += '='; break;
            default: return false;
        }
    }
    return stop == 0;
}

bool ParseInt(const std::string& text, int32_t& value)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long parsed = strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != 0 || end != text.c_str() + text.size() || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    value = static_cast<int32_t>(parsed);
    return true;
}

bool ParseFloat(const std::string& text, float& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = strtof(text.c_str(), &end);
    return *end == 0 && end == text.c_str() + text.size();
}

bool ParseEntryLine(const std::string& line, PreferencesFileEntry& entry)
{
    if (line.size() < 3 || line[1] != ' ')
        return false;
    size_t at = 2;
    std::string value;
    if (!ReadEscaped(line, at, '=', entry.key) || !ReadEscaped(line, at, 0, value))
        return false;
    switch (line[0])
    {
        case PreferencesFileEntry::kInt: entry.type = PreferencesFileEntry::kInt; return ParseInt(value, entry.intValue);
        case PreferencesFileEntry::kFloat: entry.type = PreferencesFileEntry::kFloat; return ParseFloat(value, entry.floatValue);
        case PreferencesFileEntry::kString:
            entry.type = PreferencesFileEntry::kString;
            entry.stringValue.swap(value);
            return true;
        default: return false;
    }
}

bool MakeFolders(const std::string& folder)
{
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1))
    {
        std::string part = folder.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size())
    {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void SyncFolder(const std::string& folder)
{
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0)
    {
        fsync(dir);
        close(dir);
    }
}

bool FileExists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}
}  // namespace

std::string FormatPreferencesFile(const std::vector<PreferencesFileEntry>& entries)
{
    std::string text = kHeaderLine;
    for (const PreferencesFileEntry& entry : entries)
    {
        text += static_cast<char>(entry.type);
        text += ' ';
        AppendEscaped(text, entry.key, true);
        text += '=';
        switch (entry.type)
        {
            case PreferencesFileEntry::kInt: text += Format("%d", entry.intValue); break;
            case PreferencesFileEntry::kFloat: text += Format("%.9g", entry.floatValue); break;
            case PreferencesFileEntry::kString: AppendEscaped(text, entry.stringValue, false); break;
        }
        text += '\n';
    }
    uint32_t crc = CRCDone(CRCFeed(CRCBegin(), text.data(), text.size()));
    text += Format("end %zu %08x\n", entries.size(), crc);
    return text;
}

PreferencesFileStatus ParsePreferencesFile(const std::string& text, std::vector<PreferencesFileEntry>& entries)
{
    entries.clear();
    const size_t headerSize = sizeof(kHeaderLine) - 1;
    if (text.size() < headerSize || text.compare(0, headerSize, kHeaderLine) != 0 || text.back() != '\n')
        return kPreferencesFileCorrupt;
    // The closing line is the last one.
    size_t closing = text.rfind('\n', text.size() - 2);
    if (closing == std::string::npos || closing + 1 < headerSize)
        return kPreferencesFileCorrupt;
    size_t body = closing + 1;
    unsigned long long count = 0;
    unsigned int storedCrc = 0;
    char tail = 0;
    std::string closingLine = text.substr(body);
    if (sscanf(closingLine.c_str(), "end %llu %8x%c", &count, &storedCrc, &tail) != 3 || tail != '\n')
        return kPreferencesFileCorrupt;
    if (CRCDone(CRCFeed(CRCBegin(), text.data(), body)) != storedCrc)
        return kPreferencesFileCorrupt;

    std::vector<PreferencesFileEntry> parsed;
    for (size_t at = headerSize; at < body;)
    {
        size_t end = text.find('\n', at);
        PreferencesFileEntry entry;
        if (!ParseEntryLine(text.substr(at, end - at), entry))
            return kPreferencesFileCorrupt;
        parsed.push_back(std::move(entry));
        at = end + 1;
    }
    if (parsed.size() != count)
        return kPreferencesFileCorrupt;

    // A key stored twice keeps its last value, in the place of its first.
    for (PreferencesFileEntry& entry : parsed)
    {
        bool replaced = false;
        for (PreferencesFileEntry& existing : entries)
        {
            if (existing.key == entry.key)
            {
                existing = std::move(entry);
                replaced = true;
                break;
            }
        }
        if (!replaced)
            entries.push_back(std::move(entry));
    }
    return kPreferencesFileRead;
}

PreferencesFileStatus ReadPreferencesFile(const std::string& path, std::vector<PreferencesFileEntry>& entries)
{
    entries.clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? kPreferencesFileMissing : kPreferencesFileUnreadable;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        close(fd);
        return kPreferencesFileUnreadable;
    }
    if (info.st_size > kMaximumFileSize)
    {
        close(fd);
        return kPreferencesFileCorrupt;
    }
    std::string text(static_cast<size_t>(info.st_size), '\0');
    size_t done = 0;
    while (done < text.size())
    {
        ssize_t n = read(fd, &text[done], text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    bool failed = done != text.size();
    close(fd);
    if (failed)
        return kPreferencesFileUnreadable;
    return ParsePreferencesFile(text, entries);
}

bool WritePreferencesFileAtomically(const std::string& path, const std::vector<PreferencesFileEntry>& entries)
{
    size_t slash = path.rfind('/');
    std::string folder = slash != std::string::npos ? path.substr(0, slash) : std::string(".");
    if (!MakeFolders(folder))
        return false;
    std::string text = FormatPreferencesFile(entries);

    // mkstemp creates the file 0600.
    std::string temporary = path + ".tmp-XXXXXX";
    int fd = mkstemp(&temporary[0]);
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, 0600) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok && s_WriteObserver != nullptr)
        s_WriteObserver->BeforeRename(temporary);
    ok = ok && rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
    {
        int error = errno;
        unlink(temporary.c_str());
        errno = error;
        return false;
    }
    SyncFolder(folder);
    return true;
}

void SetPreferencesFileAside(const std::string& path)
{
    std::string aside = path + ".corrupt";
    for (int n = 1; FileExists(aside) && n < 1000; ++n)
        aside = Format("%s.corrupt-%d", path.c_str(), n);
    if (rename(path.c_str(), aside.c_str()) == 0)
        WarningString(Format("The preferences file %s is damaged or incomplete; it was moved to %s and the preferences start empty.",
                             path.c_str(), aside.c_str())
                          .c_str());
    else
        WarningString(Format("The preferences file %s is damaged or incomplete and could not be moved aside (%s); the preferences start empty.",
                             path.c_str(), strerror(errno))
                          .c_str());
}

std::string GetXDGConfigFolder()
{
    const char* config = getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/')
        return config;
    const char* home = getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config";
}
