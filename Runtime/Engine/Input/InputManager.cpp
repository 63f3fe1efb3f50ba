/*
 * Turns raw key, mouse and joystick state into named axis values and answers queries about them by
 * name. Device state arrives through setters such as SetKeyState and SetJoystickPosition;
 * ProcessInput then merges the joysticks and lets each InputAxis read the manager back to work out
 * its new value. GetAxis, GetButton and their relatives find axes through m_NameIndex, a sorted
 * copy of the name hashes that must be rebuilt after a change to the list or to a name.
 * InputEndFrame has to run after the frame's queries, because it clears the down and up bits they
 * test. Several axes may share one name, which is how a keyboard and a joystick both drive
 * "Horizontal".
 */
#include "Runtime/Engine/Input/InputManager.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/FNVHash.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Engine/Settings/SettingsManagerTransfer.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ObjectClassImplementation.h"

VEZOD_IMPLEMENT_OBJECT_CLASS(InputManager, kObjectClassFlagsNone)

void RegisterClass_InputManager()
{
    RegisterInitializeClassCallback(kInputManagerClassID, &InputManager::RegisterClass, &InputManager::InitializeClass, nullptr,
                                    &InputManager::CleanupClass);
}

static CoreClassRegistration s_InputManagerRegistration(kInputManagerClassID, RegisterClass_InputManager);

namespace
{
InputDeltaTimeSource s_DeltaTimeSource = nullptr;

// Recorded in type trees for the key names, "sensitivity", "type" and the list.
const TransferMetaFlags kInputMetaFlags = static_cast<TransferMetaFlags>(0x800);

// Whether the field just transferred was in the data: the streamed kinds always
// have every field, the tolerant reader knows.
template<class TransferFunction>
bool WasFieldStored(TransferFunction&)
{
    return true;
}
// Overload resolution prefers this non-template function when the argument is a SafeBinaryRead.
// The answer concerns the latest property only, so it must be asked straight after the Transfer
// call in question.
bool WasFieldStored(SafeBinaryRead& transfer)
{
    return transfer.DidReadLastProperty();
}
}  // namespace

// ---------------------------------------------------------------------------
// InputAxis

InputAxis::InputAxis()
    : m_PositiveButton(0),
      m_NegativeButton(0),
      m_AltPositiveButton(0),
      m_AltNegativeButton(0),
      m_JoyNum(0),
      m_Kind(kKindKeyOrButton),
      m_Value(0.0f),
      m_ValueRaw(0.0f),
      m_Axis(0),
      m_Gravity(0.0f),
      m_Dead(0.001f),
      m_Sensitivity(0.1f),
      m_Snap(false),
      m_Invert(false),
      m_NameHash(FNVHash(""))
{
}

InputAxis::InputAxis(const std::string& name) : InputAxis()
{
    SetName(name);
}

// Name and hash change together here, but the manager's m_NameIndex does not, so a caller that
// renames a listed axis must rebuild the index afterwards.
void InputAxis::SetName(const std::string& name)
{
    m_Name = name;
    m_NameHash = FNVHash(m_Name.c_str());
}

// With sensitivity and gravity both 3, a held key takes a third of a second to move the value from
// 0 to 1, and a release takes as long to bring it back. m_Invert and m_Dead keep what they had;
// key axes don't use the dead zone.
void InputAxis::MakeAnalogKey(int positive, int negative, int altPositive, int altNegative)
{
    m_Kind = kKindKeyOrButton;
    m_PositiveButton = positive;
    m_NegativeButton = negative;
    m_AltPositiveButton = altPositive;
    m_AltNegativeButton = altNegative;
    m_Gravity = 3.0f;
    m_Sensitivity = 3.0f;
    m_Snap = true;
}

// The rate of 1000 makes the smoothing vanish: in a 0.02 s frame the value would move by 20, so
// the clamp puts it at 1 at once, and gravity returns it to 0 in one frame after release.
void InputAxis::MakeButton(int positive, int altPositive)
{
    m_Kind = kKindKeyOrButton;
    m_PositiveButton = positive;
    m_AltPositiveButton = altPositive;
    m_NegativeButton = 0;
    m_AltNegativeButton = 0;
    m_Gravity = 1000.0f;
    m_Sensitivity = 1000.0f;
    m_Snap = false;
}

