// What the animator's fuzzers share: the failure report and a stored object
// reference. These builds have no object model, so a reference is its two
// stored numbers, with the type name its field's tree carries.
#pragma once

#include <cstdint>
#include <string>

namespace animatorfuzz
{
// Prints the fuzzer's name, what failed and why, then aborts (the fuzzer
// keeps the input).
[[noreturn]] void Fail(const char* what, const std::string& problem);

template<const char* const* kTypeName>
struct StoredReference
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    static const char* GetTypeString() { return *kTypeName; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(fileID, "m_FileID");
        transfer.Transfer(pathID, "m_PathID");
    }
    bool operator==(const StoredReference& other) const { return fileID == other.fileID && pathID == other.pathID; }
};
}  // namespace animatorfuzz
