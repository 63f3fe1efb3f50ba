// The reachability walk that finds which engine objects scripts still reach.
//
// SGen moves objects, and the walk keeps object addresses in native memory (the
// visited set, the work list, the batch), where the collector does not look. So
// every object is pinned by a handle the moment the walk first sees it (the
// pointer read from its owner is on this thread's stack until then, which the
// collector scans conservatively and so also pins) and stays pinned until the
// walk ends. The walk runs no managed code.
#include "External/MonoVezod/MonoVezod.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{
constexpr uint32_t kFieldAttributeStatic = 0x10;
constexpr uint32_t kFieldAttributeLiteral = 0x40;

struct LivenessState
{
    MonoClass* filter = nullptr;
    int maxCount = 0;
    mono_vezod_register_object_callback callback = nullptr;
    void* userData = nullptr;
    std::unordered_set<MonoObject*> visited;
    std::vector<uint32_t> handles;
    std::vector<MonoObject*> pending;
    std::vector<MonoObject*> batch;
    MonoClass* threadStaticAttribute = nullptr;
    MonoClass* contextStaticAttribute = nullptr;
};

void FlushBatch(LivenessState& state)
{
    if (!state.batch.empty() && state.callback != nullptr)
        state.callback(state.batch.data(), static_cast<int>(state.batch.size()), state.userData);
    state.batch.clear();
}

void Discover(LivenessState& state, MonoObject* object)
{
    if (object == nullptr || !state.visited.insert(object).second)
        return;
    state.handles.push_back(mono_gchandle_new(object, 1));
    state.pending.push_back(object);
    if (state.filter != nullptr && mono_class_is_subclass_of(mono_object_get_class(object), state.filter, 0))
    {
        state.batch.push_back(object);
        if (static_cast<int>(state.batch.size()) >= state.maxCount)
            FlushBatch(state);
    }
}

bool IsReferenceType(MonoType* type)
{
    return type != nullptr && mono_type_is_reference(type);
}

// A value type stored inline (an array element, a field, static storage): its
// fields start at data, without an object header.
void ScanValueFields(LivenessState& state, MonoClass* klass, const char* data, int depth);

void ScanField(LivenessState& state, MonoClassField* field, const char* fieldAddress, int depth)
{
    MonoType* type = mono_field_get_type(field);
    if (IsReferenceType(type))
    {
        MonoObject* target;
        memcpy(&target, fieldAddress, sizeof(target));
        Discover(state, target);
        return;
    }
    MonoClass* fieldClass = mono_class_from_mono_type(type);
    if (fieldClass != nullptr && mono_class_is_valuetype(fieldClass) && !mono_class_is_enum(fieldClass))
        ScanValueFields(state, fieldClass, fieldAddress, depth + 1);
}

void ScanValueFields(LivenessState& state, MonoClass* klass, const char* data, int depth)
{
    // Value types cannot contain themselves; the bound only guards a damaged layout.
    if (depth > 32)
        return;
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        if (mono_field_get_flags(field) & (kFieldAttributeStatic | kFieldAttributeLiteral))
            continue;
        ScanField(state, field, data + mono_field_get_offset(field) - sizeof(MonoObject), depth);
    }
}

void ScanObject(LivenessState& state, MonoObject* object)
{
    MonoClass* klass = mono_object_get_class(object);
    if (mono_class_get_rank(klass) > 0)
    {
        MonoArray* array = reinterpret_cast<MonoArray*>(object);
        MonoClass* elementClass = mono_class_get_element_class(klass);
        uintptr_t length = mono_array_length(array);
        if (!mono_class_is_valuetype(elementClass))
        {
            for (uintptr_t i = 0; i < length; ++i)
                Discover(state, *reinterpret_cast<MonoObject**>(mono_array_addr_with_size(array, sizeof(MonoObject*), i)));
        }
        else if (!mono_class_is_enum(elementClass))
        {
            int elementSize = mono_class_array_element_size(elementClass);
            for (uintptr_t i = 0; i < length; ++i)
                ScanValueFields(state, elementClass, mono_array_addr_with_size(array, elementSize, i), 0);
        }
        return;
    }
    for (MonoClass* current = klass; current != nullptr; current = mono_class_get_parent(current))
    {
        void* iterator = nullptr;
        while (MonoClassField* field = mono_class_get_fields(current, &iterator))
        {
            if (mono_field_get_flags(field) & (kFieldAttributeStatic | kFieldAttributeLiteral))
                continue;
            ScanField(state, field, reinterpret_cast<const char*>(object) + mono_field_get_offset(field), 0);
        }
    }
}

void Drain(LivenessState& state)
{
    while (!state.pending.empty())
    {
        MonoObject* object = state.pending.back();
        state.pending.pop_back();
        ScanObject(state, object);
    }
}

