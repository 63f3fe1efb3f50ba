/*
 * Builds the expected bytes of a stored object from a table of fields, then holds the engine's
 * reader, writer and type tree against them. Helper functions assemble a tree of Field values, Lay
 * walks it through Writer into bytes plus a list of spans, and CheckStoredForm reads those bytes
 * into a new object, stores the object again and compares. The spans turn a differing byte offset
 * back into a field path for the failure message. A Context owns the objects a table refers to and
 * must outlive the check, because the laid-out bytes hold their instance IDs. Registry collects
 * the tables during static initialisation.
 */
#include "Tests/Serialization/StoredForms/StoredFormLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/TransferMetaFlags.h"
#include "Runtime/Objects/Transfer/TypeTree.h"
#include "Tests/Serialization/ObjectTransferSupport.h"
#include "Tests/Serialization/StreamedTransferSupport.h"

namespace StoredForm
{
namespace
{
// Appends fields to one growing buffer. Padding is worked out from the buffer's length, so one
// Writer must lay out one whole object from its first byte.
class Writer
{
public:
    Writer(bool bigEndian, std::vector<FieldSpan>* spans) : m_BigEndian(bigEndian), m_Spans(spans) {}

    // Recurses through structures and arrays, extending the path as it goes: the file ID of the
    // second material gets "m_Materials[1].m_FileID". The parent is empty for a top-level field.
    void Put(const Field& field, const std::string& parent)
    {
        const std::string path = parent.empty() ? field.name : parent + "." + field.name;
        const size_t begin = m_Bytes.size();
        switch (field.kind)
        {
            // The value bytes are held little-endian, so walking them backwards gives the
            // big-endian form. An SInt16 of -3 is held as FD FF and goes out as FF FD.
            case FieldKind::kScalar:
                if (m_BigEndian && !field.bytesInMemoryOrder)
                    m_Bytes.insert(m_Bytes.end(), field.value.rbegin(), field.value.rend());
                else
                    m_Bytes.insert(m_Bytes.end(), field.value.begin(), field.value.end());
                break;
            // Count, characters, then padding: "abc" takes 4 + 3 + 1 = 8 bytes. A further
            // alignAfter adds nothing, since the length is already a multiple of 4.
            case FieldKind::kString:
                Count(field.text.size());
                m_Bytes.insert(m_Bytes.end(), field.text.begin(), field.text.end());
                Align();
                break;
            case FieldKind::kStruct:
                for (const Field& child : field.children)
                    Put(child, path);
                break;
            case FieldKind::kArray:
                // The first child is the prototype and is not stored, hence the minus one and the
                // loop from 1. An array without its prototype would wrap this count, so build
                // arrays through Array.
                Count(field.children.size() - 1);
                for (size_t i = 1; i < field.children.size(); ++i)
                    Put(field.children[i], path + "[" + std::to_string(i - 1) + "]");
                if (field.alignInside)
                    Align();
                break;
            // Only the count follows the byte order; the bytes themselves go out as given.
            case FieldKind::kTypeless:
                Count(field.bytes.size());
                m_Bytes.insert(m_Bytes.end(), field.bytes.begin(), field.bytes.end());
                break;
        }
        if (field.alignAfter)
            Align();
        // Elements push their spans before the array around them does, and SpanAt depends on that
        // order. Structures get no span, so padding that follows a structure belongs to none of
        // its fields.
        if (m_Spans != nullptr && field.kind != FieldKind::kStruct)
            m_Spans->push_back(FieldSpan{path, begin, m_Bytes.size()});
    }
    std::vector<uint8_t>& Bytes() { return m_Bytes; }

private:
    // Counts are four bytes wide. A count of 3 shifts by 24, 16, 8, 0 in big-endian form, giving
    // 00 00 00 03, and by 0, 8, 16, 24 otherwise, giving 03 00 00 00.
    void Count(size_t count)
    {
        const uint32_t value = static_cast<uint32_t>(count);
        for (int i = 0; i < 4; ++i)
            m_Bytes.push_back(static_cast<uint8_t>(value >> (m_BigEndian ? 24 - 8 * i : 8 * i)));
    }
    // Adds zero to three zero bytes: a length of 5 grows to 8, while 8 stays as it is.
    void Align()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
    }

