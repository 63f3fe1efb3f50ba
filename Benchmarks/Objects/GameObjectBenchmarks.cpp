// Message sends and behaviour update passes against the plain virtual calls they
// replace, in one run:
// - SendMessageAny over a game object's components (one bit test and one call
//   through the handler table per component) against a direct virtual call on
//   each component;
// - one behaviour-manager pass over 10,000 behaviours (the temporary-list walk
//   that keeps the pass safe against changes) against a loop of virtual Update
//   calls over an array. The goal is a pass within 2x of the loop.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectClassImplementation.h"

// Each pair of benchmarks runs over the same kind of fixture, once through the engine's dispatch
// and once through direct virtual calls, so only the dispatch differs. EnsureEnvironment must come
// first, since the fixtures produce their objects by class ID and the message path needs its
// handler registered. The fixtures own what they make and take it apart on leaving the benchmark,
// so a later run does not meet behaviours left over from an earlier one.
constexpr ClassIDType kBenchComponentClassID = static_cast<ClassIDType>(304);
constexpr ClassIDType kBenchBehaviourClassID = static_cast<ClassIDType>(305);

class BenchComponent : public Vezod::Component
{
    VEZOD_DECLARE_OBJECT_CLASS(BenchComponent, Vezod::Component)

public:
    BenchComponent(MemLabelId label, ObjectCreationMode mode) : Vezod::Component(label, mode) {}
    // Virtual, and the end point of both routes: BenchReceive calls it for a message and the
    // direct loop calls it itself, so the work per component is equal.
    virtual void Receive(MessageData& data) { m_Sum += data.data; }
    intptr_t m_Sum = 0;
};

class BenchBehaviour : public Behaviour
{
    VEZOD_DECLARE_OBJECT_CLASS(BenchBehaviour, Behaviour)

public:
    // The node is given its own behaviour, so that a walk over the nodes can get back to the
    // object.
    BenchBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode), m_Node(this) {}
    void Update() override { ++m_Count; }
    void AddToManager() override { GetBehaviourManager().AddBehaviour(m_Node, 0); }
    // The node is a member and dies with the behaviour, so it has to leave the manager before the
    // behaviour is destroyed.
    void RemoveFromManager() override { GetBehaviourManager().RemoveBehaviour(m_Node); }
    BehaviourListNode m_Node;
    int m_Count = 0;
};

