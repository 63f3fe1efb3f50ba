// The natives of the text module's scripting classes. A TextGenerator owns its
// native generator through its pointer field: Init makes it, Dispose_cpp frees
// it, and every other call raises "GetRef" when either is missing.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Text/Generated/ExportTextRenderingBindings.h"
#include "Runtime/Mono/Bindings/BindingHelpers.h"
#include "Runtime/Mono/Bindings/ScriptingArrayHelpers.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/Mono/Backend/ScriptingStrings.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Serialization/BuiltinResourceManager.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Mono/Backend/ScriptingArrays.h"
#include "Runtime/Mono/Backend/ScriptingClasses.h"
#include "Runtime/Mono/Exceptions/ScriptingExceptions.h"
#include "Runtime/Mono/Host/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ICalls/InternalCallRegistration.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Services/ScriptingObjectServices.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/ScriptingTextGenerator.h"
#include "Runtime/Text/TextFormatting.h"

using TextRenderingPrivate::Font;
using TextRenderingPrivate::ScriptingTextGenerator;
using TextRenderingPrivate::UICharInfo;
using TextRenderingPrivate::UILineInfo;

namespace
{
// For fonts passed as arguments: a null wrapper, one without a native object and one around
// another type all give null, and no exception is raised. FontReceiver below is the strict
// counterpart for the object a call is made on.
Font* FontOf(MonoObject* wrapper)
{
    Object* object = wrapper != nullptr ? Scripting::GetCachedPtrFromScriptingWrapper(wrapper) : nullptr;
    return object != nullptr && object->Is<Font>() ? static_cast<Font*>(object) : nullptr;
}

// Mono counts a field's offset from the start of the object, header included, so it is added to
// the object pointer directly. This holds for instance fields of reference types, such as those of
// a List.
int GetIntField(MonoObject* object, MonoClassField* field)
{
    int value = 0;
    std::memcpy(&value, reinterpret_cast<const char*>(object) + mono_field_get_offset(field), sizeof(value));
    return value;
}

// Writes the bytes straight into the object. That is fine for a plain int, but a reference stored
// this way would bypass the garbage collector's write barrier.
void SetIntField(MonoObject* object, MonoClassField* field, int value)
{
    std::memcpy(reinterpret_cast<char*>(object) + mono_field_get_offset(field), &value, sizeof(value));
}

// Copies count plain records into a List<T> of a struct T of the same layout:
// the item array is replaced when it is shorter than the count, the size set and
// the version moved on, so enumerators of the old contents notice.
void FillValueList(MonoObject* list, const void* data, size_t count, size_t elementSize)
{
    if (list == nullptr)
    {
        Scripting::SetPendingArgumentException("The results list cannot be null");
        return;
    }
    MonoClass* listClass = mono_object_get_class(list);
    MonoClassField* itemsField = Scripting::BackingArrayFieldForListOfT(listClass);
    MonoClassField* sizeField = mono_class_get_field_from_name(listClass, "_size");
    MonoClassField* versionField = mono_class_get_field_from_name(listClass, "_version");
    // Stays null when the backing array cannot be found, which lets the single check below cover
    // that case too.
    MonoClass* elementClass = nullptr;
    if (itemsField != nullptr)
    {
        MonoClass* arrayClass = mono_class_from_mono_type(mono_field_get_type(itemsField));
        elementClass = arrayClass != nullptr ? mono_class_get_element_class(arrayClass) : nullptr;
    }
    // Only sizes are compared here, so the field order of each managed struct and its native
    // record has to be kept alike by hand. The check comes before any write, so a rejected list
    // keeps its contents.
    if (sizeField == nullptr || versionField == nullptr || elementClass == nullptr ||
        static_cast<size_t>(mono_class_value_size(elementClass, nullptr)) != elementSize)
    {
        Scripting::SetPendingArgumentException("The results list holds the wrong element type");
        return;
    }
    MonoArray* items = nullptr;
    // The getter takes the address of a variable to fill, whereas the setter further down takes
    // the reference itself.
    mono_field_get_value(list, itemsField, &items);
    // An array that is long enough is reused. Filling 100 records into a list with room for 128
    // keeps the array and sets the size to 100; filling 200 makes a new array of exactly 200.
    if (items == nullptr || scripting_array_length(items) < count)
    {
        items = scripting_array_new(elementClass, static_cast<int>(elementSize), count);
        // Without memory the list keeps its old array, size and version, which still fit together.
        if (items == nullptr)
            return;
        // Goes through Mono rather than a raw copy, because the collector must learn of the new
        // reference.
        mono_field_set_value(list, itemsField, items);
    }
    // An empty vector may return a null data pointer and an empty array has no element 0, so
    // nothing is copied for a count of zero.
    if (count != 0)
        std::memcpy(scripting_array_element_ptr(items, 0, static_cast<int>(elementSize)), data, count * elementSize);
    SetIntField(list, sizeField, static_cast<int>(count));
    SetIntField(list, versionField, GetIntField(list, versionField) + 1);
}

// Copies native records into a new managed array of the named struct. Zero records give an empty
// array, while null means that the class was not found or the array could not be made. The caller
// vouches that elementSize and field order match the managed struct, since neither is compared
// here.
MonoArray* NewValueArray(const char* className, const void* data, size_t count, size_t elementSize)
{
    MonoClass* elementClass = GetBuiltinScriptingClass(className, "VezodEngine", false);
    if (elementClass == nullptr)
        return nullptr;
    MonoArray* array = scripting_array_new(elementClass, static_cast<int>(elementSize), count);
    if (array != nullptr && count != 0)
        std::memcpy(scripting_array_element_ptr(array, 0, static_cast<int>(elementSize)), data, count * elementSize);
    return array;
}

// Init and Dispose_cpp stay private to the managed class, so the module
// registers them itself.
void TextGenerator_CUSTOM_Init(ScriptingObjectWithIntPtrField<ScriptingTextGenerator> self)
{
    if (self.GetScriptingObject() == nullptr)
    {
        Bindings::SetPendingGetRefException();
        return;
    }
    // A second Init on the same object replaces the generator, so the earlier one is freed first;
    // on the first call the pointer is null and the delete does nothing.
    delete self.GetPtr();
    self.SetPtr(new ScriptingTextGenerator());
}

void TextGenerator_CUSTOM_Dispose_cpp(ScriptingObjectWithIntPtrField<ScriptingTextGenerator> self)
{
    if (self.GetScriptingObject() == nullptr)
        return;
    // The field is cleared before the generator is freed, so the managed object never holds a
    // dangling pointer, and a second Dispose_cpp finds null and does nothing. A null receiver is
    // ignored here rather than raised, unlike in Init.
    ScriptingTextGenerator* generator = self.GetPtr();
    self.SetPtr(nullptr);
    delete generator;
}
}  // namespace

