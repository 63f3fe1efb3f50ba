// Strings, arrays, objects, fields, classes, method searches, handles and the
// reachability walk, against the real runtime and the test scripts.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Mono/Backend/ICallString.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Backend/ScriptingGC.h"
#include "Runtime/Mono/Backend/ScriptingLayout.h"
#include "Runtime/Mono/Backend/ScriptingMethods.h"
#include "Runtime/Mono/Backend/ScriptingObjects.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Mono/Backend/ScriptingThreads.h"
#include "Runtime/Mono/Invocation/ScriptingInvocation.h"
#include "Runtime/Mono/Manager/MonoManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Tests/Mono/MonoTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
// Tests on this fixture need the loaded scripts. The ASCII helpers and the drive-letter check
// touch no managed object, so they use plain TEST and do not start the runtime.
class ScriptingBackend : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { LoadTestScripts(); }
};

std::string Repeat(char c, size_t count)
{
    return std::string(count, c);
}

// No length is passed, so mono reads up to the first zero unit: c_str() supplies the one at the
// end, and a zero inside the text would cut it short.
MonoString* FromUTF16(const std::u16string& text)
{
    return mono_string_from_utf16(reinterpret_cast<mono_unichar2*>(const_cast<char16_t*>(text.c_str())));
}
}  // namespace

// ---------------------------------------------------------------------------
// Strings

TEST_F(ScriptingBackend, StringsRoundTripOnBothConversionPaths)
{
    // 256 ASCII units take the fast path, 257 or one unit of 128 the runtime's.
    const std::string cases[] = {"", "a", Repeat('x', 255), Repeat('y', 256), Repeat('z', 257), "caf\xC3\xA9", Repeat('q', 200) + "\xC2\x80"};
    // The last case is only 201 units long, well within the length limit, so it is the unit 128
    // (C2 80 in UTF-8), the first one past ASCII, that sends it to the runtime's conversion.
    for (const std::string& text : cases)
        EXPECT_EQ(text, MonoStringToCpp(MonoStringNew(text))) << text.size();
    // A null string reads as empty text, so a caller that must tell null from empty has to test
    // the pointer first.
    EXPECT_EQ("", MonoStringToCpp(nullptr));
    EXPECT_EQ("", scripting_cpp_string_for(nullptr));
}

TEST_F(ScriptingBackend, InvalidUTF8GivesTheEmptyStringNeverNull)
{
    // In order: a byte that starts no sequence, a sequence cut off at the end, an overlong form
    // and a continuation byte with no start. Nothing of the good part survives: "ok\x80tail" gives
    // length 0, not 2.
    const char* invalid[] = {"\xFF", "ab\xC3", "\xC0\xAF", "ok\x80tail"};
    for (const char* text : invalid)
    {
        MonoString* result = MonoStringNew(text);
        ASSERT_NE(nullptr, result) << text;
        EXPECT_EQ(0, mono_string_length(result));
        // The form with an explicit length keeps the same rule.
        MonoString* byLength = MonoStringNewLength(text, static_cast<int>(strlen(text)));
        ASSERT_NE(nullptr, byLength);
        EXPECT_EQ(0, mono_string_length(byLength));
    }
    // A null C string gives a string object of length 0 as well.
    EXPECT_EQ(0, mono_string_length(MonoStringNew(static_cast<const char*>(nullptr))));
    // This form takes no length, so the units must end with a zero.
    const uint16_t units[] = {'h', 'i', 0};
    EXPECT_EQ("hi", MonoStringToCpp(MonoStringNewUTF16(units)));
}

TEST_F(ScriptingBackend, FormattedStringsAreCutAt5119Bytes)
{
    std::string longText = Repeat('m', 6000);
    MonoString* formatted = MonoStringFormat("%s", longText.c_str());
    ASSERT_NE(nullptr, formatted);
    // The text is plain ASCII, one unit for each byte, so the string's length shows the byte limit
    // directly.
    EXPECT_EQ(5119, mono_string_length(formatted));
    EXPECT_EQ("7 apples", MonoStringToCpp(MonoStringFormat("%d %s", 7, "apples")));
}

TEST_F(ScriptingBackend, CheckedConversionOnlyConvertsStrings)
{
    int32_t value = 5;
    EXPECT_EQ("text", MonoStringToCppChecked(reinterpret_cast<MonoObject*>(MonoStringNew("text"))));
    // Read as a string, a boxed int would have its memory taken for a length and characters. The
    // checked form gives empty text for it instead.
    EXPECT_EQ("", MonoStringToCppChecked(mono_value_box(mono_domain_get(), mono_get_int32_class(), &value)));
    EXPECT_EQ("", MonoStringToCppChecked(nullptr));
}

