// Interned shader property names.
//
// Every name ("_MainTex", "_Color", ...) is interned once into one 32-bit value:
// the name's position in a process-wide, append-only name table, or, for a name
// the graphics device provides itself, a tagged index into one of its built-in
// tables. After interning, property lookups compare 32-bit values only.
//
//   -1                       no name was given
//   0 .. 0x3FFFFFFF          plain name: position in the name table
//   0x40000000 | i           built-in vector i
//   0x80000000 | i           built-in matrix i
//   0xC0000000 | i           built-in texture environment i
//
// Ordered containers keyed by name compare the values as signed integers, so
// tagged matrix and texture names sort before plain names.
//
// The registry is made on first use, so names made by static constructors of
// other files intern directly (no queue to overflow). Making it interns the
// common names first, in their fixed order, so that they hold the plain values 0
// to kCommonPropertyNameCount - 1 whatever asks for a name first.
#pragma once

#include <cstdint>

namespace Rizuzev
{
    struct FastPropertyName
    {
        static constexpr int32_t kInvalid = -1;
        static constexpr uint32_t kBuiltinVectorTag = 0x40000000u;
        static constexpr uint32_t kBuiltinMatrixTag = 0x80000000u;
        static constexpr uint32_t kBuiltinTexEnvTag = 0xC0000000u;
        static constexpr uint32_t kBuiltinTagMask = 0xC0000000u;

        int32_t index;

        FastPropertyName() : index(kInvalid) {}
        explicit FastPropertyName(int32_t value) : index(value) {}

        // Interns the text (copied when new) and stores its value here. Safe on any
        // thread: the registry is locked while a name is looked up or added.
        void Init(const char* name);
        // Sets this name to the registered name whose 28-bit hash equals the
        // argument, else to -1. When several names share a hash, the one that sorts
        // last (strcmp) wins. Linear in the number of names: used when material
        // animation curves are bound, not per frame.
        void InitBy28BitHash(uint32_t hash);
        // The registry's text of the name; "<noninit>" for -1 and for plain values
        // not registered yet.
        const char* GetName() const;

        bool IsValid() const { return index != kInvalid; }
        // Tagged: the top two bits are not both 0 (and the value is not -1).
        bool IsBuiltin() const { return index != kInvalid && (static_cast<uint32_t>(index) & kBuiltinTagMask) != 0; }
        bool IsBuiltinVector() const { return IsValid() && (static_cast<uint32_t>(index) & kBuiltinTagMask) == kBuiltinVectorTag; }
        bool IsBuiltinMatrix() const { return IsValid() && (static_cast<uint32_t>(index) & kBuiltinTagMask) == kBuiltinMatrixTag; }
        bool IsBuiltinTexEnv() const { return IsValid() && (static_cast<uint32_t>(index) & kBuiltinTagMask) == kBuiltinTexEnvTag; }
        // The index in the device's built-in table of a tagged name.
        int BuiltinIndex() const { return static_cast<int>(static_cast<uint32_t>(index) & ~kBuiltinTagMask); }

        bool operator==(const FastPropertyName& o) const { return index == o.index; }
        bool operator!=(const FastPropertyName& o) const { return index != o.index; }
        bool operator<(const FastPropertyName& o) const { return index < o.index; }
    };
    static_assert(sizeof(FastPropertyName) == 4, "property names are stored as 32-bit words");

    // The value of a name, interned when new.
    int GetFastPropertyIndexByName(const char* name);
    // Plain names registered so far.
    int GetFastPropertyNameCount();
    // The low 28 bits of the name's CRC-32 (the same as zlib's crc32 masked with
    // 0x0FFFFFFF); material animation bindings store it. Null hashes as "".
    uint32_t GenerateFastPropertyName28BitHash(const char* name);

    namespace CommonPropertyNames
    {
        // The names other subsystems use from static construction on, in the order
        // that gives them the plain values 0 to 147.
        constexpr int kCommonPropertyNameCount = 148;
        extern const char* const kNames[kCommonPropertyNameCount];

        // The runtime initialiser and cleanup of the registry. Initialising makes
        // the built-in parameter lookups and the registry (if first use has not
        // made it yet). Cleanup frees every key copy and the registry and the
        // built-in lookups; values held elsewhere become meaningless, and the next
        // Init makes a fresh registry.
        void StaticInitialize();
        void StaticCleanup();
    }
}

// The property name of a managed string, given as its UTF-16 characters; -1 for a
// null string. Short pure-ASCII strings are narrowed on the stack; anything else
// goes through UTF-8 first. Both paths give the same name for the same text.
int ScriptingStringToProperty(const uint16_t* characters, int length);