void RegisterTextRenderingNativeStorageCalls()
{
    // Each string names the managed class and method and has to follow any renaming there. The two
    // functions have internal linkage, so their addresses must be handed out from within this
    // source.
    RegisterInternalCall("VezodEngine.TextGenerator::Init", reinterpret_cast<const void*>(&TextGenerator_CUSTOM_Init));
    RegisterInternalCall("VezodEngine.TextGenerator::Dispose_cpp", reinterpret_cast<const void*>(&TextGenerator_CUSTOM_Dispose_cpp));
}

// ---------------------------------------------------------------------------
// TextGenerator

ScriptingBool TextGenerator_CUSTOM_INTERNAL_CALL_Populate_Internal_cpp(
    ScriptingObjectWithIntPtrField<ScriptingTextGenerator> self, ICallString str, MonoObject* font, ColorRGBAf& color, int fontSize,
    float scaleFactor, float lineSpacing, int style, ScriptingBool richText, ScriptingBool resizeTextForBestFit, int resizeTextMinSize,
    int resizeTextMaxSize, int verticalOverFlow, int horizontalOverflow, ScriptingBool updateBounds, int anchor, Vector2fIcall& extents,
    Vector2fIcall& pivot, ScriptingBool generateOutOfBounds)
{
    ScriptingTextGenerator* generator = Bindings::Resolve(self);
    // Resolve has already raised the exception; the returned value only fills the slot until
    // managed code sees it. The accessors below follow the same pattern.
    if (generator == nullptr)
        return 0;
    // A font argument that is missing or of another type goes on as null without an exception. For
    // both overflow modes 1 means overflow and any other number wraps, so an unknown value falls
    // back to wrapping. The vertical mode comes before the horizontal one in this signature and in
    // the native call, and as both arrive as ints, swapping them would compile unnoticed.
    ScriptingTextGenerator::GetStringRenderInfo(
        *generator, str.AsUTF8(), FontOf(font), ColorRGBA32(color), fontSize, scaleFactor, lineSpacing, style, richText != 0,
        resizeTextForBestFit != 0, resizeTextMinSize, resizeTextMaxSize,
        verticalOverFlow == 1 ? ScriptingTextGenerator::kVerticalOverflow : ScriptingTextGenerator::kVerticalWrap,
        horizontalOverflow == 1 ? ScriptingTextGenerator::kHorizontalOverflow : ScriptingTextGenerator::kHorizontalWrap, updateBounds != 0,
        anchor, Vector2f(extents.x, extents.y), Vector2f(pivot.x, pivot.y), false, generateOutOfBounds != 0);
    // The result reports the state the generator is left in after the population, not whether the
    // call itself went through.
    return Bindings::ToScripting(generator->IsValid());
}

void TextGenerator_CUSTOM_INTERNAL_get_rectExtents(ScriptingObjectWithIntPtrField<ScriptingTextGenerator> self, Rectf& value)
{
    // The rectangle starts at the origin, with the extents as its width and height. Without a
    // generator the caller's value is left untouched.
    if (const ScriptingTextGenerator* generator = Bindings::Resolve(self))
        value = Rectf(0, 0, generator->GetExtents().x, generator->GetExtents().y);
}

