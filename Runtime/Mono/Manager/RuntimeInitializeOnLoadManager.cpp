/*
 * Loads, checks and runs the recorded start-up methods. The data is a chain of indices: an order
 * list names method records, a method record names a class record, and a class record names an
 * assembly and a namespace. Transfer fills these tables and validates the whole chain once they
 * are all read. ExecuteInitializeOnLoad then picks two order lists by load type, follows the chain
 * for each entry, looks up the managed method and invokes it. The tables are public, so each entry
 * is checked again just before it runs.
 */
#include "Runtime/Mono/Manager/RuntimeInitializeOnLoadManager.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Backend/ScriptingMethods.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(RuntimeInitializeOnLoadManager, kObjectClassFlagsNone)

void RegisterClass_RuntimeInitializeOnLoadManager()
{
    RegisterInitializeClassCallback(kRuntimeInitializeOnLoadManagerClassID, &RuntimeInitializeOnLoadManager::RegisterClass, nullptr,
                                    nullptr, nullptr);
}

// Constructed during static initialisation, which ties the class ID to the function that registers
// the class.
static CoreClassRegistration s_RuntimeInitializeOnLoadManagerRegistration(kRuntimeInitializeOnLoadManagerClassID,
                                                                          RegisterClass_RuntimeInitializeOnLoadManager);

// The order of these calls and the places of Align define the stored layout, for reading and
// writing alike. Moving, adding or removing one makes existing data read wrongly. The string and
// the bool can end off a boundary, so each is followed by Align.
template<class TransferFunction>
void RuntimeInitializeOnLoadManager::ClassInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_AssemblyNameIndex, "m_AssemblyNameIndex");
    transfer.Transfer(m_NamespaceIndex, "m_NamespaceIndex");
    transfer.Align();
    transfer.Transfer(m_ClassName, "m_ClassName");
    transfer.Align();
    transfer.Transfer(m_NumOfMethods, "m_NumOfMethods");
    transfer.Transfer(m_MethodIndex, "m_MethodIndex");
    transfer.Align();
    transfer.Transfer(m_IsVezodClass, "m_IsVezodClass");
    transfer.Align();
}

template<class TransferFunction>
void RuntimeInitializeOnLoadManager::ClassMethodInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ClassIndex, "m_ClassIndex");
    transfer.Transfer(m_MethodName, "m_MethodName");
    transfer.Align();
    // Stored with the record but not consulted by ExecuteInitializeOnLoad; the position in an
    // order list decides when a method runs.
    transfer.Transfer(m_OrderNumber, "m_OrderNumber");
    transfer.Align();
}

RuntimeInitializeOnLoadManager::RuntimeInitializeOnLoadManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

RuntimeInitializeOnLoadManager::~RuntimeInitializeOnLoadManager() {}

template<class TransferFunction>
void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
    transfer.Align();
    transfer.Transfer(m_ClassInfos, "m_ClassInfos");
    transfer.Align();
    transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
    transfer.Align();
    transfer.Transfer(m_BeforeVezodMethodExecutionOrders, "m_BeforeVezodMethodExecutionOrders");
    transfer.Transfer(m_AfterVezodMethodExecutionOrders, "m_AfterVezodMethodExecutionOrders");
    transfer.Transfer(m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders");
    transfer.Transfer(m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders");
    transfer.Align();
    // The check has to wait until every table is read, because it compares indices in one vector
    // with the size of another. It is skipped on writing, so saving leaves the tables as they are.
    if (transfer.IsReading())
    {
        std::string error;
        if (!ValidateIndices(&error))
        {
            ErrorString(("RuntimeInitializeOnLoadManager data is damaged and none of its methods will run: " + error).c_str());
            Clear();
        }
    }
}

VEZOD_IMPLEMENT_OBJECT_SERIALIZE(RuntimeInitializeOnLoadManager)

namespace
{
// A size of 3 accepts 0, 1 and 2; a size of 0 accepts nothing, so any index into an empty table is
// refused.
bool InRange(int index, size_t size)
{
    return index >= 0 && static_cast<size_t>(index) < size;
}

// Stops at the first bad entry. With 3 method records the list {0, 5} fails at position 1, and the
// text reads "[1] is 5, but there are 3 method records" after the list's name. An empty list
// passes.
bool CheckList(const std::vector<int>& list, const char* name, size_t methodCount, std::string* error)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (InRange(list[i], methodCount))
            continue;
        if (error != nullptr)
            *error = Format("%s[%d] is %d, but there are %d method records", name, static_cast<int>(i), list[i], static_cast<int>(methodCount));
        return false;
    }
    return true;
}
}  // namespace