void InputAxis::MakeMouse(int axis)
{
    m_Kind = kKindMouseMovement;
    m_Axis = axis;
    m_Dead = 0.0f;
    m_Sensitivity = 0.1f;
}

// Resets m_Invert too, so a caller that wants an inverted axis must set the flag after this call,
// as MakeDefault does for "Vertical".
void InputAxis::MakeJoystick(int axis)
{
    m_Kind = kKindJoystickAxis;
    m_Axis = axis;
    m_Sensitivity = 1.0f;
    m_Dead = 0.19f;
    m_Gravity = 0.0f;
    m_Snap = false;
    m_Invert = false;
}

void InputAxis::DoGravity(float deltaTime)
{
    if (m_Gravity == 0.0f)
        return;
    float step = m_Gravity * deltaTime;
    if (m_Value > 0.0f)
        m_Value = std::max(m_Value - step, 0.0f);
    else if (m_Value < 0.0f)
        m_Value = std::min(m_Value + step, 0.0f);
}

// The suffixes tell apart two directions that would otherwise share a label. "Horizontal" with a
// negative key and no descriptive names gives "Horizontal (+)" and "Horizontal (-)"; an axis
// without a negative key, such as "Jump", gives plain "Jump". Once both descriptive names are set,
// they are used unchanged.
std::string InputAxis::GetDescriptiveName(bool negative) const
{
    bool hasNegativeKey = m_NegativeButton != 0 || m_AltNegativeButton != 0;
    if (negative)
    {
        if (!m_DescriptiveNegativeName.empty())
            return m_DescriptiveNegativeName;
        return (m_DescriptiveName.empty() ? m_Name : m_DescriptiveName) + " (-)";
    }
    if (!m_DescriptiveName.empty())
    {
        if (!hasNegativeKey || !m_DescriptiveNegativeName.empty())
            return m_DescriptiveName;
        return m_DescriptiveName + " (+)";
    }
    return hasNegativeKey ? m_Name + " (+)" : m_Name;
}

// Moves m_Value gradually while m_ValueRaw jumps to -1, 0 or 1 in the same frame. A key tapped and
// released between two frames still counts, because IsKeyHeldOrDown also looks at the down bit.
void InputAxis::UpdateKeyAxis(const InputManager& input, float deltaTime)
{
    bool positive = input.IsKeyHeldOrDown(m_PositiveButton) || input.IsKeyHeldOrDown(m_AltPositiveButton);
    bool negative = input.IsKeyHeldOrDown(m_NegativeButton) || input.IsKeyHeldOrDown(m_AltNegativeButton);
    m_ValueRaw = 0.0f;
    // Opposite keys cancel out in the raw value, while the smoothed value stays frozen where it
    // was: gravity isn't applied either.
    if (positive && negative)
        return;
    if (positive)
    {
        // Snapping uses up this frame: the value becomes exactly 0 and starts to grow in the next
        // one. Without snap, a value of -0.5 with sensitivity and gravity 3 and a 0.02 s frame
        // goes to -0.44 and then, by gravity, to -0.38.
        if (m_Snap && m_Value < 0.0f)
            m_Value = 0.0f;
        else
        {
            m_Value += m_Sensitivity * deltaTime;
            // Still on the other side: gravity pulls back towards 0 as well.
            if (m_Value < 0.0f)
                m_Value += m_Gravity * deltaTime;
        }
        m_Value = std::min(m_Value, 1.0f);
        m_ValueRaw = 1.0f;
    }
    else if (negative)
    {
        if (m_Snap && m_Value > 0.0f)
            m_Value = 0.0f;
        else
        {
            m_Value -= m_Sensitivity * deltaTime;
            if (m_Value > 0.0f)
                m_Value -= m_Gravity * deltaTime;
        }
        m_Value = std::max(m_Value, -1.0f);
        m_ValueRaw = -1.0f;
    }
    else
        DoGravity(deltaTime);
}

