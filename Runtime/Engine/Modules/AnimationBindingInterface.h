// Custom animation bindings: how a module other than the animation module lets
// animation curves drive values that plain property paths cannot reach (blend
// shape weights, material slots, material property channels). A module
// registers one stateless IAnimationBinding per class and custom type through
// the animation module's IAnimation; the animation system then asks it to turn
// a curve's attribute name into a GenericBinding, to bind that to a target
// object as a BoundCurve, and to read and write values through it.
//
// Only the records' fields that the binding contract uses are here; the
// animation module owns their other uses. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Objects/PPtr.h"

namespace VezodEngine
{
namespace Animation
{
    class IAnimationBinding;

    // One animated value group of a clip: four 32-bit words in memory. The
    // clip's stored form and the animation module share this one record.
    struct GenericBinding
    {
        uint32_t path = 0;          // CRC-32 of the target's Transform path
        uint32_t attribute = 0;     // for a custom binding: the value the binding chose
        // The MonoScript of a script binding; null otherwise.
        PPtr<Object> script;
        uint16_t classID = 0;
        uint8_t customType = 0;
        uint8_t isPPtrCurve = 0;

        static const char* GetTypeString() { return "GenericBinding"; }
        // 24 bytes in the stream: path, attribute, script, classID,
        // customType, isPPtrCurve (defined with the clip's stored form).
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    static_assert(sizeof(GenericBinding) == 16, "a generic binding is four words");

    // The resolved target of one value. A custom binding keeps its own
    // attribute word in the slot that holds a field address for field targets.
    struct BoundCurve
    {
        void* targetPtr = nullptr;
        int32_t targetType = 0;
        IAnimationBinding* customBinding = nullptr;
        Object* targetObject = nullptr;

        uint32_t GetCustomAttribute() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(targetPtr)); }
        void SetCustomAttribute(uint32_t attribute) { targetPtr = reinterpret_cast<void*>(static_cast<uintptr_t>(attribute)); }
    };

    // The value types BindValue answers besides a referenced class ID.
    constexpr int kBindFailed = -1;
    constexpr int kBindBoolValue = 100001;
    constexpr int kBindFloatValue = 100002;

    class IAnimationBinding
    {
    public:
        virtual ~IAnimationBinding() {}
        virtual float GetFloatValue(const BoundCurve& bind) const = 0;
        virtual void SetFloatValue(const BoundCurve& bind, float value) const = 0;
        virtual void SetPPtrValue(const BoundCurve& bind, int instanceID) const = 0;
        virtual int GetPPtrValue(const BoundCurve& bind) const = 0;
        virtual bool GenerateBinding(const std::string& attribute, bool isObjectReferenceCurve, GenericBinding& binding) const = 0;
        // A value type (a class ID for object references, kBindFloatValue for
        // floats), or kBindFailed.
        virtual int BindValue(Object& target, const GenericBinding& binding, BoundCurve& bound) const = 0;
        virtual std::string SerializedPropertyPathToCurveAttribute(Object& target, const char* propertyPath) const
        {
            (void)target, (void)propertyPath;
            return std::string();
        }
        virtual std::string CurveAttributeToSerializedPath(const BoundCurve& bound) const
        {
            (void)bound;
            return std::string();
        }
    };
}
}