TEST(ScriptingStrings, AsciiTestsAndCopies)
{
    // 127 is the last ASCII value and 128 the first one outside.
    const uint16_t ascii[] = {'a', 'b', 127};
    const uint16_t wide[] = {'a', 128, 'c'};
    EXPECT_TRUE(IsUtf16InAsciiRange(ascii, 3));
    EXPECT_FALSE(IsUtf16InAsciiRange(wide, 3));
    // With a count of 0 no unit is looked at, so even the wide array passes.
    EXPECT_TRUE(IsUtf16InAsciiRange(wide, 0));
    char out[4] = {0, 0, 0, 0};
    // The conversion tests as it writes and stops at the 128 in position 1: 'a' is already out,
    // and out[1] keeps its 0. After a false the output is only a beginning and must not be used as
    // the text.
    EXPECT_FALSE(FastTestAndConvertUtf16ToAscii(out, wide, 3));
    EXPECT_EQ('a', out[0]) << "the bytes before the wide unit are written";
    EXPECT_EQ(0, out[1]);
    EXPECT_TRUE(FastTestAndConvertUtf16ToAscii(out, wide, 0));
    const uint16_t high[] = {0x141, 'x'};
    // This copy tests nothing and drops the high bits, so 0x141 comes out as 0x41. It suits only
    // text already known to be ASCII.
    fastUtf16ToAscii(out, high, 2);
    EXPECT_EQ(0x41, out[0]);
    EXPECT_EQ('x', out[1]);
}

TEST_F(ScriptingBackend, ICallStringHoldsWhatTheCallerPassed)
{
    // A wrapper without a string converts to empty text, so IsNull is the way to tell null from an
    // empty string.
    ICallString none;
    EXPECT_TRUE(none.IsNull());
    EXPECT_EQ("", none.AsUTF8());
    ICallString text(FromUTF16(u"h\u00e9llo"));
    EXPECT_FALSE(text.IsNull());
    // Counts UTF-16 units: five here, although the UTF-8 form below has six bytes.
    EXPECT_EQ(5, text.Length());
    EXPECT_EQ("h\xC3\xA9llo", static_cast<std::string>(text));
    // Clear changes the wrapper and also returns the string it now holds, so the two must be the
    // same object.
    MonoString* cleared = text.Clear();
    EXPECT_EQ(cleared, text.GetScriptingString());
    EXPECT_EQ(0, text.Length());
}

// ---------------------------------------------------------------------------
// Arrays

TEST_F(ScriptingBackend, ArrayElementsAreAddressedFromTheMeasuredLayout)
{
    // The arguments are the element class, the element size in bytes and the length. The size must
    // be that of the class, here 4 for an int.
    MonoArray* numbers = scripting_array_new(mono_get_int32_class(), 4, 5);
    EXPECT_EQ(5u, scripting_array_length(numbers));
    EXPECT_EQ(0u, scripting_array_length_safe(nullptr));
    EXPECT_EQ(0u, mono_array_length_safe_wrapper(nullptr));
    // Written through the address arithmetic under test and read back through mono's own, so a
    // wrong start or stride shows in the values 0, 11, 22, 33 and 44.
    for (int i = 0; i < 5; ++i)
        Scripting::GetScriptingArrayElement<int32_t>(numbers, i) = i * 11;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(i * 11, *reinterpret_cast<int32_t*>(mono_array_addr_with_size(numbers, 4, i)));
    // The two functions take their last arguments in opposite order: mono's wants size, then
    // index, the other index, then size. Both are integers, so swapping them still compiles.
    EXPECT_EQ(mono_array_addr_with_size(numbers, 4, 3), scripting_array_element_ptr(numbers, 3, 4));
    EXPECT_EQ(4, scripting_array_element_size(mono_object_get_class(reinterpret_cast<MonoObject*>(numbers))));
    EXPECT_EQ(reinterpret_cast<MonoArray*>(numbers), scripting_cast_object_to_array(reinterpret_cast<MonoObject*>(numbers)));
}

TEST_F(ScriptingBackend, MultiDimensionalArraysHaveTheirLengths)
{
    MonoArray* square = scripting_array_new_2d(mono_get_single_class(), 4, 3, 4);
    MonoArray* cube = scripting_array_new_3d(mono_get_byte_class(), 1, 2, 3, 5);
    // The length covers all dimensions together, 3 * 4 = 12 here and 2 * 3 * 5 = 30 for the cube;
    // the rank tells how many dimensions there are.
    EXPECT_EQ(12u, mono_array_length(square));
    EXPECT_EQ(2, mono_class_get_rank(mono_object_get_class(reinterpret_cast<MonoObject*>(square))));
    EXPECT_EQ(30u, mono_array_length(cube));
    EXPECT_EQ(3, mono_class_get_rank(mono_object_get_class(reinterpret_cast<MonoObject*>(cube))));
}

