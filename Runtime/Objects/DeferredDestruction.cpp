#include "Runtime/Objects/DeferredDestruction.h"

#include <vector>

#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/Object.h"

namespace
{
int s_Depth = 0;

std::vector<int>& Deferred()
{
    static std::vector<int> s_Deferred;
    return s_Deferred;
}

// The outermost pass ended: the queued objects go, in the order the scripts
// destroyed them. Their destruction may run further passes (and callbacks
// that destroy more), which are outermost again and carry out their own.
void DestroyDeferred()
{
    while (!Deferred().empty())
    {
        std::vector<int> ids;
        ids.swap(Deferred());
        for (int id : ids)
        {
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectHighLevel(object, false);
        }
    }
}
}  // namespace

DeferImmediateDestruction::DeferImmediateDestruction()
{
    ++s_Depth;
}

DeferImmediateDestruction::~DeferImmediateDestruction()
{
    if (--s_Depth == 0)
        DestroyDeferred();
}

bool IsImmediateDestructionDeferred()
{
    return s_Depth > 0;
}

void DeferImmediateDestroy(Object* object)
{
    if (object == nullptr)
        return;
    Deferred().push_back(object->GetInstanceID());
}
