#include "Runtime/Core/Misc/GlobalPreferences.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"

const char* const kGlobalPreferencesIdentifier = "com.vezod.GlobalPreferences";

namespace
{
typedef std::vector<std::pair<std::string, std::string>> Entries;

std::string ConfigFolder()
{
    const char* config = getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/')
        return config;
    const char* home = getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config";
}

// One "key=value" line per entry. A backslash escapes itself, "=" (in keys) and
// line feeds, so any text survives the round trip.
std::string Escape(const std::string& text, bool isKey)
{
    std::string out;
    for (char c : text)
    {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '=' && isKey)
            out += "\\=";
        else
            out += c;
    }
    return out;
}

void ParseLine(const std::string& line, Entries& entries)
{
    std::string key, value;
    std::string* target = &key;
    for (size_t i = 0; i < line.size(); ++i)
    {
        char c = line[i];
        if (c == '\\' && i + 1 < line.size())
        {
            char next = line[++i];
            *target += next == 'n' ? '\n' : next;
        }
        else if (c == '=' && target == &key)
            target = &value;
        else
            *target += c;
    }
    if (target == &value)
        entries.emplace_back(key, value);
}

Entries ReadEntries(const std::string& path)
{
    Entries entries;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return entries;
    std::string line;
    for (int c = fgetc(file); c != EOF; c = fgetc(file))
    {
        if (c == '\n')
        {
            ParseLine(line, entries);
            line.clear();
        }
        else
            line += (char)c;
    }
    if (!line.empty())
        ParseLine(line, entries);
    fclose(file);
    return entries;
}

bool MakeFolders(const std::string& folder)
{
    for (size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1))
    {
        std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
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
        done += (size_t)n;
    }
    return true;
}

// Temporary file beside the target, flushed to disk, then renamed over it: a crash
// leaves either the old or the new file, never a torn one. mkstemp creates it 0600.
bool WriteEntriesAtomically(const std::string& path, const Entries& entries)
{
    std::string folder = path.substr(0, path.rfind('/'));
    if (!MakeFolders(folder))
        return false;
    std::string text;
    for (const auto& entry : entries)
        text += Escape(entry.first, true) + "=" + Escape(entry.second, false) + "\n";

    std::string temporary = path + ".XXXXXX";
    int fd = mkstemp(&temporary[0]);
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, 0600) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
    {
        int error = errno;
        unlink(temporary.c_str());
        errno = error;
        return false;
    }
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0)
    {
        fsync(dir);
        close(dir);
    }
    return true;
}
}

std::string GetGlobalPreferencesPath()
{
    return ConfigFolder() + "/" + kGlobalPreferencesIdentifier;
}

std::string GetGlobalPreference(const char* key)
{
    Entries entries = ReadEntries(GetGlobalPreferencesPath());
    for (const auto& entry : entries)
        if (entry.first == key)
            return entry.second;
    return std::string();
}

bool GetGlobalBoolPreference(const char* key, bool defaultValue)
{
    std::string value = GetGlobalPreference(key);
    if (value == "yes")
        return true;
    if (value == "no")
        return false;
    return defaultValue;
}

bool SetGlobalPreference(const char* key, const char* value)
{
    std::string path = GetGlobalPreferencesPath();
    Entries entries = ReadEntries(path);
    bool replaced = false;
    for (auto& entry : entries)
    {
        if (entry.first == key)
        {
            entry.second = value;
            replaced = true;
        }
    }
    if (!replaced)
        entries.emplace_back(key, value);
    if (WriteEntriesAtomically(path, entries))
        return true;
    ErrorString(Format("Could not save the global preferences to %s: %s", path.c_str(), strerror(errno)).c_str());
    return false;
}

bool SetGlobalBoolPreference(const char* key, bool value)
{
    return SetGlobalPreference(key, value ? "yes" : "no");
}