int TextGenerator_Get_Custom_PropVertexCount(ScriptingObjectWithIntPtrField<ScriptingTextGenerator> self)
{
    // The count is the generator's own figure and not the length of its vertex array, which is
    // what GetVerticesInternal copies.
    const ScriptingTextGenerator* generator = Bindings::Resolve(self);
    return generator != nullptr ? generator->GetVertexCount() : 0;
}

int TextGenerator_Get_Custom_PropCharacterCount(ScriptingObjectWithIntPtrField<ScriptingTextGenerator> self)
{
    const ScriptingTextGenerator* generator = Bindings::Resolve(self);
    return generator != nullptr ? generator->GetCharacterCount() : 0;
}

int TextGenerator_Get_Custom_PropLineCount(ScriptingObjectWithIntPtrField<ScriptingTextGenerator> self)
{
    const ScriptingTextGenerator* generator = Bindings::Resolve(self);
    return generator != nullptr ? generator->GetLineCount() : 0;
}

int TextGenerator_Get_Custom_PropFontSizeUsedForBestFit(ScriptingObjectWithIntPtrField<ScriptingTextGenerator> self)
{
    const ScriptingTextGenerator* generator = Bindings::Resolve(self);
    return generator != nullptr ? generator->GetFontSizeUsedForBestFit() : 0;
}

void TextGenerator_CUSTOM_GetVerticesInternal(ScriptingObjectWithIntPtrField<ScriptingTextGenerator> self, MonoObject* vertices)
{
    // Hands over the whole vertex array, so the list's size equals the array's length. A null list
    // or one of the wrong element type raises inside FillValueList.
    if (const ScriptingTextGenerator* generator = Bindings::Resolve(self))
        FillValueList(vertices, generator->GetVertices().data(), generator->GetVertices().size(), sizeof(UI::UIVertex));
}

void TextGenerator_CUSTOM_GetCharactersInternal(ScriptingObjectWithIntPtrField<ScriptingTextGenerator> self, MonoObject* characters)
{
    if (const ScriptingTextGenerator* generator = Bindings::Resolve(self))
        FillValueList(characters, generator->GetCharacters().data(), generator->GetCharacters().size(), sizeof(UICharInfo));
}

void TextGenerator_CUSTOM_GetLinesInternal(ScriptingObjectWithIntPtrField<ScriptingTextGenerator> self, MonoObject* lines)
{
    // UILineInfo must keep the size of the managed line struct, or FillValueList refuses the list.
    if (const ScriptingTextGenerator* generator = Bindings::Resolve(self))
        FillValueList(lines, generator->GetLines().data(), generator->GetLines().size(), sizeof(UILineInfo));
}

// As many elements as the count properties report (none after a failed
// population), taken from the front of the generator's arrays.
MonoArray* TextGenerator_CUSTOM_GetVerticesArray(ScriptingObjectWithIntPtrField<ScriptingTextGenerator> self)
{
    const ScriptingTextGenerator* generator = Bindings::Resolve(self);
    if (generator == nullptr)
        return nullptr;
    // The count must be neither negative nor above the array's length: it is widened to size_t and
    // used as the number of records to copy.
    return NewValueArray("UIVertex", generator->GetVertices().data(), static_cast<size_t>(generator->GetVertexCount()), sizeof(UI::UIVertex));
}

MonoArray* TextGenerator_CUSTOM_GetCharactersArray(ScriptingObjectWithIntPtrField<ScriptingTextGenerator> self)
{
    const ScriptingTextGenerator* generator = Bindings::Resolve(self);
    if (generator == nullptr)
        return nullptr;
    return NewValueArray("UICharInfo", generator->GetCharacters().data(), static_cast<size_t>(generator->GetCharacterCount()),
                         sizeof(UICharInfo));
}

MonoArray* TextGenerator_CUSTOM_GetLinesArray(ScriptingObjectWithIntPtrField<ScriptingTextGenerator> self)
{
    const ScriptingTextGenerator* generator = Bindings::Resolve(self);
    if (generator == nullptr)
        return nullptr;
    return NewValueArray("UILineInfo", generator->GetLines().data(), static_cast<size_t>(generator->GetLineCount()), sizeof(UILineInfo));
}

// ---------------------------------------------------------------------------
// Colours cross as four floats: bytes / 255 out; in, each channel clamped at
// 0, above 1 taken as 255, else value x 255 + 0.5 truncated (NaN as 0).

