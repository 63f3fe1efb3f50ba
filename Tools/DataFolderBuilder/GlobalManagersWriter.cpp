#include "Tools/DataFolderBuilder/GlobalManagersWriter.h"

#include "Runtime/Objects/Object.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Tools/DataFolderBuilder/SerializedFileWriter.h"

namespace
{
template<class T>
T* MakeManager()
{
    Object* object = Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object != nullptr)
        object->Reset();
    return static_cast<T*>(object);
}

void Destroy(Object* object)
{
    if (object != nullptr)
        DestroySingleObject(object);
}
}  // namespace

GlobalManagerSet::GlobalManagerSet()
    : m_Player(MakeManager<PlayerSettings>()),
      m_Input(MakeManager<InputManager>()),
      m_Build(MakeManager<BuildSettings>()),
      m_Quality(MakeManager<QualitySettings>())
{
}

GlobalManagerSet::~GlobalManagerSet()
{
    Destroy(m_Player);
    Destroy(m_Input);
    Destroy(m_Build);
    Destroy(m_Quality);
}

int64_t GlobalManagerSet::AddTo(SerializedFileWriter& writer, int64_t firstLocalIdentifier)
{
    int64_t identifier = firstLocalIdentifier;
    for (Object* manager : {static_cast<Object*>(m_Player), static_cast<Object*>(m_Input), static_cast<Object*>(m_Build),
                            static_cast<Object*>(m_Quality)})
    {
        if (manager != nullptr)
            writer.AddObject(*manager, identifier);
        ++identifier;
    }
    return identifier;
}