    bool m_BigEndian;
    // Not owned, and null when the caller wants no spans.
    std::vector<FieldSpan>* m_Spans;
    std::vector<uint8_t> m_Bytes;
};

// Constructing a std::string from a null pointer is undefined, so a missing name becomes visible
// text that fails the comparison instead.
std::string Text(const char* text)
{
    return text != nullptr ? text : "(null)";
}

// Dereferences the node, so check IsNull before calling.
bool HasFlag(const TypeTreeIterator& node, uint32_t flag)
{
    return (node.GetNode()->m_MetaFlag & flag) != 0;
}

// The tree node against the table's field; the failures name the field's path.
void ExpectNode(const TypeTreeIterator& node, const Field& field, const std::string& path)
{
    // Recursion nests these traces, so a failure deep in a structure also lists the fields around
    // it.
    SCOPED_TRACE(path);
    // A fatal assertion leaves just this call, not the caller, which is why the loops that call
    // ExpectNode test the node again before stepping to the next.
    ASSERT_FALSE(node.IsNull()) << "the type tree has no node for " << path;
    EXPECT_EQ(field.name, Text(node.Name())) << "field name";
    EXPECT_EQ(field.type, Text(node.Type())) << "type name of " << path;
    EXPECT_EQ(field.TreeByteSize(), node.GetNode()->m_ByteSize) << "byte size of " << path;
    // A string pads itself; whether its node also carries the flag of an
    // alignment after it changes no byte, and the field lists do not always
    // tell the string's own padding from a further step.
    if (field.kind != FieldKind::kString)
    {
        EXPECT_EQ(field.alignAfter, HasFlag(node, kMetaAlignAfter)) << "alignment after " << path;
    }
    switch (field.kind)
    {
        case FieldKind::kScalar:
            EXPECT_TRUE(node.Children().IsNull()) << path << " has fields of its own";
            break;
        case FieldKind::kString:
        {
            // A string node holds an "Array" child, and the padding flag sits on that child rather
            // than on the string node.
            TypeTreeIterator array = node.Children();
            ASSERT_FALSE(array.IsNull()) << path << " is no string";
            EXPECT_EQ("Array", Text(array.Name()));
            EXPECT_TRUE(HasFlag(array, kMetaAlignAfter)) << "a string's characters are followed by padding";
            break;
        }
        case FieldKind::kStruct:
        {
            TypeTreeIterator child = node.Children();
            for (const Field& expected : field.children)
            {
                ExpectNode(child, expected, path + "." + expected.name);
                // The recursive call has already reported the missing node; going on would call
                // Next on a null iterator and repeat the failure for each remaining field.
                if (child.IsNull())
                    return;
                child = child.Next();
            }
            // The streamed message is evaluated only on failure, so Name is not called on the null
            // iterator that a matching tree ends with.
            EXPECT_TRUE(child.IsNull()) << "the type tree has a field " << Text(child.Name()) << " after the table's last in " << path;
            break;
        }
        case FieldKind::kArray:
        {
            TypeTreeIterator array = node.Children();
            ASSERT_FALSE(array.IsNull()) << path << " is no array";
            EXPECT_EQ("Array", Text(array.Name()));
            EXPECT_EQ(1, array.GetNode()->m_IsArray);
            EXPECT_EQ(field.alignInside, HasFlag(array, kMetaAlignAfter)) << "padding after the elements inside " << path;
            TypeTreeIterator size = array.Children();
            ASSERT_FALSE(size.IsNull());
            EXPECT_EQ("size", Text(size.Name()));
            // The tree describes the element type once, however many elements are stored.
            // Comparing with the prototype therefore works for an empty array too.
            ExpectNode(size.Next(), field.children[0], path + ".Array.data");
            break;
        }
        case FieldKind::kTypeless:
        {
            // Here the node itself is marked as the array, with "size" and "data" directly below
            // it, unlike the string and array cases above.
            EXPECT_EQ(1, node.GetNode()->m_IsArray) << path << " is no typeless data";
            TypeTreeIterator size = node.Children();
            ASSERT_FALSE(size.IsNull()) << path << " has no byte count";
            EXPECT_EQ("size", Text(size.Name()));
            EXPECT_EQ("int", Text(size.Type()));
            TypeTreeIterator data = size.Next();
            ASSERT_FALSE(data.IsNull()) << path << " has no data node";
            EXPECT_EQ("data", Text(data.Name()));
            EXPECT_EQ("UInt8", Text(data.Type()));
            break;
        }
    }
}

// Returns the first match, which is the innermost field because inner spans come first. For an
// unpadded array v of two UInt8 at offset 0 the spans are v[0] 4-5, v[1] 5-6 and v 0-6: offset 5
// finds v[1], offset 2 (in the count) finds v. The pointer is valid only while the vector is
// unchanged.
const FieldSpan* SpanAt(const std::vector<FieldSpan>& spans, size_t offset)
{
    for (const FieldSpan& span : spans)
    {
        if (offset >= span.begin && offset < span.end)
            return &span;
    }
    return nullptr;
}

// Stops at the end of the buffer, so a range that runs past a shorter form prints what exists, or
// nothing. The cast to int is needed because a uint8_t would be printed as a character.
std::string Hex(const std::vector<uint8_t>& bytes, size_t begin, size_t end)
{
    std::ostringstream text;
    for (size_t i = begin; i < end && i < bytes.size(); ++i)
        text << (i > begin ? " " : "") << std::hex << int(bytes[i]);
    return text.str();
}

// The byte order is a template argument of the reader, so a caller picks one of two instantiations
// at run time.
template<bool kSwap>
ReadResult ReadInto(Object& object, const std::vector<uint8_t>& bytes)
{
    return ReadExactBytes<kSwap>(bytes, kNoTransferInstructionFlags, kMemTempAlloc,
                                 [&](StreamedBinaryRead<kSwap>& transfer) { object.VirtualRedirectTransfer(transfer); });
}

// The first byte where the object's written form leaves the laid-out one,
// named by the field that holds it.
void ExpectSameBytes(const std::vector<uint8_t>& laid, const std::vector<uint8_t>& written, const std::vector<FieldSpan>& spans,
                     const char* what)
{
    if (laid == written)
        return;
    // If one form is a prefix of the other, this ends at the shorter length.
    size_t at = 0;
    while (at < laid.size() && at < written.size() && laid[at] == written[at])
        ++at;
    // Clamped to the last laid-out byte so that extra written bytes are put down to the last
    // field. With 12 bytes laid out and 16 written that agree so far, the difference is at 12 and
    // byte 11 is looked up. Empty laid-out bytes give offset 0 and no span.
    const FieldSpan* span = SpanAt(spans, std::min(at, laid.empty() ? 0 : laid.size() - 1));
    const std::string field = span != nullptr ? span->path : "(past the last field)";
    const size_t begin = span != nullptr ? span->begin : at;
    const size_t end = span != nullptr ? span->end : at + 8;
    ADD_FAILURE() << what << ": the object read from the laid-out bytes writes back other bytes from byte " << at << ", in field " << field
                  << " (laid out: " << Hex(laid, begin, end) << "; written: " << Hex(written, begin, end) << "); " << laid.size()
                  << " bytes laid out, " << written.size() << " written";
}

Object* Produce(int classID)
{
    return Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
}

// A vector of basic values of one type.
template<class T>
Field Scalars(const char* name, const char* type, const std::vector<T>& values)
{
    std::vector<Field> elements;
    for (T value : values)
        elements.push_back(Leaf("data", type, static_cast<double>(value)));
    // The zero leaf is the prototype; it gives the element type even when there are no values.
    return Array(name, "vector", Leaf("data", type, 0), elements);
}
}  // namespace