// Between frames m_Value holds the inverted result, so it is flipped back before the update and
// flipped again after it. Without the first flip, an inverted key axis would smooth from the wrong
// side of 0.
void InputAxis::Update(const InputManager& input, float deltaTime)
{
    // The smoothing works on the value as if the axis were not inverted.
    if (m_Invert)
        m_Value = -m_Value;
    switch (m_Kind)
    {
        case kKindJoystickAxis:
        {
            // Joystick number 0 reads the merged row, which ProcessInput fills before it updates
            // the axes.
            m_ValueRaw = input.GetJoystickPosition(m_JoyNum, m_Axis);
            // The range outside the dead zone is stretched to reach from 0 to 1, so the value
            // doesn't jump at the edge. With sensitivity 1 and dead zone 0.19, a reading of 0.19
            // gives 0, 0.595 gives 0.405 / 0.81 = 0.5, and 1 gives 1.
            float v = m_ValueRaw * m_Sensitivity;
            if (v > 1.0f)
                m_Value = 1.0f;
            else if (v < -1.0f)
                m_Value = -1.0f;
            else if (v > -m_Dead && v < m_Dead)
                m_Value = 0.0f;
            else if (v > 0.0f)
                m_Value = (v - m_Dead) / (1.0f - m_Dead);
            else
                m_Value = -((-v - m_Dead) / (1.0f - m_Dead));
            break;
        }
        case kKindMouseMovement:
        {
            float source;
            // Axis 2, the default "Mouse ScrollWheel", takes the default branch and reads the
            // vertical scroll; 3 is the horizontal one.
            switch (m_Axis)
            {
                case 0: source = input.GetMouseDelta().x; break;
                case 1: source = input.GetMouseDelta().y; break;
                case 3: source = input.GetMouseScrollDelta().x; break;
                default: source = input.GetMouseScrollDelta().y; break;
            }
            m_ValueRaw = source;
            // The delta is already one frame's movement, so it is neither multiplied by the frame
            // time nor clamped: a movement of 25 with sensitivity 0.1 gives 2.5.
            m_Value = source * m_Sensitivity;
            break;
        }
        case kKindKeyOrButton:
            UpdateKeyAxis(input, deltaTime);
            break;
        default:
            break;
    }
    if (m_Invert)
    {
        m_Value = -m_Value;
        m_ValueRaw = -m_ValueRaw;
    }
}

template<class TransferFunction>
void InputAxis::TransferKey(TransferFunction& transfer, int32_t& key, const char* name)
{
    // Keys are stored by name. A code outside the table is written as no key.
    std::string keyName;
    if (transfer.IsWriting())
        keyName = KeyToString(key);
    transfer.Transfer(keyName, name, kInputMetaFlags);
    // If the field was absent, the key keeps its present code, so keyName must not be looked up.
    if (!transfer.IsReading() || !WasFieldStored(transfer))
        return;
    key = StringToKey(keyName);
    if (key == 0 && !keyName.empty())
        WarningString(Format("Input axis %s: the key name \"%s\" is unknown; the key is left unbound.", m_Name.c_str(),
                             keyName.c_str())
                          .c_str());
}

template<class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    // The order of the calls below is the layout of the streamed data; moving, adding or removing
    // one changes the format for those readers and writers.
    transfer.SetVersion(3);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_DescriptiveName, "descriptiveName");
    transfer.Transfer(m_DescriptiveNegativeName, "descriptiveNegativeName");
    TransferKey(transfer, m_NegativeButton, "negativeButton");
    TransferKey(transfer, m_PositiveButton, "positiveButton");
    TransferKey(transfer, m_AltNegativeButton, "altNegativeButton");
    TransferKey(transfer, m_AltPositiveButton, "altPositiveButton");
    transfer.Transfer(m_Gravity, "gravity");
    transfer.Transfer(m_Dead, "dead");
    transfer.Transfer(m_Sensitivity, "sensitivity", kInputMetaFlags);
    transfer.Transfer(m_Snap, "snap");
    transfer.Transfer(m_Invert, "invert");
    // The two flags before this are single bytes, so the stream is padded here before the next
    // integers.
    transfer.Align();
    transfer.Transfer(m_Kind, "type", kInputMetaFlags);
    transfer.Transfer(m_Axis, "axis");
    transfer.Transfer(m_JoyNum, "joyNum");
    // The hash isn't stored. Without this line an axis just read would keep the hash of its former
    // name, and lookups would miss it.
    m_NameHash = FNVHash(m_Name.c_str());
}

// ---------------------------------------------------------------------------
// InputManager