namespace
{
uint8_t ChannelToByte(float value)
{
    // Written as "not greater" so that NaN, which fails every comparison, leaves here with the
    // negatives. Converting NaN to an integer further down would be undefined.
    if (!(value > 0))
        return 0;
    if (value > 1)
        return 255;
    // Adding a half turns truncation into rounding: 0.5 becomes 127.5 + 0.5 = 128. A value of
    // exactly 1 also comes through here, and 255.5 truncates to 255, so the byte cannot overflow.
    return static_cast<uint8_t>(value * 255.0f + 0.5f);
}

// Used by the colour setters of GUIText and TextMesh. Populate_Internal_cpp converts through
// ColorRGBA32's own constructor instead, so a change here does not reach it.
ColorRGBA32 ScriptColorToBytes(const ColorRGBAf& color)
{
    return ColorRGBA32(ChannelToByte(color.r), ChannelToByte(color.g), ChannelToByte(color.b), ChannelToByte(color.a));
}

// Lets getters pass on an optional object: no native object becomes a null reference in script,
// not an error.
MonoObject* WrapperOrNull(Object* object)
{
    return object != nullptr ? Scripting::ScriptingWrapperFor(object) : nullptr;
}

// A Font receiver: the wrapper's native object when it is a font, else the
// null-object exception.
Font* FontReceiver(const ReadOnlyScriptingObjectOfType<Object>& self)
{
    // The receiver is typed as Object, so the Is test is what makes the static_cast below valid.
    // On null the exception is already pending, and the callers just return an empty value.
    Object* object = self.GetPtr();
    if (object == nullptr || !object->Is<Font>())
    {
        Bindings::SetPendingNullExceptionObject();
        return nullptr;
    }
    return static_cast<Font*>(object);
}
}  // namespace

// ---------------------------------------------------------------------------
// GUIText

using TextRenderingPrivate::GUIText;

MonoString* GUIText_Get_Custom_PropText(ReadOnlyScriptingObjectOfType<GUIText> self)
{
    const GUIText* text = Bindings::Resolve(self);
    // The length is passed along with the bytes, so the end of the text does not depend on a
    // terminator.
    return text != nullptr ? MonoStringNewLength(text->GetText().data(), static_cast<int>(text->GetText().size())) : nullptr;
}

void GUIText_Set_Custom_PropText(ReadOnlyScriptingObjectOfType<GUIText> self, ICallString value)
{
    if (GUIText* text = Bindings::Resolve(self))
        text->SetText(value.AsUTF8());
}

MonoObject* GUIText_Get_Custom_PropMaterial(ReadOnlyScriptingObjectOfType<GUIText> self)
{
    GUIText* text = Bindings::Resolve(self);
    if (text == nullptr)
        return nullptr;
    // Reading this property can change the element. A shared or built-in material is swapped for a
    // copy that belongs to this text, so that edits made by a script do not show on other users of
    // the material.
    Vezod::Material* material = text->GetMaterial();
    if (material == nullptr)
    {
        // An element without a material of its own starts from the built-in font material. If the
        // resource manager or the resource is missing, the property reads as null.
        BuiltinResourceManager* resources = GetBuiltinResourceManager();
        material = resources != nullptr ? resources->GetResource<Vezod::Material>("Font.mat") : nullptr;
    }
    if (material == nullptr)
        return nullptr;
    // The element's own copy, made on the first read and kept as its material.
    Vezod::Material* instance = Vezod::Material::GetInstantiatedMaterial(material, *text, false);
    // Stored only when a different material came back; when the element already holds its own
    // instance, reading again leaves it alone.
    if (instance != nullptr && instance != material)
        text->SetMaterial(instance);
    return WrapperOrNull(instance);
}

void GUIText_Set_Custom_PropMaterial(ReadOnlyScriptingObjectOfType<GUIText> self, ReadOnlyScriptingObjectOfType<Vezod::Material> value)
{
    // The pointer is passed on as it is, null included, whereas the Font setter further down goes
    // through an instance ID.
    if (GUIText* text = Bindings::Resolve(self))
        text->SetMaterial(value.GetPtr());
}

void GUIText_CUSTOM_Internal_GetPixelOffset(ReadOnlyScriptingObjectOfType<GUIText> self, Vector2fIcall& value)
{
    // Without a native object the exception is pending and the caller's value stays as it was.
    if (const GUIText* text = Bindings::Resolve(self))
        value = Vector2fIcall{text->GetPixelOffset().x, text->GetPixelOffset().y};
}

void GUIText_CUSTOM_INTERNAL_CALL_Internal_SetPixelOffset(ReadOnlyScriptingObjectOfType<GUIText> self, Vector2fIcall& p)
{
    if (GUIText* text = Bindings::Resolve(self))
        text->SetPixelOffset(Vector2f(p.x, p.y));
}

MonoObject* GUIText_Get_Custom_PropFont(ReadOnlyScriptingObjectOfType<GUIText> self)
{
    const GUIText* text = Bindings::Resolve(self);
    return text != nullptr ? WrapperOrNull(text->GetFont()) : nullptr;
}

