// The asset of the loading benchmarks and their start-up: {int32 m_Value, PPtr m_Next}, 16 stored
// bytes, so files of them can chain references through the whole file.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/PPtr.h"

// An ID the class table leaves free.
constexpr ClassIDType kBenchAssetClassID = static_cast<ClassIDType>(295);

class BenchAsset : public EditorExtension
{
    VEZOD_DECLARE_OBJECT_CLASS(BenchAsset, EditorExtension)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    BenchAsset(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    int32_t m_Value = 0;
    PPtr<Object> m_Next;
};

// Registers the classes (this one with them), starts the file system, the
// asynchronous reads and a persistent manager, and makes a scratch folder under
// TMPDIR named after the prefix: its path, or "" when it could not be made.
// Once per process.
std::string StartBenchmarkPersistence(const char* folderPrefix);