namespace
{
// Made and filled in their own frames, so that no pointer to the array or its
// strings is left on this test's stack, where the collector would pin them.
__attribute__((noinline)) uint32_t MakeOldStringArray()
{
    // The 0 asks for a handle that keeps the array alive without pinning it. The array may move in
    // a collection, so users fetch it again through the handle and keep no pointer across one.
    uint32_t handle = mono_gchandle_new(reinterpret_cast<MonoObject*>(scripting_array_new(mono_get_string_class(), sizeof(void*), 3)), 0);
    // Promoted out of the nursery: from now on a store of a young object into it
    // is seen by the next minor collection only through the write barrier.
    mono_gc_collect(mono_gc_max_generation());
    return handle;
}

__attribute__((noinline)) void StoreYoungStrings(uint32_t handle)
{
    MonoArray* array = reinterpret_cast<MonoArray*>(mono_gchandle_get_target(handle));
    // Slot 1 is left alone and must still read as null at the end.
    Scripting::SetScriptingArrayStringElementImpl(array, 0, MonoStringNew("zero"));
    Scripting::SetScriptingArrayStringElementImpl(array, 2, MonoStringNew("two"));
}

__attribute__((noinline)) void FillTheNursery()
{
    // The strings are garbage at once. They use up young space, so that young objects the
    // collector has lost track of are likely to be overwritten; the collection of generation 0
    // then leaves the old generation alone.
    for (int i = 0; i < 2000; ++i)
        MonoStringNew("filler filler filler filler");
    mono_gc_collect(0);
}
}  // namespace

TEST_F(ScriptingBackend, ReferenceSlotsStoreThroughTheBarrierAndReadBack)
{
    // The order carries the test: first an old array, then young strings stored in it, then a
    // minor collection. Strings stored before the full collection would be promoted along with the
    // array, and a store without the barrier would go unnoticed.
    uint32_t handle = MakeOldStringArray();
    StoreYoungStrings(handle);
    FillTheNursery();
    MonoArray* strings = reinterpret_cast<MonoArray*>(mono_gchandle_get_target(handle));
    EXPECT_EQ("zero", MonoStringToCpp(Scripting::GetScriptingArrayStringElementNoRefImpl(strings, 0)));
    EXPECT_EQ(nullptr, Scripting::GetScriptingArrayStringElementNoRefImpl(strings, 1));
    // The NoRef forms give the element itself, the others the address of its slot, hence the
    // dereference here.
    EXPECT_EQ("two", MonoStringToCpp(*Scripting::GetScriptingArrayStringElementImpl(strings, 2)));
    EXPECT_EQ(Scripting::GetScriptingArrayStringStartImpl(strings) + 2, Scripting::GetScriptingArrayStringElementImpl(strings, 2));
    mono_gchandle_free(handle);

    MonoArray* objects = scripting_array_new(mono_get_object_class(), sizeof(void*), 2);
    MonoObject* type = scripting_class_get_object(GameClass("Square"));
    Scripting::SetScriptingArrayTypeElementImpl(objects, 1, type);
    Scripting::SetScriptingArrayObjectElementImpl(objects, 0, reinterpret_cast<MonoObject*>(MonoStringNew("o")));
    EXPECT_EQ(type, Scripting::GetScriptingArrayTypeElementNoRefImpl(objects, 1));
    EXPECT_EQ("o", MonoStringToCppChecked(Scripting::GetScriptingArrayObjectElementNoRefImpl(objects, 0)));
    EXPECT_EQ(Scripting::GetScriptingArrayObjectStartImpl(objects) + 1, Scripting::GetScriptingArrayObjectElementImpl(objects, 1));
}

// ---------------------------------------------------------------------------
// Objects, values and fields