template<class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    // The stored list replaces the defaults: elements are read into new axes,
    // so a field the stored layout lacks takes the axis default, not the
    // value of a default axis that happened to sit at that index.
    if (transfer.IsReading())
    {
        std::vector<InputAxis> stored;
        transfer.Transfer(stored, "m_Axes", kInputMetaFlags);
        if (WasFieldStored(transfer))
            m_Axes.swap(stored);
    }
    else
        transfer.Transfer(m_Axes, "m_Axes", kInputMetaFlags);
    // Data of version 1 predates the GUI axes.
    if (transfer.IsVersionSmallerOrEqual(1))
        AddGUIAxes();
    // Positions in the old index may point past the end of a list that was just replaced.
    RebuildNameIndex();
}

VEZOD_IMPLEMENT_SETTINGS_MANAGER_SERIALIZE(InputManager)

InputManager::InputManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode),
      m_NameIndex(kMemInput),
      m_CurrentKeyState(kMemInput),
      m_ThisFrameKeyDown(kMemInput),
      m_ThisFrameKeyUp(kMemInput),
      m_MouseDelta(0.0f, 0.0f),
      m_MouseScrollDelta(0.0f, 0.0f),
      m_MousePosition(0.0f, 0.0f),
      m_CompositionCursorPos(0.0f, 0.0f),
      m_TextFieldInput(false),
      m_EatKeyPressOnTextFieldFocus(true),
      m_IMECompositionMode(kIMECompositionAuto),
      m_IMEIsSelected(false),
      m_ShouldQuit(false),
      m_SimulateMouseWithTouches(true)
{
    // One bit for each valid key code: IsValidKey checks against the same kKeyCount before a bit
    // is touched.
    m_CurrentKeyState.resize(kKeyCount);
    m_ThisFrameKeyDown.resize(kKeyCount);
    m_ThisFrameKeyUp.resize(kKeyCount);
    // The joystick arrays aren't in the initializer list, so this call gives them their first
    // values.
    ClearJoystickPositions();
    MakeDefault();
}

InputManager::~InputManager() {}

void InputManager::SetStoredFields(StoredFields&& axes)
{
    m_Axes = std::move(axes);
    RebuildNameIndex();
}

// Sorts on every call, so code that adds several axes uses AppendAxis and rebuilds once at the
// end. The entries can start uninitialized because the loop writes each of them.
void InputManager::RebuildNameIndex()
{
    m_NameIndex.resize_uninitialized(m_Axes.size());
    for (size_t i = 0; i < m_Axes.size(); ++i)
        m_NameIndex[i] = NameIndexEntry{m_Axes[i].GetNameHash(), static_cast<uint32_t>(i)};
    std::sort(m_NameIndex.begin(), m_NameIndex.end(), [](const NameIndexEntry& a, const NameIndexEntry& b) {
        // std::sort isn't stable, so the position breaks ties between equal hashes and keeps
        // same-named axes in list order. Among the defaults, "Horizontal" is at 0 (keys) and 9
        // (joystick), and the key axis is visited first.
        return a.hash != b.hash ? a.hash < b.hash : a.index < b.index;
    });
}

void InputManager::SetAxisAt(int index, const InputAxis& axis)
{
    if (index < 0 || index >= GetAxisCount())
        return;
    m_Axes[index] = axis;
    RebuildNameIndex();
}

void InputManager::SetAxisName(int index, const std::string& name)
{
    if (index < 0 || index >= GetAxisCount())
        return;
    m_Axes[index].SetName(name);
    RebuildNameIndex();
}

void InputManager::AddAxis(const InputAxis& axis)
{
    m_Axes.push_back(axis);
    RebuildNameIndex();
}

void InputManager::ClearAxes()
{
    m_Axes.clear();
    m_NameIndex.clear();
}

void InputManager::InitializeClass()
{
    SetupKeyNameMapping();
}

void InputManager::CleanupClass()
{
    // The key names live in static storage for the whole process.
}

// Besides the axis values this forgets the held keys and the joystick positions.
void InputManager::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    ResetInputAxes();
}

void InputManager::Reset()
{
    GlobalGameManager::Reset();
    // MakeDefault only appends, so skipping this would leave the old axes in place and add the
    // defaults behind them. Key and joystick state is not touched by a reset.
    ClearAxes();
    m_CompositionString.clear();
    MakeDefault();
}