void GUIText_Set_Custom_PropFont(ReadOnlyScriptingObjectOfType<GUIText> self, MonoObject* value)
{
    if (GUIText* text = Bindings::Resolve(self))
    {
        // The component refers to its font by instance ID, and 0 stands for none. Assigning null
        // therefore clears the font, and so does assigning something that is not a font.
        Font* font = FontOf(value);
        text->SetFont(PPtr<Font>(font != nullptr ? font->GetInstanceID() : 0));
    }
}

// Generates one getter and one setter per property. Name is pasted into both function names, so it
// has to match the exported declarations; Type is what crosses to script and Native is what the
// component's setter takes. When the receiver does not resolve, the getter returns Type(), that is
// 0, and the setter does nothing.
#define GUI_TEXT_PROPERTY(Name, Type, Getter, Setter, Native)                                   \
    Type GUIText_Get_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<GUIText> self)           \
    {                                                                                         \
        const GUIText* text = Bindings::Resolve(self);                                        \
        return text != nullptr ? static_cast<Type>(text->Getter()) : Type();                  \
    }                                                                                         \
    void GUIText_Set_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<GUIText> self, Type value) \
    {                                                                                         \
        if (GUIText* text = Bindings::Resolve(self))                                          \
            text->Setter(static_cast<Native>(value));                                         \
    }
// Alignment and Anchor are ints in script but are cast to short on the way in, so only values
// within sixteen bits arrive unchanged. The getters widen them back to int.
GUI_TEXT_PROPERTY(Alignment, int, GetAlignment, SetAlignment, short)
GUI_TEXT_PROPERTY(Anchor, int, GetAnchor, SetAnchor, short)
GUI_TEXT_PROPERTY(LineSpacing, float, GetLineSpacing, SetLineSpacing, float)
GUI_TEXT_PROPERTY(TabSize, float, GetTabSize, SetTabSize, float)
GUI_TEXT_PROPERTY(FontSize, int, GetFontSize, SetFontSize, int)
GUI_TEXT_PROPERTY(FontStyle, int, GetFontStyle, SetFontStyle, int)
#undef GUI_TEXT_PROPERTY

ScriptingBool GUIText_Get_Custom_PropRichText(ReadOnlyScriptingObjectOfType<GUIText> self)
{
    const GUIText* text = Bindings::Resolve(self);
    // The null test comes first and short-circuits, so an unresolved receiver reads as false
    // without being dereferenced.
    return Bindings::ToScripting(text != nullptr && text->GetRichText());
}

void GUIText_Set_Custom_PropRichText(ReadOnlyScriptingObjectOfType<GUIText> self, ScriptingBool value)
{
    if (GUIText* text = Bindings::Resolve(self))
        text->SetRichText(value != 0);
}

void GUIText_CUSTOM_INTERNAL_get_color(ReadOnlyScriptingObjectOfType<GUIText> self, ColorRGBAf& value)
{
    // The colour is stored as bytes, so a value need not read back exactly: 0.5 is stored as 128
    // and returns as 128 / 255, about 0.502.
    if (const GUIText* text = Bindings::Resolve(self))
        value = static_cast<ColorRGBAf>(text->GetColor());
}

void GUIText_CUSTOM_INTERNAL_set_color(ReadOnlyScriptingObjectOfType<GUIText> self, ColorRGBAf& value)
{
    // Goes through ScriptColorToBytes, so components beyond 1 are capped at 255 instead of
    // wrapping round.
    if (GUIText* text = Bindings::Resolve(self))
        text->SetColor(ScriptColorToBytes(value));
}

// ---------------------------------------------------------------------------
// TextMesh

using TextRenderingPrivate::TextMesh;

MonoString* TextMesh_Get_Custom_PropText(ReadOnlyScriptingObjectOfType<TextMesh> self)
{
    const TextMesh* mesh = Bindings::Resolve(self);
    // Same contract as the GUIText getter: explicit length, and null with a pending exception when
    // the receiver is gone.
    return mesh != nullptr ? MonoStringNewLength(mesh->GetText().data(), static_cast<int>(mesh->GetText().size())) : nullptr;
}

void TextMesh_Set_Custom_PropText(ReadOnlyScriptingObjectOfType<TextMesh> self, ICallString value)
{
    if (TextMesh* mesh = Bindings::Resolve(self))
        mesh->SetText(value.AsUTF8());
}

MonoObject* TextMesh_Get_Custom_PropFont(ReadOnlyScriptingObjectOfType<TextMesh> self)
{
    const TextMesh* mesh = Bindings::Resolve(self);
    return mesh != nullptr ? WrapperOrNull(mesh->GetFont()) : nullptr;
}

void TextMesh_Set_Custom_PropFont(ReadOnlyScriptingObjectOfType<TextMesh> self, MonoObject* value)
{
    if (TextMesh* mesh = Bindings::Resolve(self))
    {
        // As for GUIText, null or a non-font object becomes instance ID 0 and clears the font.
        Font* font = FontOf(value);
        mesh->SetFont(PPtr<Font>(font != nullptr ? font->GetInstanceID() : 0));
    }
}

