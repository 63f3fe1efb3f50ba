// A fixed-capacity argument list for calls into managed code.
//
// Up to 10 arguments. Value arguments live in the list's own slots and the
// runtime gets their addresses; strings, objects, arrays and structures are
// passed as the reference or address itself. Building the list allocates
// nothing except the managed string of a string argument.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Mono/Backend/ScriptingTypes.h"

class ScriptingArguments
{
public:
    static constexpr int kMaxArguments = 10;

    enum ArgumentType
    {
        kBoolean = 0,
        kInt = 1,
        kFloat = 2,
        kString = 3,
        kObject = 4,
        kStruct = 5,
        kArray = 6,
        kEnum = 7,
        kInt64 = 8,
        kIntPtr = 9
    };

    ScriptingArguments();
    // A copy points its value arguments at its own slots.
    ScriptingArguments(const ScriptingArguments& other);
    ScriptingArguments& operator=(const ScriptingArguments& other);

    // An eleventh argument is refused with a logged error, and the list then
    // counts as overflowed: no call is made with it (the callee would read
    // parameters the list does not hold).
    void AddBoolean(bool value);
    void AddInt(int value);
    void AddFloat(float value);
    void AddString(const char* text);
    void AddString(const std::string& text);
    void AddObject(MonoObject* object);
    // A value type's data, passed by address.
    void AddStruct(void* data);
    void AddArray(MonoArray* array);
    void AddEnum(int value);
    void AddInt64(int64_t value);
    void AddIntPtr(void* pointer);

    // True only when the slot's byte equals 1.
    bool GetBooleanAt(int index) const;
    int GetIntAt(int index) const;
    int64_t GetInt64At(int index) const;
    float GetFloatAt(int index) const;
    void* GetIntPtrAt(int index) const;
    MonoString* GetStringAt(int index) const;
    MonoObject* GetObjectAt(int index) const;
    int GetTypeAt(int index) const { return m_Types[index]; }
    int GetCount() const { return m_Count; }
    bool HasOverflowed() const { return m_Overflowed; }
    // The pointer array handed to the runtime.
    void** InMonoFormat() { return m_Arguments; }

    // Drops surplus arguments at the end; answers the method's parameter count.
    int AdjustArgumentsToMatchMethod(ScriptingMethodMono method);
    // The counts are equal and every object argument is an instance of its
    // parameter's class (interfaces not matched). A null object argument fits a
    // reference-type parameter and no value-type one.
    bool CheckArgumentsAgainstMethod(ScriptingMethodMono method) const;

private:
    union Value
    {
        uint8_t boolean;
        int32_t integer;
        float single;
        int64_t integer64;
        void* pointer;
    };

    bool Reserve();
    void AddValue(const Value& value, ArgumentType type);
    void AddReference(void* reference, ArgumentType type);

    Value m_Values[kMaxArguments];
    void* m_Arguments[kMaxArguments];
    int m_Types[kMaxArguments];
    int m_Count;
    bool m_Overflowed;
};