void InputManager::MakeDefault()
{
    struct KeyAxisRow
    {
        const char* name;
        const char* positive;
        const char* negative;
        const char* altPositive;
        const char* altNegative;
        // Chooses the builder for the row. The two negative columns are read only when this is
        // true.
        bool analog;
    };
    static const KeyAxisRow kKeyRows[] = {
        {"Horizontal", "right", "left", "d", "a", true},
        {"Vertical", "up", "down", "w", "s", true},
        {"Fire1", "left ctrl", "", "mouse 0", "", false},
        {"Fire2", "left alt", "", "mouse 1", "", false},
        {"Fire3", "left shift", "", "mouse 2", "", false},
        {"Jump", "space", "", "", "", false},
    };
    for (const KeyAxisRow& row : kKeyRows)
    {
        InputAxis axis(row.name);
        if (row.analog)
            axis.MakeAnalogKey(StringToKey(row.positive), StringToKey(row.negative), StringToKey(row.altPositive),
                               StringToKey(row.altNegative));
        else
            axis.MakeButton(StringToKey(row.positive), StringToKey(row.altPositive));
        AppendAxis(axis);
    }

    static const char* const kMouseAxes[] = {"Mouse X", "Mouse Y", "Mouse ScrollWheel"};
    // The loop index doubles as the mouse axis number that Update switches on, so the order of the
    // names matters.
    for (int i = 0; i < 3; ++i)
    {
        InputAxis axis(kMouseAxes[i]);
        axis.MakeMouse(i);
        AppendAxis(axis);
    }

    // m_JoyNum stays 0 from the constructor, so these two axes follow whichever joystick is pushed
    // furthest.
    InputAxis horizontal("Horizontal");
    horizontal.MakeJoystick(0);
    AppendAxis(horizontal);
    InputAxis vertical("Vertical");
    vertical.MakeJoystick(1);
    // A full positive reading on this stick axis comes out as -1.
    vertical.m_Invert = true;
    AppendAxis(vertical);

    static const char* const kJoystickButtons[] = {"Fire1", "Fire2", "Fire3", "Jump"};
    for (int i = 0; i < 4; ++i)
    {
        InputAxis axis(kJoystickButtons[i]);
        // The alternative key 0 means none: IsKeyHeldOrDown and AnyKeyOfKeyAxes both skip it.
        // These axes share their names with the keyboard rows above, so either device triggers
        // "Fire1".
        axis.MakeButton(JoystickButtonToKey(0, i), 0);
        AppendAxis(axis);
    }
    // AddGUIAxes rebuilds the name index.
    AddGUIAxes();
}

void InputManager::AddGUIAxes()
{
    InputAxis submit("Submit");
    submit.MakeButton(StringToKey("return"), StringToKey("joystick button 0"));
    AppendAxis(submit);
    // One axis holds only two positive keys, so a second axis of the same name brings "Submit" to
    // four: return, joystick button 0, enter and space.
    InputAxis submitAlternative("Submit");
    submitAlternative.MakeButton(StringToKey("enter"), StringToKey("space"));
    AppendAxis(submitAlternative);
    InputAxis cancel("Cancel");
    cancel.MakeButton(StringToKey("escape"), StringToKey("joystick button 1"));
    AppendAxis(cancel);
    RebuildNameIndex();
}

// ---------------------------------------------------------------------------
// Queries

// Every axis whose name has the hash and the same bytes, until visit answers false.
template<class Visit>
void InputManager::ForEachAxisNamed(const std::string& name, Visit visit) const
{
    const uint32_t hash = FNVHash(name.c_str());
    // Finds the first entry whose hash is not below the wanted one. Entries with an equal hash
    // follow one another, so the loop can stop at the first different hash.
    const NameIndexEntry* entry = std::lower_bound(m_NameIndex.begin(), m_NameIndex.end(), hash,
                                                   [](const NameIndexEntry& e, uint32_t h) { return e.hash < h; });
    for (; entry != m_NameIndex.end() && entry->hash == hash; ++entry)
    {
        const InputAxis& axis = m_Axes[entry->index];
        // Different names can share a hash, so the bytes decide. An axis skipped here doesn't end
        // the walk; only a visitor that answers false does.
        if (axis.GetName() == name && !visit(axis))
            return;
    }
}