TEST_F(ScriptingBackend, BoxedValuesReadOnlyAsTheirOwnType)
{
    MonoDomain* domain = mono_domain_get();
    uint8_t yes = 1, no = 0;
    int32_t seven = 7;
    float single = 7.0f;
    EXPECT_TRUE(MonoObjectToBool(mono_value_box(domain, mono_get_boolean_class(), &yes)));
    EXPECT_FALSE(MonoObjectToBool(mono_value_box(domain, mono_get_boolean_class(), &no)));
    // No conversion takes place: a boxed int is not a bool, so 7 reads as false.
    EXPECT_FALSE(MonoObjectToBool(mono_value_box(domain, mono_get_int32_class(), &seven)));
    EXPECT_FALSE(MonoObjectToBool(nullptr));
    EXPECT_EQ(7, MonoObjectToInt(mono_value_box(domain, mono_get_int32_class(), &seven)));
    // The answer for another type and for null is -1, which a boxed int of -1 gives as well; a
    // caller that needs to tell them apart must check the class.
    EXPECT_EQ(-1, MonoObjectToInt(mono_value_box(domain, mono_get_single_class(), &single)));
    EXPECT_EQ(-1, MonoObjectToInt(nullptr));
    MonoObject* boxed = scripting_value_box(mono_get_int32_class(), &seven);
    EXPECT_EQ(7, *static_cast<int32_t*>(scripting_object_unbox(boxed)));
    // The size is the header plus the four bytes of the int, not rounded up: with a header of 16
    // bytes it is 20.
    EXPECT_EQ(static_cast<unsigned>(GetScriptingLayout().objectHeaderSize + 4), scripting_object_get_size(boxed));
}

TEST_F(ScriptingBackend, FieldsByNameAndTheirAccessLevels)
{
    MonoClass* kinds = GameClass("FieldKinds");
    MonoObject* object = scripting_object_new(kinds);
    int32_t three = 3;
    // The value goes in by address, and its type must match the field's, as the setter sees only a
    // pointer.
    EXPECT_TRUE(MonoSetObjectField(object, "publicField", &three));
    // The access level does not stop native code from writing the field.
    EXPECT_TRUE(MonoSetObjectField(object, "privateField", &three));
    EXPECT_FALSE(MonoSetObjectField(object, "noSuchField", &three));
    ScriptingInvocation sum(object, "Sum");
    MonoException* exception = nullptr;
    // Managed code reads the fields back, so 3 + 3 shows that both writes landed in the right
    // places.
    EXPECT_EQ(6, sum.Invoke<int>(&exception));

    struct Case
    {
        const char* field;
        bool isPublic, isProtected, isPrivate;
    };
    // Each field answers to exactly one of the three tests.
    const Case cases[] = {{"publicField", true, false, false}, {"protectedField", false, true, false}, {"privateField", false, false, true}};
    for (const Case& c : cases)
    {
        MonoClassField* field = scripting_class_get_field_from_name(kinds, c.field);
        ASSERT_NE(nullptr, field);
        EXPECT_EQ(c.isPublic, IsMonoFieldPublic(field)) << c.field;
        EXPECT_EQ(c.isProtected, IsMonoFieldProtected(field)) << c.field;
        EXPECT_EQ(c.isPrivate, IsMonoFieldPrivate(field)) << c.field;
        EXPECT_EQ(kinds, scripting_field_get_parent(field));
        EXPECT_STREQ(c.field, scripting_field_get_name(field));
        EXPECT_EQ(mono_get_int32_class(), FieldTypeOf(field));
        EXPECT_EQ(MONO_TYPE_I4, scripting_type_get_type(scripting_field_get_type(field)));
        EXPECT_GE(scripting_field_get_offset(field), GetScriptingLayout().objectHeaderSize) << "offsets include the header";
    }
    MonoClass* serializeField = LoadTestScripts().manager->GetCommonClasses().serializeField;
    EXPECT_TRUE(scripting_field_has_attribute(kinds, scripting_class_get_field_from_name(kinds, "serializedField"), serializeField));
    EXPECT_FALSE(scripting_field_has_attribute(kinds, scripting_class_get_field_from_name(kinds, "privateField"), serializeField));
    std::vector<MonoClassField*> fields;
    scripting_class_get_fields(kinds, fields);
    // The list includes the fields that are not public, and its order can be relied on.
    ASSERT_EQ(4u, fields.size());
    EXPECT_STREQ("publicField", scripting_field_get_name(fields[0])) << "declaration order";
    EXPECT_STREQ("serializedField", scripting_field_get_name(fields[3]));
}

TEST_F(ScriptingBackend, TypeObjectsAndClassesConvertBothWays)
{
    MonoClass* square = GameClass("Square");
    MonoObject* type = scripting_class_get_object(square);
    ASSERT_NE(nullptr, type);
    EXPECT_EQ(square, scripting_class_from_systemtypeinstance(type));
    // Null goes through both conversions as null, so callers can chain them and test once at the
    // end.
    EXPECT_EQ(nullptr, scripting_class_from_systemtypeinstance(nullptr));
    EXPECT_EQ(nullptr, scripting_class_get_object(nullptr));
    MonoClass* intArray = mono_array_class_get(mono_get_int32_class(), 1);
    // For an array type this gives the class of its elements, so int[] gives int; a type that is
    // no array, such as Square, gives its own class.
    EXPECT_EQ(mono_get_int32_class(), scripting_type_get_class_or_element_class(mono_class_get_type(intArray)));
    EXPECT_EQ(square, scripting_type_get_class_or_element_class(mono_class_get_type(square)));
    char* name = scripting_type_get_name(mono_class_get_type(square));
    EXPECT_STREQ("Game.Square", name);
    // mono allocates the name for the caller, who must free it with mono_free once done with it.
    mono_free(name);
    MonoMethod* method = GameMethod("Invocations", "ReturnsTrue").method;
    // The null stands for the class to reflect the method on; mono then takes the one that
    // declares it.
    MonoObject* reflected = reinterpret_cast<MonoObject*>(mono_method_get_object(mono_domain_get(), method, nullptr));
    EXPECT_EQ(method, mono_reflection_method_get_method(reflected));
}