// Sums the widths without padding, as alignment is carried by flags and not by sizes. A Vector3f
// gives 12, and a Gradient gives 32 + 16 + 16 + 2 = 66 although it is laid out with two more
// bytes.
int32_t Field::TreeByteSize() const
{
    switch (kind)
    {
        case FieldKind::kScalar:
            return static_cast<int32_t>(value.size());
        case FieldKind::kString:
        case FieldKind::kArray:
        case FieldKind::kTypeless:
            return -1;
        case FieldKind::kStruct:
        {
            int32_t size = 0;
            for (const Field& child : children)
            {
                const int32_t childSize = child.TreeByteSize();
                // One child of variable size makes the whole structure variable, at any depth.
                if (childSize < 0)
                    return -1;
                size += childSize;
            }
            return size;
        }
    }
    return -1;
}

// Looks the type name up in the table below and encodes the value in that type's width. The value
// must fit the type: converting a negative double to an unsigned integer is undefined, and wider
// integers lose their upper bytes.
Field Leaf(const std::string& name, const char* type, double value)
{
    // The basic types as stored: width, and how a value is encoded.
    enum Encoding
    {
        kUnsigned,
        kSigned,
        kFloat,
        kDouble
    };
    struct BasicType
    {
        const char* name;
        size_t size;
        Encoding encoding;
    };
    static const BasicType kTypes[] = {{"bool", 1, kUnsigned},         {"UInt8", 1, kUnsigned},   {"SInt8", 1, kSigned},   {"char", 1, kSigned},
                                       {"UInt16", 2, kUnsigned},       {"SInt16", 2, kSigned},    {"int", 4, kSigned},     {"unsigned int", 4, kUnsigned},
                                       {"UInt64", 8, kUnsigned},       {"SInt64", 8, kSigned},    {"float", 4, kFloat},    {"double", 8, kDouble}};
    Field field;
    field.name = name;
    field.type = type;
    for (const BasicType& basic : kTypes)
    {
        if (field.type != basic.name)
            continue;
        uint64_t bits = 0;
        // Narrowed to float first, then its bit pattern is copied: 0.5 becomes 0x3F000000 and is
        // held as 00 00 00 3F.
        if (basic.encoding == kFloat)
        {
            const float single = static_cast<float>(value);
            uint32_t word;
            std::memcpy(&word, &single, 4);
            bits = word;
        }
        else if (basic.encoding == kDouble)
            std::memcpy(&bits, &value, 8);
        else if (basic.encoding == kSigned)
            bits = static_cast<uint64_t>(static_cast<int64_t>(value));
        else
            bits = static_cast<uint64_t>(value);
        // Shifting instead of copying memory gives little-endian bytes whatever the host's order.
        // For -3 as SInt16 the low two bytes of the sign-extended value are FD and FF.
        for (size_t i = 0; i < basic.size; ++i)
            field.value.push_back(static_cast<uint8_t>(bits >> (8 * i)));
        return field;
    }
    // The field comes back without value bytes and the test goes on, so a mistyped name is
    // reported here and shifts whatever follows it.
    ADD_FAILURE() << "a table names the type \"" << type << "\", which is no basic type";
    return field;
}