// The TextMesh twin of the GUIText macro above, with the same roles for its parameters. A change
// to the failure behaviour of one should be made in both, or the two components will answer
// differently in script.
#define TEXT_MESH_PROPERTY(Name, Type, Getter, Setter, Native)                                   \
    Type TextMesh_Get_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<TextMesh> self)           \
    {                                                                                           \
        const TextMesh* mesh = Bindings::Resolve(self);                                         \
        return mesh != nullptr ? static_cast<Type>(mesh->Getter()) : Type();                    \
    }                                                                                           \
    void TextMesh_Set_Custom_Prop##Name(ReadOnlyScriptingObjectOfType<TextMesh> self, Type value) \
    {                                                                                           \
        if (TextMesh* mesh = Bindings::Resolve(self))                                           \
            mesh->Setter(static_cast<Native>(value));                                           \
    }
// Alignment and Anchor narrow to short on the way in here as well; the other properties keep their
// type in both directions.
TEXT_MESH_PROPERTY(FontSize, int, GetFontSize, SetFontSize, int)
TEXT_MESH_PROPERTY(FontStyle, int, GetFontStyle, SetFontStyle, int)
TEXT_MESH_PROPERTY(OffsetZ, float, GetOffsetZ, SetOffsetZ, float)
TEXT_MESH_PROPERTY(Alignment, int, GetAlignment, SetAlignment, short)
TEXT_MESH_PROPERTY(Anchor, int, GetAnchor, SetAnchor, short)
TEXT_MESH_PROPERTY(CharacterSize, float, GetCharacterSize, SetCharacterSize, float)
TEXT_MESH_PROPERTY(LineSpacing, float, GetLineSpacing, SetLineSpacing, float)
TEXT_MESH_PROPERTY(TabSize, float, GetTabSize, SetTabSize, float)
#undef TEXT_MESH_PROPERTY

ScriptingBool TextMesh_Get_Custom_PropRichText(ReadOnlyScriptingObjectOfType<TextMesh> self)
{
    const TextMesh* mesh = Bindings::Resolve(self);
    return Bindings::ToScripting(mesh != nullptr && mesh->GetRichText());
}

void TextMesh_Set_Custom_PropRichText(ReadOnlyScriptingObjectOfType<TextMesh> self, ScriptingBool value)
{
    if (TextMesh* mesh = Bindings::Resolve(self))
        mesh->SetRichText(value != 0);
}

void TextMesh_CUSTOM_INTERNAL_get_color(ReadOnlyScriptingObjectOfType<TextMesh> self, ColorRGBAf& value)
{
    // Leaves the caller's colour untouched when there is no mesh, as the other by-reference
    // getters do.
    if (const TextMesh* mesh = Bindings::Resolve(self))
        value = static_cast<ColorRGBAf>(mesh->GetColor());
}

void TextMesh_CUSTOM_INTERNAL_set_color(ReadOnlyScriptingObjectOfType<TextMesh> self, ColorRGBAf& value)
{
    // Stored with eight bits per channel, just like GUIText, so the same rounding shows when it is
    // read back.
    if (TextMesh* mesh = Bindings::Resolve(self))
        mesh->SetColor(ScriptColorToBytes(value));
}

// ---------------------------------------------------------------------------
// Font

MonoArray* Font_CUSTOM_GetOSInstalledFontNames()
{
    std::vector<std::string> names;
    // Needs no Font receiver. The first use may scan every font folder and open each font file,
    // which can take a while; later calls read the finished map. Entries are family names with the
    // style appended, such as "Arial Bold".
    Font::GetOSFontNames(names);
    return Bindings::StringVectorToScripting(names);
}

MonoObject* Font_Get_Custom_PropMaterial(ReadOnlyScriptingObjectOfType<Object> self)
{
    Font* font = FontReceiver(self);
    if (font == nullptr)
        return nullptr;
    // Returns the font's own shared material. Unlike the GUIText getter it makes no copy, so edits
    // by a script reach every text drawn with this material.
    Vezod::Material* material = font->GetMaterial();
    return WrapperOrNull(material);
}

void Font_Set_Custom_PropMaterial(ReadOnlyScriptingObjectOfType<Object> self, ReadOnlyScriptingObjectOfType<Vezod::Material> value)
{
    if (Font* font = FontReceiver(self))
    {
        // The font stores a reference by instance ID, so a null material turns into ID 0, meaning
        // none.
        Vezod::Material* material = value.GetPtr();
        font->SetMaterial(PPtr<Vezod::Material>(material != nullptr ? material->GetInstanceID() : 0));
    }
}

ScriptingBool Font_CUSTOM_HasCharacter(ReadOnlyScriptingObjectOfType<Object> self, unsigned short c)
{
    Font* font = FontReceiver(self);
    // Asks with size 0 and style 0. The character is a single UTF-16 unit, so a code above U+FFFF,
    // which takes two units, cannot be asked for as one.
    return Bindings::ToScripting(font != nullptr && font->HasCharacter(c, 0, 0));
}

