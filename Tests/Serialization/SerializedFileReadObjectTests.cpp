/*
 * Checks how SerializedFile::ReadObject fills an object from a file built in memory. Objects of a
 * small class are stored by SerializedFileWriter, or given bytes that follow an older layout, and
 * OpenedSerializedFile opens the result. Data then reaches the target in one of two ways: straight
 * through the class's current Transfer order, or tolerantly, by matching stored fields to the
 * class's fields. The fixture registers the class before its first test and owns the objects the
 * tests make. The static hook s_BetweenFields is shared by all instances and lets one read start
 * another halfway.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/ObjectClassImplementation.h"
#include "Runtime/Objects/ObjectSerializeImplementation.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Tests/Serialization/SerializedFileTestSupport.h"
#include "Tests/Serialization/StreamedTransferSupport.h"
#include "Tests/Serialization/TypeTreeTestSupport.h"
#include "Tests/Support/LogCapture.h"

// A class ID the fixed table leaves free.
constexpr ClassIDType kSerializedFileTestObjectClassID = static_cast<ClassIDType>(316);

// One field has a fixed size and the other a variable one, so a reader that loses its place in the
// data shows it in the number, the text or both.
class SerializedFileTestObject : public EditorExtension
{
    VEZOD_DECLARE_OBJECT_CLASS(SerializedFileTestObject, EditorExtension)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

public:
    SerializedFileTestObject(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    int32_t value = 0;
    std::string text;
    // Run once, by the next read, between its two fields (then cleared): a read
    // that starts another.
    static std::function<void()> s_BetweenFields;
};

std::function<void()> SerializedFileTestObject::s_BetweenFields;

// Writing and reading share this body, so the order of the calls is the stored order: the base
// class's data, then m_Value, then m_Text. Changing a name or the order changes the layout that
// the tests below compare stored layouts with.
template<class TransferFunction>
void SerializedFileTestObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(value, "m_Value");
    // Writing an object leaves the hook alone, so it can be set before a file is built and still
    // wait for the first read.
    if (transfer.IsReading() && s_BetweenFields)
    {
        // The callable moves to a local and the static is emptied before the call. The nested read
        // runs this same Transfer, and if it still found the hook set it would start itself again
        // without end. The explicit null is needed because a moved-from std::function is left in
        // an unspecified state.
        std::function<void()> between = std::move(s_BetweenFields);
        s_BetweenFields = nullptr;
        between();
    }
    transfer.Transfer(text, "m_Text");
}

VEZOD_IMPLEMENT_OBJECT_CLASS(SerializedFileTestObject, kObjectClassFlagsNone)
VEZOD_IMPLEMENT_OBJECT_SERIALIZE(SerializedFileTestObject)

namespace
{
class SerializedFileReadObject : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The registration outlasts the suite, so when the tests are repeated in one process the
        // class is already known and must not be registered a second time.
        if (Object::ClassIDToRTTI(kSerializedFileTestObjectClassID) == nullptr)
            SerializedFileTestObject::RegisterClass();
    }
    // Runs after a failed ASSERT too, so objects made before an early return are still destroyed.
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
    }
    // The returned object belongs to the fixture: a test must not destroy it, or TearDown would do
    // so a second time. Called without arguments, it gives a target with value 0 and an empty
    // text.
    SerializedFileTestObject* Make(int32_t value = 0, const char* text = "")
    {
        Object* made = Object::Produce(kSerializedFileTestObjectClassID, 0, kMemBaseObject, kCreateObjectDefault);
        // The cast holds because Produce was asked for the class ID that this class is registered
        // under.
        SerializedFileTestObject* object = static_cast<SerializedFileTestObject*>(made);
        object->value = value;
        object->text = text;
        m_Objects.push_back(object);
        return object;
    }

    std::vector<Object*> m_Objects;
};

TEST_F(SerializedFileReadObject, TheStreamedReaderReadsTheCurrentLayout)
{
    for (bool bigEndian : {false, true})
        for (bool typeTrees : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "big-endian " << bigEndian << ", type trees " << typeTrees);
            SerializedFileWriterOptions options;
            options.bigEndian = bigEndian;
            options.typeTrees = typeTrees;
            SerializedFileWriter writer(options);
            // The four bytes of 0x1234567 all differ, so a missed byte swap cannot go unnoticed:
            // reversed, they would read as 0x67452301.
            writer.AddObject(*Make(0x1234567, "stored text"), 3);
            // A negative number and an empty text, to be read later over an object that already
            // holds other values.
            writer.AddObject(*Make(-9, ""), 4);

            OpenedSerializedFile opened;
            LogCapture log;
            opened.OpenBuilt(writer);
            ASSERT_EQ(SerializedFile::kOpened, opened.result);
            SerializedFileTestObject* target = Make();
            // Both outputs start at values the read has to change. The pointer is a marker that is
            // never followed: without type trees it must come back null, with them it must come
            // back as a real tree. Likewise tolerant starts true and must turn false.
            const TypeTree* stored = reinterpret_cast<const TypeTree*>(1);
            bool tolerant = true;
            // The third argument decides whether the object ends up persistent: true here, false
            // in the second read below.
            opened.file->ReadObject(3, kCreateObjectDefault, true, &stored, &tolerant, *target);
            EXPECT_FALSE(tolerant);
            EXPECT_EQ(0x1234567, target->value);
            EXPECT_EQ("stored text", target->text);
            EXPECT_TRUE(target->IsPersistent());
            EXPECT_EQ(typeTrees, stored != nullptr);
            const SerializedFile::Type& type = opened.file->GetTypes().at(kSerializedFileTestObjectClassID);
            // The stored and current layouts are compared by the read itself. Without a stored
            // tree there is nothing to compare, so the state stays kNotCompared.
            EXPECT_EQ(typeTrees ? SerializedFile::Type::kEqual : SerializedFile::Type::kNotCompared, type.GetEqualState());

            // The same target is used again, so the empty text has to replace "stored text" and
            // the persistent mark has to be taken back. A null pointer is accepted for the stored
            // tree.
            opened.file->ReadObject(4, kCreateObjectDefault, false, nullptr, &tolerant, *target);
            EXPECT_EQ(-9, target->value);
            EXPECT_EQ("", target->text);
            EXPECT_FALSE(target->IsPersistent());
            EXPECT_TRUE(log.Errors().empty()) << log.Console();
        }
}

// A stored layout that differs from the class's current one is read field by
// field; fields the file lacks keep their defaults. The layouts are compared
// once per type, and a per-script type (negative ID) with a stored tree is
// always read tolerantly.
TEST_F(SerializedFileReadObject, AChangedLayoutIsReadTolerantly)
{
    // The value lies second in this layout and the text is absent. Read in the class's current
    // order, the first four bytes would land in value and give 555 instead of 31337.
    TypeTree old = MakeTree("SerializedFileTestObject", {{"m_Old", "int", 4, 0}, {"m_Value", "int", 4, 0}});
    SerializedFileWriter writer;
    writer.AddType(kSerializedFileTestObjectClassID, &old);
    // The same layout under a negative type ID, to reach the tolerant path by the other rule.
    writer.AddType(-3, &old, nullptr, Hash128());
    // Little-endian, as the writer's default options produce.
    HandBytes data(false);
    data.I32(555);
    data.I32(31337);
    writer.AddObjectBytes(1, kSerializedFileTestObjectClassID, kSerializedFileTestObjectClassID, data.bytes.data(), data.bytes.size());
    writer.AddObjectBytes(2, kSerializedFileTestObjectClassID, kSerializedFileTestObjectClassID, data.bytes.data(), data.bytes.size());
    // The class stays the test class and only the type ID changes to -3. The type ID picks the
    // stored layout, the class ID the kind of object.
    writer.AddObjectBytes(3, kSerializedFileTestObjectClassID, -3, data.bytes.data(), data.bytes.size());
    OpenedSerializedFile opened;
    opened.OpenBuilt(writer);
    ASSERT_EQ(SerializedFile::kOpened, opened.result);

    for (int64_t id : {1, 2, 3})
    {
        SCOPED_TRACE(id);
        SerializedFileTestObject* target = Make(1, "default before the read");
        // Starts false, the opposite of what is expected, so the read must set it.
        bool tolerant = false;
        const TypeTree* stored = nullptr;
        LogCapture log;
        opened.file->ReadObject(id, kCreateObjectDefault, true, &stored, &tolerant, *target);
        EXPECT_TRUE(tolerant);
        EXPECT_EQ(31337, target->value);
        // The caller gets the tree the file itself holds, not a copy, so the pointer must not be
        // used after the file is released.
        EXPECT_EQ(opened.file->GetTypeTree(id), stored);
        EXPECT_TRUE(log.Errors().empty()) << log.Console();
    }
    // Objects 1 and 2 share this type: the read of the first settles the state, and the second
    // read has to give the same result from it.
    EXPECT_EQ(SerializedFile::Type::kDiffers, opened.file->GetTypes().at(kSerializedFileTestObjectClassID).GetEqualState());
    // A negative type ID goes to the tolerant path without a comparison, so its state never moves
    // on from kNotCompared.
    EXPECT_EQ(SerializedFile::Type::kNotCompared, opened.file->GetTypes().at(-3).GetEqualState());
}

// Two older layouts of the class: a field the class dropped before its two,
// and its text before its value with a dropped field between.
struct StoredWithDroppedField
{
    int32_t old = 0;
    int32_t value = 0;
    std::string text;
    // Transfer describes the layout once for two uses: GenerateStructTypeTree takes the stored
    // tree from it and WriteToBytes the bytes. The two therefore agree, and the call order is the
    // stored order.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(old, "m_Old");
        transfer.Transfer(value, "m_Value");
        transfer.Transfer(text, "m_Text");
    }
};
// With the text in front, the place of the value depends on the length of the text, so a position
// remembered from one object is wrong for another whose text has a different length.
struct StoredTextFirst
{
    std::string text;
    int32_t dropped = 0;
    int32_t value = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(text, "m_Text");
        transfer.Transfer(dropped, "m_Dropped");
        transfer.Transfer(value, "m_Value");
    }
};

// Objects of two stored layouts, interleaved and with texts of every length,
// so that where a field lies differs from one object to the next: each read
// gives its own object's fields, in any order and again, however many objects
// of its layout were read before.
TEST_F(SerializedFileReadObject, InterleavedLayoutsReadTolerantlyGiveEachObjectsFields)
{
    StoredWithDroppedField first;
    StoredTextFirst second;
    TypeTree firstTree, secondTree;
    // The root carries the class's name, so the trees differ from the current layout in their
    // fields, not in their type.
    GenerateStructTypeTree(first, "SerializedFileTestObject", firstTree);
    GenerateStructTypeTree(second, "SerializedFileTestObject", secondTree);
    SerializedFileWriter writer;
    writer.AddType(kSerializedFileTestObjectClassID, &firstTree);
    writer.AddType(-3, &secondTree, nullptr, Hash128());
    constexpr int kObjects = 400;
    // Gives each object its own number: -92081 for 1, 2947 for 13 and 3067600 for 400, all within
    // 32 bits. None equals 1 or -1, the values used below for "not read" and for the dropped
    // fields.
    auto valueOf = [](int64_t id) { return static_cast<int32_t>(id * 7919 - 100000); };
    // The length is the remainder by 13 and the letter follows the remainder by 26: object 1 has
    // "b", 13 an empty text, 14 "o". As 13 is odd, both the odd and the even identifiers go
    // through every length from 0 to 12.
    auto textOf = [](int64_t id) { return std::string(static_cast<size_t>(id % 13), static_cast<char>('a' + id % 26)); };
    for (int64_t id = 1; id <= kObjects; ++id)
    {
        std::vector<uint8_t> bytes;
        if (id % 2 == 1)
        {
            // The dropped field holds -1, so a read that takes it for the value is caught.
            first.old = -1;
            first.value = valueOf(id);
            first.text = textOf(id);
            bytes = WriteToBytes<false>(first);
        }
        else
        {
            second.text = textOf(id);
            second.dropped = -1;
            second.value = valueOf(id);
            bytes = WriteToBytes<false>(second);
        }
        // Odd identifiers use the first layout and even ones the second, while the class ID is the
        // same for both.
        writer.AddObjectBytes(id, kSerializedFileTestObjectClassID, id % 2 == 1 ? kSerializedFileTestObjectClassID : -3, bytes.data(), bytes.size());
    }
    OpenedSerializedFile opened;
    opened.OpenBuilt(writer);
    ASSERT_EQ(SerializedFile::kOpened, opened.result);
    LogCapture log;
    SerializedFileTestObject* target = Make();
    // Puts the target back to values that no stored object has, so fields left over from the
    // previous read cannot pass for this one's.
    auto expectRead = [&](int64_t id) {
        SCOPED_TRACE(id);
        target->value = 1;
        target->text = "before";
        bool tolerant = false;
        opened.file->ReadObject(id, kCreateObjectDefault, true, nullptr, &tolerant, *target);
        EXPECT_TRUE(tolerant);
        EXPECT_EQ(valueOf(id), target->value);
        EXPECT_EQ(textOf(id), target->text);
    };
    for (int64_t id = 1; id <= kObjects; ++id)
        expectRead(id);
    // The step of 3 is odd, so the layouts still alternate going down (400, 397, 394 and on to 1),
    // but each read skips two objects.
    for (int64_t id = kObjects; id >= 1; id -= 3)
        expectRead(id);
    // A run of one layout, then the other.
    for (int parity : {1, 0})
        for (int64_t id = 2 - parity; id <= kObjects; id += 2)
            expectRead(id);
    EXPECT_TRUE(log.Errors().empty()) << log.Console();

    // A read started inside another, of the same layout, while it stands
    // between its fields: both objects get their own fields, and the readers
    // go on giving the right fields afterwards.
    for (int64_t outer : {int64_t(101), int64_t(102)})
    {
        SCOPED_TRACE(outer);
        // Adding 2 keeps the parity and with it the layout: 101 holds 103 inside it, 102 holds
        // 104.
        const int64_t inner = outer + 2;
        SerializedFileTestObject* nested = Make();
        // The lambda captures locals by reference. That works because the outer read below runs
        // and clears it within this iteration, which the check for an empty hook confirms.
        SerializedFileTestObject::s_BetweenFields = [&] {
            bool tolerant = false;
            opened.file->ReadObject(inner, kCreateObjectDefault, true, nullptr, &tolerant, *nested);
            EXPECT_TRUE(tolerant);
        };
        bool tolerant = false;
        opened.file->ReadObject(outer, kCreateObjectDefault, true, nullptr, &tolerant, *target);
        EXPECT_FALSE(SerializedFileTestObject::s_BetweenFields);
        EXPECT_EQ(valueOf(outer), target->value);
        EXPECT_EQ(textOf(outer), target->text);
        // The inner read took place after the outer value and before the outer text. If both reads
        // shared a position in the data, the outer text would come from the wrong place.
        EXPECT_EQ(valueOf(inner), nested->value);
        EXPECT_EQ(textOf(inner), nested->text);
        // The next object of the same layout, then the inner one again, show that the nested read
        // left nothing behind in what the reader keeps per layout.
        expectRead(outer + 4);
        expectRead(inner);
    }
    EXPECT_TRUE(log.Errors().empty()) << log.Console();
}

TEST_F(SerializedFileReadObject, AnIdentifierNotInTheTableReadsNothing)
{
    SerializedFileWriter writer;
    writer.AddObject(*Make(5, "x"), 3);
    OpenedSerializedFile opened;
    opened.OpenBuilt(writer);
    ASSERT_EQ(SerializedFile::kOpened, opened.result);
    SerializedFileTestObject* target = Make(77, "kept");
    // Starts true so that the read must clear it even though it finds no object.
    bool tolerant = true;
    const TypeTree* stored = nullptr;
    opened.file->ReadObject(99, kCreateObjectDefault, true, &stored, &tolerant, *target);
    EXPECT_FALSE(tolerant);
    EXPECT_EQ(77, target->value);
    EXPECT_EQ("kept", target->text);
    // True was passed for the persistent mark, yet an unknown identifier leaves the object without
    // it.
    EXPECT_FALSE(target->IsPersistent());
}

// Data longer or shorter than its class reads is reported, and the object
// keeps what was read.
TEST_F(SerializedFileReadObject, ASizeMismatchIsReported)
{
    SerializedFileWriterOptions options;
    // Without stored trees the data is read in the class's current order, so the stored size is
    // the one thing that can disagree with the class.
    options.typeTrees = false;
    std::vector<uint8_t> data;
    WriteObjectData(*Make(42, "abc"), false, kNoTransferInstructionFlags, data);
    struct Case
    {
        size_t size;
        const char* message;
    };
    std::vector<uint8_t> longer = data;
    // Eight zero bytes that no field claims. The message must name both sizes: the bytes the
    // fields took and those bytes plus 8.
    longer.resize(data.size() + 8, 0);
    const std::string read = std::to_string(data.size());
    const std::string tooLong = "Mismatched serialization in the builtin class 'SerializedFileTestObject'. (Read " + read +
                                " bytes but expected " + std::to_string(longer.size()) + " bytes)";
    SerializedFileWriter writer(options);
    writer.AddObjectBytes(1, kSerializedFileTestObjectClassID, kSerializedFileTestObjectClassID, longer.data(), longer.size());
    // Two bytes short. The value lies before the text, so the cut falls after it and the value can
    // still be read.
    writer.AddObjectBytes(2, kSerializedFileTestObjectClassID, kSerializedFileTestObjectClassID, data.data(), data.size() - 2);
    OpenedSerializedFile opened;
    opened.OpenBuilt(writer);
    ASSERT_EQ(SerializedFile::kOpened, opened.result);

    SerializedFileTestObject* target = Make();
    {
        LogCapture log;
        // Both output pointers may be null when the caller does not need the answers.
        opened.file->ReadObject(1, kCreateObjectDefault, true, nullptr, nullptr, *target);
        EXPECT_EQ(42, target->value);
        EXPECT_EQ("abc", target->text);
        EXPECT_TRUE(log.Contains(tooLong.c_str())) << log.Console();
    }
    {
        // Too short: the reader runs out of bounds inside the range and stops.
        LogCapture log;
        opened.file->ReadObject(2, kCreateObjectDefault, true, nullptr, nullptr, *target);
        EXPECT_EQ(42, target->value);
        EXPECT_TRUE(log.Contains("[Position out of bounds!]")) << log.Console();
        EXPECT_TRUE(log.Contains("Mismatched serialization in the builtin class 'SerializedFileTestObject'.")) << log.Console();
    }
}

TEST_F(SerializedFileReadObject, ObjectsOfTheBuiltinFileAreHidden)
{
    SerializedFileWriter writer;
    writer.AddObject(*Make(1, "builtin"), 1);
    // The same stored objects are opened twice, so the difference in hide flags can only come from
    // the flag given when opening.
    for (TransferInstructionFlags flags : {kNoTransferInstructionFlags, kTransferBuiltinFile})
    {
        OpenedSerializedFile opened;
        opened.OpenBuilt(writer, flags);
        ASSERT_EQ(SerializedFile::kOpened, opened.result);
        SerializedFileTestObject* target = Make();
        opened.file->ReadObject(1, kCreateObjectDefault, true, nullptr, nullptr, *target);
        EXPECT_EQ("builtin", target->text);
        EXPECT_EQ(flags == kTransferBuiltinFile ? 63 : 0, target->GetHideFlags());
    }
}

TEST_F(SerializedFileReadObject, OnlyProducibleClassesAreListed)
{
    SerializedFileWriterOptions options;
    options.typeTrees = false;
    SerializedFileWriter writer(options);
    writer.AddObject(*Make(), 5);
    // The content does not matter, since the object is listed or left out by its class and is not
    // read here.
    const uint8_t data[4] = {};
    // No class is registered beyond the table's largest ID.
    writer.AddObjectBytes(6, 2000, 2000, data, 4);
    OpenedSerializedFile opened;
    opened.OpenBuilt(writer);
    // An object of an unknown class does not keep the file from opening. It is left out only when
    // the identifiers are listed.
    ASSERT_EQ(SerializedFile::kOpened, opened.result);
    dynamic_array<int64_t> ids(kMemTempAlloc);
    opened.file->GetAllFileIDs(ids);
    ASSERT_EQ(1u, ids.size());
    EXPECT_EQ(5, ids[0]);
}
}
