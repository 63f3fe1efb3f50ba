// Objects laid out by hand from tables of their stored fields, as files
// written by any conforming writer hold them: a class's table names each field
// in stored order with its type name, its value and whether the stream is
// aligned after it; the small writer here lays the populated object out byte
// by byte from the table alone (none of the engine's transfers runs), and the
// check reads those bytes with the player's streamed reader.
//
// Adding a class is adding a table: a StoredFormClass whose Fields function
// returns the class's fields (its bases' first, through the helpers below),
// listed in one of the *Layouts.cpp files with VEZOD_STORED_FORM_CLASSES.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Object;

namespace StoredForm
{
enum class FieldKind
{
    kScalar,
    kString,
    kStruct,
    kArray,
    // Typeless data: a byte count, the bytes, then padding.
    kTypeless,
};

// One stored field: a basic value, a string, a structure of fields, or an array
// of elements. Scalars keep their little-endian bytes; the writer reverses them
// for the big-endian form.
struct Field
{
    std::string name;
    std::string type;
    FieldKind kind = FieldKind::kScalar;
    std::vector<uint8_t> value;
    std::string text;
    // Typeless data: its bytes.
    std::vector<uint8_t> bytes;
    // Structure: its fields. Array: its elements (each named "data"), after the
    // prototype element that stands for the array's element node in the tree.
    std::vector<Field> children;
    // The stream advances to a multiple of 4 after the field.
    bool alignAfter = false;
    // An array whose own field ends with padding after its elements.
    bool alignInside = false;
    // Bytes that keep their order in either byte order (hashes, raw blobs).
    bool bytesInMemoryOrder = false;

