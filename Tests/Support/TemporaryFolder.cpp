/*
 * Makes a uniquely named folder with mkdtemp and deletes its tree with nftw.
 */
#include "Tests/Support/TemporaryFolder.h"

#include <cstdlib>
#include <ftw.h>
#include <unistd.h>
#include <vector>

namespace
{
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    // A non-zero result ends the nftw walk, so an entry that cannot be removed leaves the rest in
    // place.
    return remove(path);
}
}  // namespace

TemporaryFolder::TemporaryFolder(const char* prefix)
{
    const char* root = getenv("TMPDIR");
    std::string pattern = std::string(root != nullptr && root[0] != 0 ? root : "/tmp") + "/" + prefix + "-XXXXXX";
    // mkdtemp overwrites the X characters in place, so it needs a writable, null-terminated
    // buffer.
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    if (mkdtemp(text.data()) != nullptr)
        m_Path = text.data();
}

TemporaryFolder::~TemporaryFolder()
{
    // Depth first, without following links out of the folder.
    if (!m_Path.empty())
        nftw(m_Path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}