Field String(const char* name, const std::string& text)
{
    Field field;
    field.name = name;
    field.type = "string";
    field.kind = FieldKind::kString;
    field.text = text;
    return field;
}

Field Struct(const char* name, const char* type, std::vector<Field> fields)
{
    Field field;
    field.name = name;
    field.type = type;
    field.kind = FieldKind::kStruct;
    field.children = std::move(fields);
    return field;
}

// Puts the prototype at index 0 and the stored elements after it, the order that Writer and
// ExpectNode rely on. Names are overwritten with "data", so callers may pass elements with an
// empty name.
Field Array(const char* name, const char* type, Field prototype, std::vector<Field> elements)
{
    Field field;
    field.name = name;
    field.type = type;
    field.kind = FieldKind::kArray;
    prototype.name = "data";
    field.children.push_back(std::move(prototype));
    for (Field& element : elements)
    {
        element.name = "data";
        field.children.push_back(std::move(element));
    }
    return field;
}

Field Bytes(const char* name, const std::vector<uint8_t>& bytes)
{
    return Scalars(name, "UInt8", bytes);
}

// Lays out the same bytes as Bytes(...).Aligned(), but expects the padding flag on the inner
// "Array" node instead of on the field's own node. The type tree check tells the two apart.
Field AlignedBytes(const char* name, const std::vector<uint8_t>& bytes)
{
    Field field = Bytes(name, bytes);
    field.alignInside = true;
    return field;
}

// From an aligned start, a float vector with its bit size takes 12 + 4 + 1 + 3 = 20 bytes, and one
// with neither floats nor bit size takes 8.
Field EmptyPackedVector(const char* name, bool floats, bool bitSize)
{
    std::vector<Field> fields{Leaf("m_NumItems", "unsigned int", 0)};
    if (floats)
    {
        fields.push_back(Leaf("m_Range", "float", 0));
        fields.push_back(Leaf("m_Start", "float", 0));
    }
    fields.push_back(Bytes("m_Data", {}).Aligned());
    if (bitSize)
        fields.push_back(Leaf("m_BitSize", "UInt8", 0).Aligned());
    return Struct(name, "PackedBitVector", fields);
}

Field Typeless(const char* name, const std::vector<uint8_t>& bytes)
{
    Field field;
    field.name = name;
    field.type = "TypelessData";
    field.kind = FieldKind::kTypeless;
    field.bytes = bytes;
    field.alignAfter = true;
    return field;
}