bool HasAttribute(MonoClass* klass, MonoClassField* field, MonoClass* attribute)
{
    if (attribute == nullptr)
        return false;
    MonoCustomAttrInfo* attributes = mono_custom_attrs_from_field(klass, field);
    if (attributes == nullptr)
        return false;
    bool has = mono_custom_attrs_has_attr(attributes, attribute) != 0;
    mono_custom_attrs_free(attributes);
    return has;
}

void ScanStaticsOfClass(LivenessState& state, MonoDomain* domain, MonoClass* klass)
{
    if (klass == nullptr || mono_class_is_generic(klass))
        return;
    MonoVTable* vtable = nullptr;
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        uint32_t flags = mono_field_get_flags(field);
        if ((flags & kFieldAttributeStatic) == 0 || (flags & kFieldAttributeLiteral) != 0)
            continue;
        // Thread and context statics live in per-thread storage, not in the class's.
        if (HasAttribute(klass, field, state.threadStaticAttribute) || HasAttribute(klass, field, state.contextStaticAttribute))
            continue;
        if (vtable == nullptr)
        {
            vtable = mono_class_vtable(domain, klass);
            if (vtable == nullptr)
                return;
        }
        const char* storage = static_cast<const char*>(mono_vtable_get_static_field_data(vtable));
        if (storage == nullptr)
            return;
        // Static storage has no object header: the offset is from its start.
        const char* address = storage + mono_field_get_offset(field);
        MonoType* type = mono_field_get_type(field);
        if (IsReferenceType(type))
        {
            MonoObject* target;
            memcpy(&target, address, sizeof(target));
            Discover(state, target);
            continue;
        }
        MonoClass* fieldClass = mono_class_from_mono_type(type);
        if (fieldClass != nullptr && mono_class_is_valuetype(fieldClass) && !mono_class_is_enum(fieldClass))
            ScanValueFields(state, fieldClass, address, 1);
    }
}

struct StaticsWalk
{
    LivenessState* state;
    MonoDomain* domain;
    std::string systemFolder;
};

// The system's framework assemblies hold no references to the game's objects
// that the game's own statics do not also hold; walking them would build a
// vtable for each of their thousands of classes.
void ScanStaticsOfAssembly(void* assemblyPointer, void* walkPointer)
{
    StaticsWalk& walk = *static_cast<StaticsWalk*>(walkPointer);
    MonoImage* image = mono_assembly_get_image(static_cast<MonoAssembly*>(assemblyPointer));
    if (image == nullptr || image == mono_get_corlib())
        return;
    const char* fileName = mono_image_get_filename(image);
    if (fileName != nullptr && strncmp(fileName, walk.systemFolder.c_str(), walk.systemFolder.size()) == 0)
        return;
    int rows = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    for (int row = 1; row <= rows; ++row)
        ScanStaticsOfClass(*walk.state, walk.domain, mono_class_get(image, MONO_TOKEN_TYPE_DEF | static_cast<uint32_t>(row)));
}
}  // namespace

extern "C" {

void* mono_vezod_liveness_calculation_begin(MonoClass* filter, int max_count, mono_vezod_register_object_callback callback,
                                            void* user_data)
{
    LivenessState* state = new LivenessState();
    state->filter = filter;
    state->maxCount = max_count > 0 ? max_count : 1;
    state->callback = callback;
    state->userData = user_data;
    state->threadStaticAttribute = mono_class_from_name(mono_get_corlib(), "System", "ThreadStaticAttribute");
    state->contextStaticAttribute = mono_class_from_name(mono_get_corlib(), "System", "ContextStaticAttribute");
    return state;
}

void mono_vezod_liveness_calculation_from_root(MonoObject* root, void* statePointer)
{
    if (statePointer == nullptr)
        return;
    LivenessState& state = *static_cast<LivenessState*>(statePointer);
    Discover(state, root);
    Drain(state);
    FlushBatch(state);
}

void mono_vezod_liveness_calculation_from_statics(void* statePointer)
{
    if (statePointer == nullptr)
        return;
    LivenessState& state = *static_cast<LivenessState*>(statePointer);
    StaticsWalk walk{&state, mono_domain_get(), std::string(mono_vezod_system_assembly_root()) + "/mono/"};
    mono_assembly_foreach(ScanStaticsOfAssembly, &walk);
    Drain(state);
    FlushBatch(state);
}

void mono_vezod_liveness_calculation_end(void* statePointer)
{
    LivenessState* state = static_cast<LivenessState*>(statePointer);
    if (state == nullptr)
        return;
    FlushBatch(*state);
    for (uint32_t handle : state->handles)
        mono_gchandle_free(handle);
    delete state;
}

}  // extern "C"