VEZOD_IMPLEMENT_OBJECT_CLASS(BenchComponent, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_CLASS(BenchBehaviour, kObjectClassFlagsNone)

namespace
{
// The pointer is turned from void* to Object first and only then to the component, so that the
// downcast starts from a typed object. It is valid because the handler is registered for
// BenchComponent's class ID.
void BenchReceive(void* receiver, int, MessageData& data)
{
    static_cast<BenchComponent*>(static_cast<Object*>(receiver))->Receive(data);
}

void EnsureEnvironment()
{
    static bool s_Ready = false;
    if (s_Ready)
        return;
    s_Ready = true;
    // Both callbacks are in place before InitializeAllClasses runs, so the bench classes are
    // initialized along with the engine's.
    RegisterInitializeClassCallback(kBenchComponentClassID, &BenchComponent::RegisterClass, nullptr, nullptr, nullptr);
    RegisterInitializeClassCallback(kBenchBehaviourClassID, &BenchBehaviour::RegisterClass, nullptr, nullptr, nullptr);
    RegisterAllClasses();
    Object::InitializeAllClasses();
    Vezod::GameObject::InitializeMessageIdentifiers();
    // Registered after the message identifiers are set up and before the handlers are initialized;
    // keep this place when adding another handler.
    Vezod::GameObject::RegisterMessageHandler(kBenchComponentClassID, kLayerChanged, BenchReceive, 0);
    Vezod::GameObject::InitializeMessageHandlers();
    Behaviour::InitializeClass();
}

template<class T>
T* Make()
{
    return static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
}

struct GameObjectWithComponents
{
    explicit GameObjectWithComponents(int count)
    {
        gameObject = Make<Vezod::GameObject>();
        for (int i = 0; i < count; ++i)
        {
            BenchComponent* component = Make<BenchComponent>();
            Vezod::GameObject::AddComponentInternal(*gameObject, *component);
            components.push_back(component);
        }
    }
    // Components are detached and destroyed first, while the game object they have to be removed
    // from still exists.
    ~GameObjectWithComponents()
    {
        for (BenchComponent* component : components)
        {
            Vezod::GameObject::RemoveComponentFromGameObjectInternal(*component);
            DestroySingleObject(component);
        }
        DestroySingleObject(gameObject);
    }
    Vezod::GameObject* gameObject;
    std::vector<BenchComponent*> components;
};

void BM_SendMessageAny(benchmark::State& state)
{
    EnsureEnvironment();
    GameObjectWithComponents objects(static_cast<int>(state.range(0)));
    MessageData data;
    data.SetInt(1);
    for (auto _ : state)
        objects.gameObject->SendMessageAny(kLayerChanged, data);
    // Reading element 0 needs at least one component, which the smallest argument, 1, provides.
    benchmark::DoNotOptimize(objects.components[0]->m_Sum);
    // One send counts as one item per component: with 32 components, 10 iterations give 320 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SendMessageAny)->Arg(1)->Arg(8)->Arg(32);

void BM_DirectVirtualCall(benchmark::State& state)
{
    EnsureEnvironment();
    GameObjectWithComponents objects(static_cast<int>(state.range(0)));
    MessageData data;
    data.SetInt(1);
    for (auto _ : state)
    {
        for (BenchComponent* component : objects.components)
        {
            // Makes the pointer opaque to the compiler, so it can't work out the object's type and
            // replace the virtual call with a direct one.
            benchmark::DoNotOptimize(component);
            component->Receive(data);
        }
    }
    benchmark::DoNotOptimize(objects.components[0]->m_Sum);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DirectVirtualCall)->Arg(1)->Arg(8)->Arg(32);

struct Behaviours
{
    explicit Behaviours(int count)
    {
        gameObject = Make<Vezod::GameObject>();
        // The game object is made active before any behaviour is attached, and each behaviour is
        // enabled only after attaching. Nothing here calls AddToManager directly; the behaviours
        // get into the manager through these steps.
        gameObject->SetSelfActiveInternal(true);
        for (int i = 0; i < count; ++i)
        {
            BenchBehaviour* behaviour = Make<BenchBehaviour>();
            Vezod::GameObject::AddComponentInternal(*gameObject, *behaviour);
            behaviour->SetEnabled(true);
            behaviours.push_back(behaviour);
        }
    }
    ~Behaviours()
    {
        for (BenchBehaviour* behaviour : behaviours)
        {
            // Detaching comes before destruction for each behaviour, and the game object goes
            // last.
            Vezod::GameObject::RemoveComponentFromGameObjectInternal(*behaviour);
            DestroySingleObject(behaviour);
        }
        DestroySingleObject(gameObject);
    }
    Vezod::GameObject* gameObject;
    std::vector<BenchBehaviour*> behaviours;
};

void BM_BehaviourManagerPass(benchmark::State& state)
{
    EnsureEnvironment();
    Behaviours objects(static_cast<int>(state.range(0)));
    for (auto _ : state)
        GetBehaviourManager().Update();
    benchmark::DoNotOptimize(objects.behaviours[0]->m_Count);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BehaviourManagerPass)->Arg(10000);

void BM_VirtualUpdateLoop(benchmark::State& state)
{
    EnsureEnvironment();
    Behaviours objects(static_cast<int>(state.range(0)));
    // Copied to base-class pointers, so the loop calls Update through Behaviour, as a manager that
    // knows only the base class would. The behaviours stay registered meanwhile, but no manager
    // pass runs, so m_Count grows only from this loop.
    std::vector<Behaviour*> array(objects.behaviours.begin(), objects.behaviours.end());
    for (auto _ : state)
    {
        for (Behaviour* behaviour : array)
        {
            benchmark::DoNotOptimize(behaviour);
            behaviour->Update();
        }
    }
    benchmark::DoNotOptimize(objects.behaviours[0]->m_Count);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VirtualUpdateLoop)->Arg(10000);
}  // namespace