MonoArray* Font_Get_Custom_PropFontNames(ReadOnlyScriptingObjectOfType<Object> self)
{
    Font* font = FontReceiver(self);
    return font != nullptr ? Bindings::StringVectorToScripting(font->GetFontNames()) : nullptr;
}

void Font_CUSTOM_Internal_CreateFont(MonoObject* _font, ICallString name)
{
    // The order matters: the object is produced and reset first, then named so that the reset
    // cannot undo the name, and tied to the managed wrapper last, when it is complete.
    Font* font = static_cast<Font*>(Object::Produce(kFontClassID, 0, kMemBaseObject, kCreateObjectDefault));
    SmartResetObject(*font);
    // Any temporary string made by AsUTF8 lives until the end of this statement, so the character
    // pointer is valid throughout the call.
    font->SetName(name.IsNull() ? "" : name.AsUTF8().c_str());
    Scripting::ConnectScriptingWrapperToObject(_font, font);
}

void Font_CUSTOM_Internal_CreateDynamicFont(MonoObject* _font, MonoArray* _names, int size)
{
    std::vector<std::string> names;
    // A null array is treated like an empty one, and the font is then requested with no names.
    if (_names != nullptr)
        Bindings::StringScriptingToVector(_names, names);
    // If no font could be made, the wrapper stays unconnected and no exception is raised here. A
    // later call on it ends in FontReceiver's null-object exception.
    if (Font* font = Font::CreateDynamicFont(names, size))
        Scripting::ConnectScriptingWrapperToObject(_font, font);
}

void Font_Set_Custom_PropFontNames(ReadOnlyScriptingObjectOfType<Object> self, MonoArray* value)
{
    Font* font = FontReceiver(self);
    if (font == nullptr)
        return;
    std::vector<std::string> names;
    // Null stands for an empty list here and clears the names, in contrast to characterInfo below,
    // where null raises.
    if (value != nullptr)
        Bindings::StringScriptingToVector(value, names);
    font->SetFontNames(names);
}

void Font_CUSTOM_RequestCharactersInTexture(ReadOnlyScriptingObjectOfType<Object> self, ICallString characters, int size, int style)
{
    Font* font = FontReceiver(self);
    if (font == nullptr)
        return;
    UTF16String text(characters.AsUTF8().c_str());
    // The empty list of format changes means that the whole string is requested at this one size
    // and style; rich text tags are not interpreted but count as ordinary characters.
    font->CacheFontForText(text.text, text.length, size, static_cast<unsigned int>(style), std::vector<TextRenderingPrivate::TextFormatChange>());
}

ScriptingBool Font_Get_Custom_PropDynamic(ReadOnlyScriptingObjectOfType<Object> self)
{
    Font* font = FontReceiver(self);
    return Bindings::ToScripting(font != nullptr && font->IsDynamic());
}

// A managed CharacterInfo: code, texture and vertex rectangles, advance, size,
// style, the turned flag (three bytes of padding follow) and the ascent.
struct ScriptingCharacterInfo
{
    // Managed arrays are copied to and from this struct byte for byte, so the order and types of
    // the fields are a contract with the managed side.
    int index;
    Rectf uv;
    Rectf vert;
    float width;
    int size;
    int style;
    unsigned char flipped;
    // Spelled out so that value-initialising a record zeroes these bytes too, and no stray memory
    // is copied into managed arrays.
    unsigned char padding[3];
    int ascent;
};
// 4 for the code, 2 x 16 for the rectangles, 3 x 4 for width, size and style, 1 + 3 for the flag
// and its padding, and 4 for the ascent add up to 56. Two swapped fields of equal size would still
// pass.
static_assert(sizeof(ScriptingCharacterInfo) == 56, "the managed CharacterInfo is 56 bytes");

namespace
{
int TruncatedAscent(const Font& font)
{
    // Converting NaN or an infinity to int is undefined, so those read as 0. Other values lose
    // their fraction toward zero: 12.9 becomes 12.
    return std::isfinite(font.GetAscent()) ? static_cast<int>(font.GetAscent()) : 0;
}
}  // namespace

// The character table in stored order, each record with the font's ascent.
MonoArray* Font_Get_Custom_PropCharacterInfo(ReadOnlyScriptingObjectOfType<Object> self)
{
    Font* font = FontReceiver(self);
    if (font == nullptr)
        return nullptr;
    const std::vector<Font::CharacterInfo>& rects = font->GetCharacterRects();
    std::vector<ScriptingCharacterInfo> out(rects.size());
    // The ascent belongs to the font rather than to a character, so it is worked out once and
    // repeated in each record.
    const int ascent = TruncatedAscent(*font);
    for (size_t i = 0; i < rects.size(); ++i)
    {
        ScriptingCharacterInfo& info = out[i];
        // Clears the whole record, padding included, before the fields are filled in.
        info = ScriptingCharacterInfo();
        info.index = static_cast<int>(rects[i].index);
        info.uv = rects[i].uv;
        info.vert = rects[i].vert;
        info.width = rects[i].width;
        info.size = rects[i].size;
        info.style = static_cast<int>(rects[i].style);
        info.flipped = rects[i].flipped ? 1 : 0;
        info.ascent = ascent;
    }
    // A font without characters gives an empty array; null is returned for a missing receiver or
    // when the array cannot be made.
    return NewValueArray("CharacterInfo", out.data(), out.size(), sizeof(ScriptingCharacterInfo));
}

