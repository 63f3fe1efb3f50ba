#include "Benchmarks/Support/BenchmarkEngine.h"

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"

void StartBenchmarkEngine()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    if (!FileSystemIsMounted())
        FileSystem::Start();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vezod::GameObject::InitializeMessageIdentifiers();
    ManagerContextInitializeClasses();
    Object::CallInitializeClass();
    Vezod::GameObject::InitializeMessageHandlers();
}