// Each of these value types is a structure of consecutive floats, so its tree size is four bytes
// per component and it needs no padding of its own.
Field Vector2(const char* name, float x, float y)
{
    return Struct(name, "Vector2f", {Leaf("x", "float", x), Leaf("y", "float", y)});
}
Field Vector3(const char* name, float x, float y, float z)
{
    return Struct(name, "Vector3f", {Leaf("x", "float", x), Leaf("y", "float", y), Leaf("z", "float", z)});
}
Field Vector4(const char* name, float x, float y, float z, float w)
{
    return Struct(name, "Vector4f", {Leaf("x", "float", x), Leaf("y", "float", y), Leaf("z", "float", z), Leaf("w", "float", w)});
}
Field Quaternion(const char* name, float x, float y, float z, float w)
{
    return Struct(name, "Quaternionf", {Leaf("x", "float", x), Leaf("y", "float", y), Leaf("z", "float", z), Leaf("w", "float", w)});
}
Field Color(const char* name, float r, float g, float b, float a)
{
    return Struct(name, "ColorRGBA", {Leaf("r", "float", r), Leaf("g", "float", g), Leaf("b", "float", b), Leaf("a", "float", a)});
}
Field Rect(const char* name, float x, float y, float width, float height)
{
    return Struct(name, "Rectf", {Leaf("x", "float", x), Leaf("y", "float", y), Leaf("width", "float", width), Leaf("height", "float", height)});
}
Field Color32(const char* name, uint32_t rgba)
{
    // The four bytes r, g, b, a keep their order in either byte order.
    Field word = Leaf("rgba", "unsigned int", rgba);
    // Keeps the writer from reversing the word. A value of 0x04030201 goes out as 01 02 03 04 in
    // both forms, so r is the lowest byte of the argument.
    word.bytesInMemoryOrder = true;
    return Struct(name, "ColorRGBA", {word});
}
Field Ref(const char* name, const char* className, int32_t instanceID)
{
    // Takes 4 + 8 = 12 bytes, and an ID of 0 stands for no object. Struct copies the type name, so
    // the temporary string behind c_str may go afterwards.
    return Struct(name, (std::string("PPtr<") + className + ">").c_str(), {Leaf("m_FileID", "int", instanceID), Leaf("m_PathID", "SInt64", 0)});
}
Field PropertyName(const char* name, const char* text)
{
    return Struct(name, "FastPropertyName", {String("name", text).Aligned()});
}
Field Mask(const char* name, uint32_t bits)
{
    return Struct(name, "BitField", {Leaf("m_Bits", "unsigned int", bits)});
}
// The brackets are part of the stored field names here, not array indices. Single bytes have
// nothing to reverse, so no memory-order flag is needed.
Field Hash(const char* name, const uint8_t (&bytes)[16])
{
    std::vector<Field> fields;
    for (int i = 0; i < 16; ++i)
        fields.push_back(Leaf("bytes[" + std::to_string(i) + "]", "UInt8", bytes[i]));
    return Struct(name, "Hash128", fields);
}
Field Strings(const char* name, const std::vector<std::string>& texts)
{
    std::vector<Field> elements;
    for (const std::string& text : texts)
        elements.push_back(String("data", text));
    return Array(name, "vector", String("data", ""), elements);
}
Field Floats(const char* name, const std::vector<float>& values)
{
    return Scalars(name, "float", values);
}
Field Ints(const char* name, const std::vector<int32_t>& values)
{
    return Scalars(name, "int", values);
}
Field UInts(const char* name, const std::vector<uint32_t>& values)
{
    return Scalars(name, "unsigned int", values);
}
Field UInt16s(const char* name, const std::vector<uint16_t>& values)
{
    return Scalars(name, "UInt16", values);
}
Field References(const char* name, const char* className, const std::vector<int32_t>& instanceIDs)
{
    std::vector<Field> elements;
    for (int32_t id : instanceIDs)
        elements.push_back(Ref("data", className, id));
    return Array(name, "vector", Ref("data", className, 0), elements);
}