    Field& Aligned()
    {
        alignAfter = true;
        return *this;
    }
    // The byte size a type tree records: fixed for scalars and structures of
    // fixed fields, -1 for strings, arrays and what holds them.
    int32_t TreeByteSize() const;
};

// A basic value under its stored type name: "bool", "UInt8", "SInt8", "char",
// "UInt16", "SInt16", "int", "unsigned int", "UInt64", "SInt64" (held in a
// double, so up to 2^53), "float" or "double", in the type's width.
Field Leaf(const std::string& name, const char* type, double value);
Field String(const char* name, const std::string& text);
Field Struct(const char* name, const char* type, std::vector<Field> fields);
// An array field of the given type name ("vector", "map", ...): the prototype
// describes the element node, the elements are stored (and may be none).
Field Array(const char* name, const char* type, Field prototype, std::vector<Field> elements);
// A vector of UInt8, and one whose own field ends with padding after the
// bytes.
Field Bytes(const char* name, const std::vector<uint8_t>& bytes);
Field AlignedBytes(const char* name, const std::vector<uint8_t>& bytes);
// An empty packed bit vector ("PackedBitVector"): the count, the range and
// start of a float vector, the bytes followed by alignment and, but for a
// quaternion vector, the bit size followed by alignment.
Field EmptyPackedVector(const char* name, bool floats, bool bitSize = true);
// Typeless data ("TypelessData": "size" and "data" nodes, no "Array" node):
// the byte count, the bytes in memory order, padding after them.
Field Typeless(const char* name, const std::vector<uint8_t>& bytes);

// Value types with their stored fields.
Field Vector2(const char* name, float x, float y);
Field Vector3(const char* name, float x, float y, float z);
Field Vector4(const char* name, float x, float y, float z, float w);
Field Quaternion(const char* name, float x, float y, float z, float w);
Field Color(const char* name, float r, float g, float b, float a);
Field Rect(const char* name, float x, float y, float width, float height);
// "rgba" as one unsigned int: the bytes r, g, b, a in memory order.
Field Color32(const char* name, uint32_t rgba);
// A reference: "PPtr<" class ">" with "m_FileID" (the instance ID without file
// references) and "m_PathID".
Field Ref(const char* name, const char* className, int32_t instanceID);
// A shader property name: "FastPropertyName" holding the text as "name",
// followed by alignment.
Field PropertyName(const char* name, const char* text);
// A layer mask: "BitField" with "m_Bits".
Field Mask(const char* name, uint32_t bits);
// Sixteen "UInt8" fields "bytes[0]" to "bytes[15]", in memory order.
Field Hash(const char* name, const uint8_t (&bytes)[16]);
// A vector of strings, floats, ints, references.
Field Strings(const char* name, const std::vector<std::string>& texts);
Field Floats(const char* name, const std::vector<float>& values);
Field Ints(const char* name, const std::vector<int32_t>& values);
Field UInts(const char* name, const std::vector<uint32_t>& values);
Field UInt16s(const char* name, const std::vector<uint16_t>& values);
Field References(const char* name, const char* className, const std::vector<int32_t>& instanceIDs);

// A float curve ("AnimationCurve", version 2): its keys (time, value, in and
// out slope), then the two wrap modes (2 each).
Field Curve(const char* name, const std::vector<std::array<float, 4>>& keys);
// A gradient ("GradientNEW"): eight colour keys (the first two given, the
// rest 0), eight colour and eight alpha times (the second key of each at the
// end), the two key counts (2) and alignment.
Field Gradient(const char* name, uint32_t first, uint32_t second);

class Context;

// The fields every object of a base class stores first.
std::vector<Field> NamedObjectFields(const char* name);
std::vector<Field> ComponentFields(int32_t gameObjectID);
std::vector<Field> BehaviourFields(int32_t gameObjectID, bool enabled);
// A renderer's fields (version 1), with one material made in the context.
std::vector<Field> RendererFields(Context& context);
// Appends the second list to the first.
std::vector<Field> operator+(std::vector<Field> first, const std::vector<Field>& second);

// Where a field's bytes lie in the laid-out object, for naming the field at a
// byte that differs.
struct FieldSpan
{
    std::string path;
    size_t begin;
    size_t end;
};

// The object's bytes in the streamed form: fields in order, scalars in the
// chosen byte order, padding counted from the object's first byte.
std::vector<uint8_t> Lay(const std::vector<Field>& fields, bool bigEndian, std::vector<FieldSpan>* spans = nullptr);

// What the table's objects need around them: the objects that references name,
// made for the test and destroyed after it.
class Context
{
public:
    Context() = default;
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // A new object of the class (reset), kept until the context goes.
    Object& Make(int classID);
    int32_t MakeID(int classID);
    void Keep(Object* object);

private:
    std::vector<int> m_Objects;
};

struct StoredFormClass
{
    // The test's name: the class, or the class and what the case shows.
    const char* name;
    int classID;
    std::vector<Field> (*fields)(Context& context);
    // Before reading: binds what the stored form depends on (a script class).
    void (*prepare)(Object& object, Context& context) = nullptr;
    // After reading: values checked through the class's own accessors.
    void (*check)(Object& object, Context& context) = nullptr;
    // The byte-swapping reader is checked too (not for classes whose fields
    // hold bytes that keep their order in a way the table does not describe).
    bool bigEndian = true;
};

std::vector<const StoredFormClass*>& Registry();
struct Registration
{
    template<size_t N>
    explicit Registration(const StoredFormClass (&classes)[N])
    {
        for (const StoredFormClass& c : classes)
            Registry().push_back(&c);
    }
};

// Reads the laid-out bytes into a new object of the class with the streamed
// reader and checks that it read exactly them (every field to its value: the
// object written back is the same bytes), that the class's type tree lists the
// table's fields (names, types, sizes, alignment), and the class's own checks.
// Failures are reported through the test framework, naming the field.
void CheckStoredForm(const StoredFormClass& layout);
}  // namespace StoredForm

#define VEZOD_STORED_FORM_CLASSES(list) static const ::StoredForm::Registration s_Registration_##list(list)