// Replaces the table by the script's records (their ascent is not read) and
// rebuilds the lookups. A null array raises and changes nothing.
void Font_Set_Custom_PropCharacterInfo(ReadOnlyScriptingObjectOfType<Object> self, MonoArray* value)
{
    Font* font = FontReceiver(self);
    if (font == nullptr)
        return;
    if (value == nullptr)
    {
        Scripting::SetPendingManagedException("System", "ArgumentNullException", "Font.characterInfo cannot be set to null");
        return;
    }
    const size_t count = scripting_array_length(value);
    // The new table is built on the side, so the font keeps its complete old table until the swap
    // below.
    std::vector<Font::CharacterInfo> rects(count);
    // Read once, so that all the records carry the same frame and count as used just now.
    const int frame = TextRenderingPrivate::CurrentFrameCount();
    for (size_t i = 0; i < count; ++i)
    {
        ScriptingCharacterInfo in;
        // Copied into a local first, so the fields are read from a properly typed object rather
        // than through a cast pointer into managed memory.
        std::memcpy(&in, scripting_array_element_ptr(value, static_cast<int>(i), static_cast<int>(sizeof(in))), sizeof(in));
        Font::CharacterInfo& info = rects[i];
        info.index = static_cast<unsigned int>(in.index);
        info.uv = in.uv;
        info.vert = in.vert;
        info.width = in.width;
        info.size = in.size;
        info.style = static_cast<unsigned int>(in.style);
        // Any non-zero byte counts as turned, so the native flag is a proper bool whatever the
        // script stored.
        info.flipped = in.flipped != 0;
        info.lastUsedInFrame = frame;
    }
    // After the swap the local vector holds the old table and frees it on return. CacheRects has
    // to come second, because the lookups must be rebuilt from the new records; until then they
    // still describe the old ones.
    font->GetCharacterRects().swap(rects);
    font->CacheRects();
}

ScriptingBool Font_CUSTOM_GetCharacterInfo(ReadOnlyScriptingObjectOfType<Object> self, unsigned short ch, ScriptingCharacterInfo& info, int size,
                                           int style)
{
    Font* font = FontReceiver(self);
    // Only characters already in the texture are answered; nothing is rendered on demand, so a
    // script requests them first with RequestCharactersInTexture. On false the caller's record is
    // left as it was.
    if (font == nullptr || !font->HasCharacterInTexture(ch, size, static_cast<unsigned int>(style)))
        return Bindings::ToScripting(false);
    Rectf vert, uv;
    bool flipped = false;
    // The vertex rectangle comes before the texture rectangle in this call, the reverse of the
    // struct's order. Both have the same type, so a mix-up would compile.
    font->GetCharacterRenderInfo(ch, size, static_cast<unsigned int>(style), vert, uv, flipped);
    info.index = ch;
    // Size and style repeat what was asked for and are not read back from the font's table.
    info.size = size;
    info.style = style;
    info.uv = uv;
    info.vert = vert;
    info.flipped = flipped ? 1 : 0;
    // The advance is not part of the render info and needs a query of its own, with the same code,
    // size and style.
    info.width = font->GetCharacterWidth(ch, size, static_cast<unsigned int>(style));
    info.ascent = TruncatedAscent(*font);
    return Bindings::ToScripting(true);
}

int Font_Get_Custom_PropAscent(ReadOnlyScriptingObjectOfType<Object> self)
{
    Font* font = FontReceiver(self);
    // The same rule as TruncatedAscent: the fraction is dropped, and a non-finite value or a
    // missing font gives 0.
    return font != nullptr && std::isfinite(font->GetAscent()) ? static_cast<int>(font->GetAscent()) : 0;
}

int Font_Get_Custom_PropLineHeight(ReadOnlyScriptingObjectOfType<Object> self)
{
    Font* font = FontReceiver(self);
    // The line height in script is the font's line spacing as a whole number, so 18.75 reads as
    // 18. The finite test guards the conversion to int.
    return font != nullptr && std::isfinite(font->GetLineSpacing()) ? static_cast<int>(font->GetLineSpacing()) : 0;
}

int Font_Get_Custom_PropFontSize(ReadOnlyScriptingObjectOfType<Object> self)
{
    Font* font = FontReceiver(self);
    // 0 here can also mean that the receiver was not a font, in which case an exception is
    // pending.
    return font != nullptr ? font->GetFontSize() : 0;
}