// Two keys take 4 + 2 * 16 + 8 = 44 bytes. The lambda builds both the prototype and the elements,
// which keeps the tree's key layout and the stored one the same.
Field Curve(const char* name, const std::vector<std::array<float, 4>>& keys)
{
    auto key = [](const std::array<float, 4>& k) {
        return Struct("data", "Keyframe", {Leaf("time", "float", k[0]), Leaf("value", "float", k[1]), Leaf("inSlope", "float", k[2]), Leaf("outSlope", "float", k[3])});
    };
    std::vector<Field> elements;
    for (const auto& k : keys)
        elements.push_back(key(k));
    return Struct(name, "AnimationCurve", {Array("m_Curve", "vector", key({0, 0, 0, 0}), elements), Leaf("m_PreInfinity", "int", 2), Leaf("m_PostInfinity", "int", 2)});
}

Field Gradient(const char* name, uint32_t first, uint32_t second)
{
    std::vector<Field> fields;
    for (int i = 0; i < 8; ++i)
        fields.push_back(Color32(("key" + std::to_string(i)).c_str(), i == 0 ? first : i == 1 ? second : 0));
    // Index 1 gets the largest 16-bit time and the others 0, matching the two keys counted below.
    for (int i = 0; i < 8; ++i)
        fields.push_back(Leaf("ctime" + std::to_string(i), "UInt16", i == 1 ? 65535 : 0));
    for (int i = 0; i < 8; ++i)
        fields.push_back(Leaf("atime" + std::to_string(i), "UInt16", i == 1 ? 65535 : 0));
    fields.push_back(Leaf("m_NumColorKeys", "UInt8", 2));
    // Only the second count is aligned: the two bytes lie next to each other and share one padding
    // step.
    fields.push_back(Leaf("m_NumAlphaKeys", "UInt8", 2).Aligned());
    return Struct(name, "GradientNEW", fields);
}

std::vector<Field> NamedObjectFields(const char* name)
{
    return {String("m_Name", name)};
}
std::vector<Field> ComponentFields(int32_t gameObjectID)
{
    return {Ref("m_GameObject", "GameObject", gameObjectID)};
}
std::vector<Field> BehaviourFields(int32_t gameObjectID, bool enabled)
{
    // The enabled byte is followed by three bytes of padding, so fields appended by a derived
    // class start on a multiple of 4.
    return ComponentFields(gameObjectID) + std::vector<Field>{Leaf("m_Enabled", "UInt8", enabled ? 1 : 0).Aligned()};
}
// After the component's fields, the flags (each group aligned
// after), the lightmaps, the materials, the batching fields, the probes and
// the sorting.
std::vector<Field> RendererFields(Context& context)
{
    // A live object made in the context, so that the stored ID refers to something during the
    // read. The context destroys it later.
    const int32_t material = context.MakeID(kMaterialClassID);
    // The order and the alignment flags fix the offsets: the flag groups end at 16 and 20, the
    // tiling vectors at 56, the materials (count plus two references) at 84, the subset indices at
    // 96, and the whole takes 136 bytes. Moving a field or dropping an Aligned shifts those after
    // it.
    return ComponentFields(0) + std::vector<Field>{
                                    Leaf("m_Enabled", "bool", true).Aligned(),
                                    Leaf("m_CastShadows", "UInt8", 2),
                                    Leaf("m_ReceiveShadows", "bool", false).Aligned(),
                                    Leaf("m_LightmapIndex", "UInt16", 3),
                                    Leaf("m_LightmapIndexDynamic", "UInt16", 0xFFFF),
                                    Vector4("m_LightmapTilingOffset", 0.5f, 0.5f, 0.25f, 0),
                                    Vector4("m_LightmapTilingOffsetDynamic", 1, 1, 0, 0),
                                    References("m_Materials", "Material", {material, 0}),
                                    Array("m_SubsetIndices", "vector", Leaf("data", "unsigned int", 0), {Leaf("", "unsigned int", 1), Leaf("", "unsigned int", 0)}),
                                    Ref("m_StaticBatchRoot", "Transform", 0),
                                    Leaf("m_UseLightProbes", "bool", true).Aligned(),
                                    Leaf("m_ReflectionProbeUsage", "int", 2),
                                    Ref("m_ProbeAnchor", "Transform", 0).Aligned(),
                                    Leaf("m_SortingLayerID", "int", 0),
                                    Leaf("m_SortingOrder", "SInt16", -3).Aligned(),
                                };
}


