// Side files of a serialized file whose bytes arrays may live in.
//
// A serialized file may keep large array contents outside its object data, in
// up to three side files ("resG", "res", "resS"). The first two are held in
// memory whole; the streamed one ("resS") is only named, and its bytes are read
// later through a StreamingInfo. The serialized-file reader creates and owns the
// images; a CachedReader only points at them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class ResourceImage
{
public:
    // An image whose bytes are in memory (owned by whoever built it) or, with null
    // data, a streamed image known only by its path.
    ResourceImage(uint8_t* data, uint32_t size, const std::string& pathName)
        : m_Data(data), m_Size(size), m_PathName(pathName)
    {
    }

    uint8_t* GetData() const { return m_Data; }
    uint32_t GetSize() const { return m_Size; }
    const std::string& GetPathName() const { return m_PathName; }

private:
    uint8_t* m_Data;
    uint32_t m_Size;
    std::string m_PathName;
};

// Index of each image in a group.
enum ResourceImageMode
{
    kResourceImageResG = 0,
    kResourceImageRes = 1,
    kResourceImageResS = 2,
    kResourceImageCount = 3
};

struct ResourceImageGroup
{
    ResourceImage* resourceImages[kResourceImageCount] = {nullptr, nullptr, nullptr};
};

// Where streamed bytes live: a stretch of a file.
struct StreamingInfo
{
    uint32_t offset = 0;
    uint32_t size = 0;
    std::string path;
};