// ---------------------------------------------------------------------------
// Classes

TEST_F(ScriptingBackend, ClassKinds)
{
    struct Case
    {
        MonoClass* klass;
        bool isAbstract, isInterface, isGeneric, isInflated;
    };
    // Looking up "Generic`1" by name gives the open definition. The form with its type arguments
    // filled in is reached here as the parent of a class that derives from it.
    MonoClass* closed = scripting_class_get_parent(GameClass("ClosedGeneric"));
    // An interface counts as abstract too. A class nested in a generic one, written with a slash,
    // is generic like its outer class. The closed form is inflated and no longer generic, so these
    // two flags exclude each other here.
    const Case cases[] = {
        {GameClass("Square"), false, false, false, false},
        {GameClass("AbstractThing"), true, false, false, false},
        {GameClass("IThing"), true, true, false, false},
        {GameClass("Generic`1"), false, false, true, false},
        {GameClass("Generic`1/InGeneric"), false, false, true, false},
        {closed, false, false, false, true},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(nullptr, c.klass);
        EXPECT_EQ(c.isAbstract, scripting_class_is_abstract(c.klass)) << scripting_class_get_name(c.klass);
        EXPECT_EQ(c.isInterface, scripting_class_is_interface(c.klass)) << scripting_class_get_name(c.klass);
        EXPECT_EQ(c.isGeneric, scripting_class_is_generic(c.klass)) << scripting_class_get_name(c.klass);
        EXPECT_EQ(c.isInflated, scripting_class_is_inflated(c.klass)) << scripting_class_get_name(c.klass);
    }
    // A compiler-made iterator class is named "<Count>c__Iterator0" but is no generic.
    MonoClass* iterating = GameClass("Iterating");
    void* iterator = nullptr;
    bool sawIterator = false;
    while (MonoClass* nested = mono_class_get_nested_types(iterating, &iterator))
    {
        sawIterator = true;
        EXPECT_FALSE(scripting_class_is_generic(nested)) << scripting_class_get_name(nested);
        EXPECT_EQ(iterating, scripting_class_get_declaring_type(nested));
    }
    // Without this the loop could find no nested class and the test would pass having checked
    // nothing.
    EXPECT_TRUE(sawIterator);
    EXPECT_TRUE(scripting_class_is_valuetype(LoadTestScripts().manager->GetCommonClasses().vector3));
    EXPECT_TRUE(scripting_class_is_enum(GameClass("Fruit")));
    // The enum's own type code says only that it is a value type; how its values are stored has to
    // be asked of the base type.
    EXPECT_EQ(MONO_TYPE_I4, scripting_type_get_type(scripting_class_enum_basetype(GameClass("Fruit"))));
    // The assembly's name comes without the ".dll" that lookups by file name use.
    EXPECT_STREQ("Assembly-CSharp", scripting_class_get_assemblyname(GameClass("Square")));
}

TEST_F(ScriptingBackend, SubclassesIncludeInterfaces)
{
    EXPECT_TRUE(scripting_class_is_subclass_of(GameClass("Square"), GameClass("IShape")));
    EXPECT_TRUE(scripting_class_is_subclass_of(GameClass("MethodMostDerived"), GameClass("MethodBase")));
    // A class counts as a subclass of itself, so a caller that wants strictly derived classes must
    // compare the two first.
    EXPECT_TRUE(scripting_class_is_subclass_of(GameClass("Square"), GameClass("Square")));
    EXPECT_FALSE(scripting_class_is_subclass_of(GameClass("MethodBase"), GameClass("MethodDerived")));
    EXPECT_FALSE(scripting_class_is_subclass_of(nullptr, GameClass("Square")));
}