// Follows the chain from its far end: classes against the name tables, methods against the
// classes, then the order lists against the methods. With two assembly names, a class record
// holding assembly index 2 fails. The first failure ends the check, so the error describes one
// problem only. A null error pointer is allowed when just the answer is wanted.
bool RuntimeInitializeOnLoadManager::ValidateIndices(std::string* error) const
{
    for (size_t i = 0; i < m_ClassInfos.size(); ++i)
    {
        const ClassInfo& info = m_ClassInfos[i];
        if (InRange(info.m_AssemblyNameIndex, m_AssemblyNames.size()) && InRange(info.m_NamespaceIndex, m_NamespaceNames.size()))
            continue;
        if (error != nullptr)
            *error = Format("m_ClassInfos[%d] names assembly %d and namespace %d", static_cast<int>(i), info.m_AssemblyNameIndex,
                            info.m_NamespaceIndex);
        return false;
    }
    for (size_t i = 0; i < m_ClassMethodInfos.size(); ++i)
    {
        if (InRange(m_ClassMethodInfos[i].m_ClassIndex, m_ClassInfos.size()))
            continue;
        if (error != nullptr)
            *error = Format("m_ClassMethodInfos[%d] names class %d", static_cast<int>(i), m_ClassMethodInfos[i].m_ClassIndex);
        return false;
    }
    size_t methods = m_ClassMethodInfos.size();
    // The && stops at the first list that fails, so a later list cannot overwrite its message.
    return CheckList(m_BeforeVezodMethodExecutionOrders, "m_BeforeVezodMethodExecutionOrders", methods, error) &&
           CheckList(m_AfterVezodMethodExecutionOrders, "m_AfterVezodMethodExecutionOrders", methods, error) &&
           CheckList(m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders", methods, error) &&
           CheckList(m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders", methods, error);
}

// The assembly and namespace names stay. With no class records left nothing refers to them, and
// with empty order lists nothing runs.
void RuntimeInitializeOnLoadManager::Clear()
{
    m_ClassInfos.clear();
    m_ClassMethodInfos.clear();
    m_BeforeVezodMethodExecutionOrders.clear();
    m_AfterVezodMethodExecutionOrders.clear();
    m_BeforeMethodExecutionOrders.clear();
    m_AfterMethodExecutionOrders.clear();
}

// Tests the chain for a single entry. Each index must pass before it is used to reach the next
// table, so the order of the tests matters.
bool RuntimeInitializeOnLoadManager::IsRunnable(int methodIndex) const
{
    if (!InRange(methodIndex, m_ClassMethodInfos.size()))
        return false;
    int classIndex = m_ClassMethodInfos[static_cast<size_t>(methodIndex)].m_ClassIndex;
    if (!InRange(classIndex, m_ClassInfos.size()))
        return false;
    const ClassInfo& info = m_ClassInfos[static_cast<size_t>(classIndex)];
    return InRange(info.m_AssemblyNameIndex, m_AssemblyNames.size()) && InRange(info.m_NamespaceIndex, m_NamespaceNames.size());
}

void RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(int loadType)
{
    // Copies: a method may change the manager's lists while they run.
    if (loadType == kBeforeSceneLoad)
    {
        // Each copy is made just before its list runs. A change that a method of the first list
        // makes to the second list therefore takes effect, while a change to the list already
        // running does not.
        ExecuteInitializeOnLoad(std::vector<int>(m_BeforeVezodMethodExecutionOrders));
        ExecuteInitializeOnLoad(std::vector<int>(m_BeforeMethodExecutionOrders));
    }
    else
    {
        ExecuteInitializeOnLoad(std::vector<int>(m_AfterVezodMethodExecutionOrders));
        ExecuteInitializeOnLoad(std::vector<int>(m_AfterMethodExecutionOrders));
    }
}

void RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(const std::vector<int>& methodIndices)
{
    for (int methodIndex : methodIndices)
    {
        // Indices were checked when the data was read; code that fills the lists
        // itself gets the same protection here.
        if (!IsRunnable(methodIndex))
            continue;
        // Entry 4, for example, reads method record 4; if its m_ClassIndex is 1, class record 1
        // supplies the class name and the indices of the assembly and namespace names. Both
        // references point into the manager's vectors, which an invoked method may change, so they
        // must not be used after Invoke. The next round checks and fetches them anew.
        const ClassMethodInfo& methodInfo = m_ClassMethodInfos[static_cast<size_t>(methodIndex)];
        const ClassInfo& classInfo = m_ClassInfos[static_cast<size_t>(methodInfo.m_ClassIndex)];
        MonoClass* klass = scripting_class_from_fullname(m_AssemblyNames[static_cast<size_t>(classInfo.m_AssemblyNameIndex)].c_str(),
                                                         m_NamespaceNames[static_cast<size_t>(classInfo.m_NamespaceIndex)].c_str(),
                                                         classInfo.m_ClassName.c_str());
        if (klass == nullptr)
            continue;
        // Only a static method without parameters can be run without a target
        // and arguments; anything else named by damaged data is skipped like a
        // missing method.
        ScriptingMethodMono method = scripting_class_get_method_from_name_filter(
            klass, methodInfo.m_MethodName.c_str(), -1, ScriptingMethodFiltering::kStaticOnly | ScriptingMethodFiltering::kWithoutArguments);
        if (method.IsNull())
            continue;
        ScriptingInvocation invocation(method);
        invocation.Invoke();
    }
}

// Dereferences the pointer without a test, so use it only where the manager is known to exist;
// otherwise call GetRuntimeInitializeOnLoadManagerPtr and test for null.
RuntimeInitializeOnLoadManager& GetRuntimeInitializeOnLoadManager()
{
    return *GetRuntimeInitializeOnLoadManagerPtr();
}

// The slot holds a plain Object, so its class is checked before the cast. An object of another
// class gives null, just like an empty slot.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerPtr()
{
    Object* manager = GetManagerPtrFromContext(ManagerContext::kRuntimeInitializeOnLoadManager);
    if (manager == nullptr || !manager->IsDerivedFrom(kRuntimeInitializeOnLoadManagerClassID))
        return nullptr;
    return static_cast<RuntimeInitializeOnLoadManager*>(manager);
}
