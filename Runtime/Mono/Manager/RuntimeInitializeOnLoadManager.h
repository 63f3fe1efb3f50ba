// The static script methods the build designated to run before and after the
// first scene (class 300, context slot 18). At run time the manager only replays
// the stored lists: the engine's own methods first, then the game's.
#pragma once

#include <string>
#include <vector>

#include "Runtime/Objects/GameManager.h"

// 1 runs the before-scene lists; any other value (0 in the player) the after-scene lists.
enum RuntimeInitializeLoadType
{
    kAfterSceneLoad = 0,
    kBeforeSceneLoad = 1
};

class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    VEZOD_DECLARE_OBJECT_CLASS(RuntimeInitializeOnLoadManager, GlobalGameManager)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    struct ClassInfo
    {
        int m_AssemblyNameIndex = 0;
        int m_NamespaceIndex = 0;
        std::string m_ClassName;
        // Saved and loaded, not read at run time: the order lists hold the running order.
        int m_NumOfMethods = 0;
        int m_MethodIndex = 0;
        bool m_IsVezodClass = false;

        static const char* GetTypeString() { return "ClassInfo"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    struct ClassMethodInfo
    {
        int m_ClassIndex = 0;
        std::string m_MethodName;
        int m_OrderNumber = 0;

        static const char* GetTypeString() { return "ClassMethodInfo"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    RuntimeInitializeOnLoadManager(MemLabelId label, ObjectCreationMode mode);
    ~RuntimeInitializeOnLoadManager() override;

    void Update() {}

    void ExecuteInitializeOnLoad(int loadType);
    // Runs the listed method records in order. A class or method that is gone is
    // skipped silently; a method that throws is logged and the next one runs.
    void ExecuteInitializeOnLoad(const std::vector<int>& methodIndices);

    // Every stored index must lie within its vector; a manager whose data breaks
    // that is refused as a whole when it is read (its lists are emptied and one
    // error says why), so damaged data never indexes out of bounds.
    bool ValidateIndices(std::string* error) const;

    std::vector<std::string> m_AssemblyNames;
    std::vector<std::string> m_NamespaceNames;
    std::vector<ClassInfo> m_ClassInfos;
    std::vector<ClassMethodInfo> m_ClassMethodInfos;
    std::vector<int> m_BeforeVezodMethodExecutionOrders;
    std::vector<int> m_AfterVezodMethodExecutionOrders;
    std::vector<int> m_BeforeMethodExecutionOrders;
    std::vector<int> m_AfterMethodExecutionOrders;

private:
    void Clear();
    bool IsRunnable(int methodIndex) const;
};

RuntimeInitializeOnLoadManager& GetRuntimeInitializeOnLoadManager();
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerPtr();