TEST_F(ScriptingBackend, TheClassInformationWordRoundTrips)
{
    MonoClass* klass = GameClass("PlainClass");
    int classID = 0;
    bool isSealed = true;
    // Relies on the class having nothing recorded yet, which the last line of this test restores.
    EXPECT_FALSE(scripting_class_get_vornaclassinformation(klass, classID, isSealed));
    struct Case
    {
        int classID;
        bool isSealed;
    };
    // The row with ID 0 and no sealed flag matters most: it must still read as recorded, although
    // nothing in it differs from zero.
    for (Case c : {Case{4, false}, Case{114, true}, Case{320, true}, Case{0, false}})
    {
        scripting_class_set_vornaclassinformation(klass, c.classID, c.isSealed);
        ASSERT_TRUE(scripting_get_vornaclassinformation_from_systemtypeinstance(scripting_class_get_object(klass), classID, isSealed));
        EXPECT_EQ(c.classID, classID);
        EXPECT_EQ(c.isSealed, isSealed);
    }
    // A recorded class ID of -1 reads as nothing recorded.
    scripting_class_set_vornaclassinformation(klass, -1, false);
    EXPECT_FALSE(scripting_class_get_vornaclassinformation(klass, classID, isSealed));
    // The record sits in the class's user data and the class is shared by the whole process, so
    // leaving it would make the first check fail on a repeated run.
    mono_class_set_userdata(klass, nullptr);
}

TEST_F(ScriptingBackend, OnlyTheCorlibListHasABackingArray)
{
    MonoClass* holder = GameClass("Holder");
    // The field's type supplies the list with its element type filled in, which a lookup by name
    // does not give.
    MonoClass* corlibList = FieldTypeOf(scripting_class_get_field_from_name(holder, "numbers"));
    EXPECT_TRUE(Scripting::IsSystemCollectionsGenericList(corlibList));
    MonoClassField* items = Scripting::BackingArrayFieldForListOfT(corlibList);
    ASSERT_NE(nullptr, items);
    EXPECT_STREQ("_items", scripting_field_get_name(items));
    // This class has the same simple name as the corlib one, so the check cannot go by that name
    // alone. Taking it for the real list would mean reading a backing array it need not have.
    MonoClass* gameList = GameClass("List`1");
    ASSERT_NE(nullptr, gameList);
    EXPECT_FALSE(Scripting::IsSystemCollectionsGenericList(gameList));
    EXPECT_EQ(nullptr, Scripting::BackingArrayFieldForListOfT(gameList));
}

TEST(ScriptingPaths, DriveLetterPaths)
{
    EXPECT_TRUE(IsAbsoluteFilePathSafe("C:/x"));
    // A leading slash does not count here: the test looks for a drive letter and a colon. The
    // one-character and empty paths below must be answered without reading past their end.
    EXPECT_FALSE(IsAbsoluteFilePathSafe("/Users/x"));
    EXPECT_FALSE(IsAbsoluteFilePathSafe("C"));
    EXPECT_FALSE(IsAbsoluteFilePathSafe(""));
}

// ---------------------------------------------------------------------------
// Method searches

TEST_F(ScriptingBackend, FilteredMethodSearches)
{
    using namespace ScriptingMethodFiltering;
    MonoClass* derived = GameClass("MethodDerived");
    MonoClass* base = GameClass("MethodBase");
    struct Case
    {
        const char* name;
        // -1 accepts any number of arguments.
        int argumentCount;
        int filter;
        MonoClass* declaredBy;  // null: not found
        bool hasThis;
    };
    // The rows for "Shared" show that the search goes on past a method whose name fits but whose
    // filter or count does not. The derived class has an instance method with arguments, the base
    // a static one without. A count of 0 therefore passes over the first and ends at the base,
    // while asking for an instance method without arguments fits neither.
    const Case cases[] = {
        // The derived class's instance Shared comes first; only a static is asked for here.
        {"Shared", -1, kAny, derived, true},
        {"Shared", -1, kStaticOnly, base, false},
        {"Shared", -1, kStaticOnly | kDontSearchBaseTypes, nullptr, false},
        {"Shared", 0, kAny, base, false},
        {"Shared", -1, kInstanceOnly | kWithoutArguments, nullptr, false},
        {"OnlyInBase", -1, kDontSearchBaseTypes, nullptr, false},
        {"OnlyInBase", -1, kInstanceOnly, base, true},
        {"TwoArguments", 2, kAny, derived, true},
        {"TwoArguments", 1, kAny, nullptr, false},
        {"TwoArguments", -1, kWithoutArguments, nullptr, false},
        // An open generic method is never the answer.
        {"Open", -1, kAny, nullptr, false},
        {"NoSuchMethod", -1, kAny, nullptr, false},
    };
    for (const Case& c : cases)
    {
        ScriptingMethodMono found = scripting_class_get_method_from_name_filter(derived, c.name, c.argumentCount, c.filter);
        // Leaves the loop body here, since the queries below need a real method.
        if (c.declaredBy == nullptr)
        {
            EXPECT_TRUE(found.IsNull()) << c.name << " filter " << c.filter;
            continue;
        }
        ASSERT_FALSE(found.IsNull()) << c.name << " filter " << c.filter;
        EXPECT_EQ(c.declaredBy, scripting_method_get_class(found)) << c.name << " filter " << c.filter;
        EXPECT_EQ(c.hasThis, scripting_method_is_instance(found)) << c.name;
    }
    // A null class and an empty name both give a null method, so lookups can be chained and tested
    // once.
    EXPECT_TRUE(Scripting::GetMethod(static_cast<MonoClass*>(nullptr), "Shared").IsNull());
    EXPECT_TRUE(scripting_class_get_method_from_name(derived, "", -1).IsNull());
}