// Of every axis of the name, the value of largest magnitude; the first one
// found wins a tie; 0 when none has the name.
template<class Value>
float InputManager::LargestMagnitudeOf(const std::string& name, Value value) const
{
    // The sign survives the comparison: a key axis at 0.4 and a joystick axis at -0.7 give -0.7,
    // while 0.5 followed by -0.5 gives 0.5.
    float result = 0.0f;
    ForEachAxisNamed(name, [&](const InputAxis& axis) {
        float v = value(axis);
        if (std::fabs(v) > std::fabs(result))
            result = v;
        return true;
    });
    return result;
}

float InputManager::GetAxis(const std::string& name) const
{
    return LargestMagnitudeOf(name, [](const InputAxis& axis) { return axis.GetValue(); });
}

float InputManager::GetAxisRaw(const std::string& name) const
{
    return LargestMagnitudeOf(name, [](const InputAxis& axis) { return axis.GetValueRaw(); });
}

// Tests the keys of an axis whatever its kind, whereas GetButtonDown and GetButtonUp consider key
// axes only.
bool InputManager::GetButton(const std::string& name) const
{
    bool found = false;
    ForEachAxisNamed(name, [&](const InputAxis& axis) {
        found = IsKeyHeldOrDown(axis.m_PositiveButton) || IsKeyHeldOrDown(axis.m_NegativeButton) ||
                IsKeyHeldOrDown(axis.m_AltPositiveButton) || IsKeyHeldOrDown(axis.m_AltNegativeButton);
        // Stopping at the first hit also protects the result, since the next visit would overwrite
        // found.
        return !found;
    });
    return found;
}

template<class Test>
bool InputManager::AnyKeyOfKeyAxes(const std::string& name, Test test) const
{
    bool found = false;
    ForEachAxisNamed(name, [&](const InputAxis& axis) {
        if (axis.m_Kind == InputAxis::kKindKeyOrButton)
        {
            // Unbound slots hold 0, which GetKey and its relatives accept as a valid code, so it
            // is filtered out here before the test.
            for (int key : {axis.m_PositiveButton, axis.m_NegativeButton, axis.m_AltPositiveButton, axis.m_AltNegativeButton})
                found = found || (key != 0 && test(key));
        }
        return !found;
    });
    return found;
}

bool InputManager::GetButtonDown(const std::string& name) const
{
    return AnyKeyOfKeyAxes(name, [this](int key) { return GetKeyDown(key); });
}

bool InputManager::GetButtonUp(const std::string& name) const
{
    return AnyKeyOfKeyAxes(name, [this](int key) { return GetKeyUp(key); });
}

bool InputManager::HasAxisOrButton(const std::string& name) const
{
    bool found = false;
    ForEachAxisNamed(name, [&](const InputAxis&) {
        found = true;
        return false;
    });
    return found;
}

bool InputManager::GetAnyKey() const
{
    // The down bits add keys that were pressed and already released within this frame.
    return m_CurrentKeyState.any() || m_ThisFrameKeyDown.any();
}

bool InputManager::GetAnyKeyThisFrame() const
{
    return m_ThisFrameKeyDown.any();
}

bool InputManager::GetEnableIMEComposition() const
{
    switch (m_IMECompositionMode)
    {
        case kIMECompositionAuto: return m_TextFieldInput;
        case kIMECompositionOn: return true;
        // Covers the off mode and any number outside the enum, which SetIMECompositionMode stores
        // unchecked.
        default: return false;
    }
}

// ---------------------------------------------------------------------------
// Device state and the frame

void InputManager::SetKeyState(int key, bool down)
{
    if (!IsValidKey(key))
        return;
    size_t bit = static_cast<size_t>(key);
    bool held = m_CurrentKeyState.test(bit);
    if (down)
    {
        if (!held)
            m_ThisFrameKeyDown.set(bit);
        m_CurrentKeyState.set(bit);
    }
    else
    {
        if (held)
            m_ThisFrameKeyUp.set(bit);
        m_CurrentKeyState.reset(bit);
    }
}

float InputManager::GetJoystickPosition(int joystick, int axis) const
{
    if (joystick < 0 || joystick >= kJoystickRows || axis < 0 || axis >= kJoystickAxes)
        return 0.0f;
    return m_JoystickPositions[joystick][axis];
}

void InputManager::SetJoystickPosition(int joystick, int axis, float value)
{
    if (joystick < 0 || joystick >= kJoystickRows || axis < 0 || axis >= kJoystickAxes)
        return;
    m_JoystickPositions[joystick][axis] = value;
    // The flag stays set when the stick returns to 0, which costs a scan but changes no result. A
    // value written to row 0 lasts only until the next merge.
    if (value != 0.0f)
        m_JoystickRowInUse[joystick] = true;
}

