/*
 * Makes a small asset class known to the object system and starts the services needed to store and
 * load it. One transfer template serves every transfer kind, so the order of its calls, base class
 * first, fixes the field order.
 */
#include "Benchmarks/Serialization/BenchAsset.h"

#include <cstdlib>
#include <vector>

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Serialization/PersistentManager.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(BenchAsset, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(BenchAsset)

template<class TransferFunction>
void BenchAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Next, "m_Next");
}

std::string StartBenchmarkPersistence(const char* folderPrefix)
{
    // Registered ahead of class initialization, so that this class is set up together with the
    // engine's own.
    RegisterInitializeClassCallback(kBenchAssetClassID, &BenchAsset::RegisterClass, nullptr, nullptr, nullptr);
    RegisterAllClasses();
    Object::InitializeAllClasses();
    if (!FileSystemIsMounted())
        FileSystem::Start();
    InitializeAsyncReadManager();
    InitPathNamePersistentManager();

    const char* root = getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    std::string pattern = std::string(root && *root ? root : "/tmp") + "/" + folderPrefix + "-XXXXXX";
    // mkdtemp overwrites the six X characters in place, so it needs a writable, null-terminated
    // copy.
    std::vector<char> text(pattern.begin(), pattern.end());
    text.push_back('\0');
    return mkdtemp(text.data()) != nullptr ? std::string(text.data()) : std::string();
}