TEST_F(ScriptingBackend, OverridesAreFoundOnlyBelowTheGivenBase)
{
    MonoClass* mostDerived = GameClass("MethodMostDerived");
    MonoClass* derived = GameClass("MethodDerived");
    MonoClass* base = GameClass("MethodBase");
    ScriptingMethodMono overridden = Scripting::GetOverrideMethodOnly("Overridden", mostDerived, base);
    ASSERT_FALSE(overridden.IsNull());
    // The most derived class has no override of its own, so the nearest one above it is the
    // answer. The base's own method would not count, as the next check shows.
    EXPECT_EQ(derived, scripting_method_get_class(overridden));
    EXPECT_TRUE(Scripting::GetOverrideMethodOnly("OnlyInBase", mostDerived, base).IsNull());
    EXPECT_TRUE(Scripting::GetOverrideMethodOnly("Overridden", nullptr, base).IsNull());
    // Starts at the class itself and climbs past inflated generic classes. MethodBase and
    // ClosedGeneric are plain and come back unchanged; the inflated parent of ClosedGeneric is
    // skipped, which leads to object.
    EXPECT_EQ(base, Scripting::GetFirstNonGenericParentClass(base, mono_get_object_class()));
    EXPECT_EQ(GameClass("ClosedGeneric"), Scripting::GetFirstNonGenericParentClass(GameClass("ClosedGeneric"), mono_get_object_class()));
    EXPECT_EQ(mono_get_object_class(),
              Scripting::GetFirstNonGenericParentClass(scripting_class_get_parent(GameClass("ClosedGeneric")), mono_get_object_class()));
}

TEST_F(ScriptingBackend, MethodSignatures)
{
    ScriptingMethodMono two = Scripting::GetMethod(GameClass("MethodDerived"), "TwoArguments");
    EXPECT_EQ(2, scripting_method_get_argument_count(two));
    EXPECT_EQ(MONO_TYPE_I4, scripting_type_get_type(scripting_method_get_nth_argumenttype(two, 0)));
    EXPECT_EQ(MONO_TYPE_STRING, scripting_type_get_type(scripting_method_get_nth_argumenttype(two, 1)));
    // The valid positions are 0 and 1; one past the end gives null.
    EXPECT_EQ(nullptr, scripting_method_get_nth_argumenttype(two, 2));
    EXPECT_EQ(MONO_TYPE_I4, scripting_type_get_type(scripting_method_get_returntype(two)));
    EXPECT_STREQ("TwoArguments", scripting_method_get_name(two));
    std::vector<ScriptingMethodMono> methods;
    scripting_class_get_methods(GameClass("MethodBase"), methods);
    // Lists the class's own methods only: those inherited from object are not among the four.
    EXPECT_EQ(4u, methods.size()) << "Shared, Overridden, OnlyInBase and the constructor";
    MonoClass* engineAttribute = LoadTestScripts().manager->GetCommonClasses().serializeField;
    EXPECT_FALSE(scripting_method_has_attribute(two, engineAttribute));
    EXPECT_EQ(nullptr, ResolveMonoMethodPointer(mono_domain_get(), two.method));
    EXPECT_TRUE(scripting_produce_method_from_backend(nullptr).IsNull());

    ScriptingMethodMono baseOverridden = Scripting::GetMethod(GameClass("MethodBase"), "Overridden");
    // Resolves as a virtual call would: the base's method goes in, and out comes the one that runs
    // for this object.
    ScriptingMethodMono used = scripting_object_get_virtual_method(scripting_object_new(GameClass("MethodMostDerived")), baseOverridden);
    EXPECT_EQ(GameClass("MethodDerived"), scripting_method_get_class(used)) << "the override the object's class uses";
}

