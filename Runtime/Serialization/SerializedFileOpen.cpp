// Opening a serialized file by path, and its resource-image side files.
#include "Runtime/Serialization/SerializedFile.h"

#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileCacherRead.h"

// The index is also the slot in ResourceImageGroup, and LoadResourceImageGroup streams the slot
// kResourceImageResS, so the order here must match those constants.
const char* const kResourceImageExtensions[kResourceImageCount] = {"resG", "res", "resS"};

int SerializedFile::InitializeRead(const std::string& path, ResourceImageGroup& resourceImages, size_t cacheSize, int cacheCount,
                                   TransferInstructionFlags flags, size_t readOffset, size_t readEnd)
{
    // Zero, or a size that does not fit 32 bits, selects the default. A size of 4097 is kept here
    // and becomes 4100 in the rounding below.
    uint32_t blockSize = cacheSize == 0 || cacheSize > UINT32_MAX ? (uint32_t)FileCacherRead::kDefaultBlockSize : (uint32_t)cacheSize;
    // Blocks are handed to readers that align within them: a multiple of 4.
    blockSize = (blockSize + 3) & ~3u;
    FileCacherRead* reader = VEZOD_NEW(FileCacherRead, kMemFile)(path, blockSize, cacheCount);
    return InitializeRead(reader, resourceImages, flags, readOffset, readEnd);
}

// A streamed image records only its path; any other is loaded whole. Null means the file was too
// large or memory ran out, while a failed read still yields an image, filled with zeros.
ResourceImage* CreateResourceImage(const std::string& path, bool streamed)
{
    if (streamed)
        return VEZOD_NEW(ResourceImage, kMemResource)(nullptr, 0, path);

    // Image sizes and offsets are 32-bit in the stored data.
    uint64_t length = GetFileLength(path);
    if (length > UINT32_MAX)
    {
        ErrorString(Format("Resource file '%s' is 4 GB or larger and cannot be loaded", path.c_str()).c_str());
        return nullptr;
    }
    // An empty file still asks for one byte, so a null result can only mean that the allocation
    // failed.
    uint8_t* data = static_cast<uint8_t*>(VEZOD_MALLOC_ALIGNED(kMemResource, length == 0 ? 1 : (size_t)length, 16));
    if (data == nullptr)
        return nullptr;
    if (length > 0 && !ReadFromFile(path, data, 0, length))
    {
        // A short or failed read must not leave stale heap bytes as image data.
        memset(data, 0, (size_t)length);
        ErrorString(Format("Could not read the resource file '%s'", path.c_str()).c_str());
    }
    return VEZOD_NEW(ResourceImage, kMemResource)(data, (uint32_t)length, std::string());
}

void LoadResourceImageGroup(const std::string& serializedFilePath, ResourceImageGroup& group)
{
    // The loop assigns only slots whose side file exists, so without this the others would keep
    // images of a previously loaded file.
    CleanupResourceImageGroup(group);
    for (int i = 0; i < kResourceImageCount; ++i)
    {
        // The extension is added to the full name: "level0" looks for "level0.resG", "level0.res"
        // and "level0.resS".
        std::string sidePath = serializedFilePath + "." + kResourceImageExtensions[i];
        if (IsFileCreated(sidePath))
            group.resourceImages[i] = CreateResourceImage(sidePath, i == kResourceImageResS);
    }
}

bool IsSerializedFileTextFile(const std::string& path)
{
    static const char kSignature[] = "%YAML 1.1";
    // Leaves out the terminator: the array has 10 bytes, the signature 9. A shorter or unreadable
    // file is reported as not text.
    const uint64_t length = sizeof(kSignature) - 1;
    char bytes[sizeof(kSignature)] = {};
    if (GetFileLength(path) < length || !ReadFromFile(path, bytes, 0, length))
        return false;
    return memcmp(bytes, kSignature, length) == 0;
}