void InputManager::ClearJoystickPositions()
{
    for (float(&row)[kJoystickAxes] : m_JoystickPositions)
    {
        for (float& value : row)
            value = 0.0f;
    }
    // Flags and values must be cleared together: a cleared flag over a nonzero row would make the
    // merge ignore that joystick.
    for (bool& inUse : m_JoystickRowInUse)
        inUse = false;
}

void InputManager::ProcessInput()
{
    // With no source installed the time is 0: smoothed key values then don't grow or decay, while
    // raw key, mouse and joystick values still update.
    ProcessInput(s_DeltaTimeSource != nullptr ? s_DeltaTimeSource() : 0.0f);
}

void InputManager::ProcessInput(float deltaTime)
{
    // Row 0: per axis, the value of largest magnitude over every joystick; the
    // lower-numbered joystick keeps a tie.
    float(&merged)[kJoystickAxes] = m_JoystickPositions[0];
    // Row 0 still holds the last merge and must be emptied first, or an old large value would keep
    // winning. With joystick 1 at 0.3 and joystick 2 at -0.8, the column ends at -0.8.
    for (float& value : merged)
        value = 0.0f;
    for (int row = 1; row < kJoystickRows; ++row)
    {
        // A row never given a value holds zeros, which never win.
        if (!m_JoystickRowInUse[row])
            continue;
        for (int column = 0; column < kJoystickAxes; ++column)
        {
            float value = m_JoystickPositions[row][column];
            if (std::fabs(value) > std::fabs(merged[column]))
                merged[column] = value;
        }
    }
    // Runs after the merge because axes with joystick number 0 read row 0.
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, deltaTime);
}

// Clears only what belongs to a single frame. Held keys, joystick positions and the mouse position
// are lasting states and remain until a device reports a change.
void InputManager::InputEndFrame()
{
    m_ThisFrameKeyDown.reset();
    m_ThisFrameKeyUp.reset();
    m_MouseDelta = Vector2f(0.0f, 0.0f);
    m_MouseScrollDelta = Vector2f(0.0f, 0.0f);
    m_InputString.clear();
}

void InputManager::ResetInputAxes()
{
    for (InputAxis& axis : m_Axes)
    {
        axis.m_Value = 0.0f;
        axis.m_ValueRaw = 0.0f;
    }
    // Held keys are dropped without an up bit. A later release of such a key records nothing,
    // because SetKeyState no longer finds it held; a further "down" report counts as a new press.
    m_CurrentKeyState.reset();
    m_ThisFrameKeyDown.reset();
    m_ThisFrameKeyUp.reset();
    ClearJoystickPositions();
    m_MouseDelta = Vector2f(0.0f, 0.0f);
    m_MouseScrollDelta = Vector2f(0.0f, 0.0f);
}

// Lower codes win, and key is left unchanged when the answer is false. If 331 and 351 went down in
// the same frame, key becomes 351.
bool InputManager::ConfigureButton(int& key) const
{
    // The buttons of "any joystick" (330-349) are never offered: a binding
    // always names one joystick.
    for (int code = 0; code < kKeyJoystickButton0; ++code)
    {
        if (m_ThisFrameKeyDown.test(static_cast<size_t>(code)))
        {
            key = code;
            return true;
        }
    }
    for (int code = kKeyJoystick1Button0; code < kKeyCount; ++code)
    {
        if (m_ThisFrameKeyDown.test(static_cast<size_t>(code)))
        {
            key = code;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------

InputManager* GetInputManagerPtr()
{
    return GetManagerOfClassFromContext<InputManager>(ManagerContext::kInputManager);
}

// Dereferences the pointer unchecked, so call it only while the current context holds an input
// manager.
InputManager& GetInputManager()
{
    return *GetInputManagerPtr();
}

// One source serves the whole process. Passing null brings back the time of 0.
void SetInputDeltaTimeSource(InputDeltaTimeSource source)
{
    s_DeltaTimeSource = source;
}

int GetOrientation()
{
    return 0;
}

int GetAccelerationCount()
{
    return 0;
}

// Leaves the output as it was; with a count of 0 there is no valid index to ask for.
void GetAcceleration(int, Acceleration&)
{
}