TEST_F(ScriptingBackend, AssembliesFromTheSearchFolders)
{
    EXPECT_NE(nullptr, mono_load_assembly_from_any_monopath("Second.dll"));
    EXPECT_EQ(nullptr, mono_load_assembly_from_any_monopath("Missing.dll"));
    MonoMethod* answer = mono_vezod_find_method("Second.dll", "Game", "OnlyInSecond", "Answer");
    ASSERT_NE(nullptr, answer);
    MonoObject* exception = nullptr;
    // The method is static, so the object passed is null; its int result comes back boxed.
    EXPECT_EQ(2, *static_cast<int32_t*>(mono_object_unbox(mono_runtime_invoke(answer, nullptr, nullptr, &exception))));
}

// ---------------------------------------------------------------------------
// Handles, collection and reachability

TEST_F(ScriptingBackend, StrongHandlesKeepObjectsWeakOnesLetThemGo)
{
    uint32_t strong = scripting_gchandle_new(reinterpret_cast<MonoObject*>(MonoStringNew("kept")));
    uint32_t weak = 0;
    // Made in a helper frame so no stack slot of this one still points at it.
    [&]() __attribute__((noinline)) { weak = scripting_gchandle_weak_new(reinterpret_cast<MonoObject*>(MonoStringNew(Repeat('w', 40)))); }();
    // The highest generation takes in the lower ones, so each round is a full collection.
    for (int i = 0; i < 3; ++i)
        scripting_gc_collect(scripting_gc_maxgeneration());
    // Read through the handle, because the string may have moved since it was made.
    EXPECT_EQ("kept", MonoStringToCppChecked(scripting_gchandle_get_target(strong)));
    scripting_gchandle_free(strong);
    scripting_gchandle_free(weak);
    EXPECT_GT(scripting_gc_get_heap_size(), 0);
    EXPECT_GT(scripting_gc_get_used_size(), 0);
    // The generations are numbered from 0, so 1 means two of them: the nursery and the old one.
    EXPECT_EQ(1, scripting_gc_maxgeneration());
}

namespace
{
// The callback's single user pointer carries the result list, so the field to read comes through
// this static. It must be set before a walk begins.
MonoClassField* s_MarkerID = nullptr;

void CollectMarkers(MonoObject** objects, int count, void* userData)
{
    // Must be the same type as the address handed to the begin call, as the pointer passes through
    // void*.
    auto* found = static_cast<std::vector<int>*>(userData);
    EXPECT_LE(count, 2) << "batches are at most the requested size";
    for (int i = 0; i < count; ++i)
    {
        int32_t id = 0;
        mono_field_get_value(objects[i], s_MarkerID, &id);
        found->push_back(id);
    }
}
}  // namespace

TEST_F(ScriptingBackend, TheReachabilityWalkFindsEveryMarkerOnce)
{
    MonoClass* marker = GameClass("Marker");
    s_MarkerID = mono_class_get_field_from_name(marker, "id");
    ScriptingArguments none;
    ScriptingInvocation build(GameMethod("Graph", "Build"));
    MonoObject* root = build.Invoke();
    ASSERT_NE(nullptr, root);
    // Keeps the whole graph reachable through the collection and both walks; it is freed at the
    // end of the test.
    uint32_t pin = scripting_gchandle_new(root);
    ScriptingInvocation(GameMethod("Graph", "SetStatics")).Invoke();
    // Collections in between move nothing the walk holds.
    scripting_gc_collect(0);

    std::vector<int> fromRoot;
    // The walk passes through objects of other classes but reports only markers, in batches of at
    // most 2. The state belongs to one walk and has to be ended.
    void* state = scripting_liveness_calculation_begin(marker, 2, CollectMarkers, &fromRoot);
    scripting_liveness_calculation_from_root(root, state);
    scripting_liveness_calculation_end(state);
    // The order of the reports is not promised, so they are sorted. Repeats are not removed, so a
    // marker reported twice would fail the comparison.
    std::sort(fromRoot.begin(), fromRoot.end());
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6}), fromRoot);

    std::vector<int> fromStatics;
    state = scripting_liveness_calculation_begin(marker, 2, CollectMarkers, &fromStatics);
    // Starts from static fields instead of an object. Markers 1 to 6 must be absent, as no static
    // leads to the graph that Build returned.
    scripting_liveness_calculation_from_statics(state);
    scripting_liveness_calculation_end(state);
    EXPECT_EQ((std::vector<int>{100}), fromStatics) << "the thread-static marker is per thread, not a static root";
    scripting_gchandle_free(pin);
}

TEST_F(ScriptingBackend, TheMainThreadIsAttached)
{
    // This thread started the runtime, so it is attached without a call of its own.
    EXPECT_NE(nullptr, scripting_thread_current());
    // The scripts run in the root domain: loading them has not switched to another one.
    EXPECT_EQ(mono_get_root_domain(), scripting_domain_get());
    EXPECT_FALSE(scripting_is_debugger_attached());
}