// Takes the first list by value, so the caller's list stays unchanged and calls can be chained
// from base class to derived class.
std::vector<Field> operator+(std::vector<Field> first, const std::vector<Field>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Spans are appended to the given list, not replaced. Offsets are the same for both byte orders,
// because widths and padding do not depend on the order.
std::vector<uint8_t> Lay(const std::vector<Field>& fields, bool bigEndian, std::vector<FieldSpan>* spans)
{
    Writer writer(bigEndian, spans);
    for (const Field& field : fields)
        writer.Put(field, "");
    return writer.Bytes();
}

Context::~Context()
{
    // Made last, destroyed first: later objects may refer to earlier ones.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
    {
        // Holding IDs rather than pointers lets an object that is already gone be skipped.
        if (Object* object = Object::IDToPointer(*it))
            DestroySingleObject(object);
    }
}

// The reference stays usable until the context is destroyed, unless the object is destroyed
// earlier by other means.
Object& Context::Make(int classID)
{
    Object* object = Produce(classID);
    EXPECT_NE(nullptr, object) << "class " << classID << " is not producible";
    object->Reset();
    object->AwakeFromLoad(kDefaultAwakeFromLoad);
    Keep(object);
    return *object;
}

int32_t Context::MakeID(int classID)
{
    return Make(classID).GetInstanceID();
}

// Hands the object over to the context, which destroys it; the caller must not do so as well.
void Context::Keep(Object* object)
{
    m_Objects.push_back(object->GetInstanceID());
}

std::vector<const StoredFormClass*>& Registry()
{
    // A function-local static exists from the first call on. Registrations in other source files
    // run during static initialisation in no fixed order, so a plain global might not be
    // constructed yet.
    static std::vector<const StoredFormClass*> s_Classes;
    return s_Classes;
}

void CheckStoredForm(const StoredFormClass& layout)
{
    Context context;
    // Called once for both passes: the function may make objects, and a second call would give
    // other instance IDs than those laid out.
    const std::vector<Field> fields = layout.fields(context);
    std::vector<FieldSpan> spans;
    const std::vector<uint8_t> laid = Lay(fields, false, &spans);

    for (const bool bigEndian : {false, true})
    {
        if (bigEndian && !layout.bigEndian)
            continue;
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        // A new object for each pass, so values left by the little-endian read cannot hide a field
        // that the big-endian read misses.
        Object* object = Produce(layout.classID);
        ASSERT_NE(nullptr, object) << "class " << layout.classID << " is not producible";
        // Handed over at once, so that the fatal assertions further down still leave it to be
        // destroyed.
        context.Keep(object);
        if (layout.prepare != nullptr)
            layout.prepare(*object, context);
        const std::vector<uint8_t> bytes = bigEndian ? Lay(fields, true) : laid;
        const ReadResult read = bigEndian ? ReadInto<true>(*object, bytes) : ReadInto<false>(*object, bytes);
        EXPECT_FALSE(read.outOfBounds) << "the streamed reader ran past the " << bytes.size() << " laid-out bytes";
        // Catches a reader that stops early, and the spans name the field it stopped in. They come
        // from the little-endian layout but fit both passes.
        EXPECT_EQ(bytes.size(), read.endPosition) << "the streamed reader stopped at byte " << read.endPosition << " of "
                                                  << bytes.size() << (read.endPosition < bytes.size() && SpanAt(spans, read.endPosition) != nullptr
                                                                          ? ", in field " + SpanAt(spans, read.endPosition)->path
                                                                          : std::string());
        // Both passes compare with the little-endian bytes. After a big-endian read this shows
        // whether each value was swapped: an int of 1 read unswapped would be written back as 00
        // 00 00 01 instead of 01 00 00 00.
        ExpectSameBytes(laid, StoreObject(*object).bytes, spans, bigEndian ? "big-endian" : "little-endian");
        if (layout.check != nullptr)
            layout.check(*object, context);
        // Names, sizes and flags have no byte order, so the type tree is checked in the first pass
        // alone.
        if (bigEndian)
            continue;

        TypeTree tree(kMemTempAlloc);
        GenerateTypeTree(*object, tree);
        TypeTreeIterator root = tree.Root();
        ASSERT_FALSE(root.IsNull());
        EXPECT_STREQ("Base", root.Name());
        // The table's fields are the children of the "Base" root, in stored order.
        TypeTreeIterator node = root.Children();
        for (const Field& field : fields)
        {
            ExpectNode(node, field, field.name);
            // Already reported by ExpectNode; stepping on from a null iterator is avoided.
            if (node.IsNull())
                break;
            node = node.Next();
        }
        EXPECT_TRUE(node.IsNull()) << "the type tree has a field " << Text(node.Name()) << " after the table's last";
    }
}
}  // namespace StoredForm
