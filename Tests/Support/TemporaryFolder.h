// A fresh folder below TMPDIR (else /tmp) for one test, removed with all it
// holds when the object goes.
#pragma once

#include <string>

class TemporaryFolder
{
public:
    // The folder is named <prefix>-XXXXXX; Path() is empty when it could not be made.
    explicit TemporaryFolder(const char* prefix);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string Path(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};
