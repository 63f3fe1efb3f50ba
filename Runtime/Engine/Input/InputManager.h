// The input manager: raw device state turned into what scripts and the GUI read.
//
// The platform input layer writes device state in (key states as one bit per key
// code, mouse movement and position, joystick axes, typed characters, the input
// method's composition); once a frame before the scripts' updates the player
// loop calls ProcessInput, which merges the joysticks and updates every named
// virtual axis (InputAxis); at the end of the frame InputEndFrame clears what
// belongs to one frame. The axis list is stored in "mainData".
//
// Axis lookups by name compare the 32-bit name hash first and the bytes only on
// a hash match, so the many per-frame script queries stay cheap. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Engine/Input/KeyNames.h"
#include "Runtime/Objects/DynamicBitset.h"
#include "Runtime/Objects/GameManager.h"

class InputManager;

// One configured axis or button.
class InputAxis
{
public:
    enum Kind
    {
        kKindKeyOrButton = 0,
        kKindMouseMovement = 1,
        kKindJoystickAxis = 2
    };

    InputAxis();
    explicit InputAxis(const std::string& name);
    virtual ~InputAxis() {}

    // One frame: moves the value by the key, mouse or joystick state.
    virtual void Update(const InputManager& input, float deltaTime);

    void MakeAnalogKey(int positive, int negative, int altPositive, int altNegative);
    void MakeButton(int positive, int altPositive);
    void MakeMouse(int axis);
    void MakeJoystick(int axis);
    // Moves the value towards 0 by gravity times the time, never past 0.
    void DoGravity(float deltaTime);

    // Keys: the unsmoothed value; every other kind: the value.
    float GetValueRaw() const { return m_Kind == kKindKeyOrButton ? m_ValueRaw : m_Value; }
    float GetValue() const { return m_Value; }
    // The label of the configuration dialog for one direction.
    std::string GetDescriptiveName(bool negative) const;

    const std::string& GetName() const { return m_Name; }
    uint32_t GetNameHash() const { return m_NameHash; }

    static const char* GetTypeString() { return "InputAxis"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    std::string m_DescriptiveName;
    std::string m_DescriptiveNegativeName;
    int32_t m_PositiveButton;
    int32_t m_NegativeButton;
    int32_t m_AltPositiveButton;
    int32_t m_AltNegativeButton;
    // 0 all joysticks merged, 1-11 one joystick.
    int32_t m_JoyNum;
    int32_t m_Kind;
    float m_Value;
    float m_ValueRaw;
    int32_t m_Axis;
    float m_Gravity;
    float m_Dead;
    float m_Sensitivity;
    bool m_Snap;
    bool m_Invert;

private:
    // The manager keeps the name hashes of its axes in a list of its own, so a
    // name changes only through it (InputManager::SetAxisName).
    friend class InputManager;
    void SetName(const std::string& name);
    template<class TransferFunction>
    void TransferKey(TransferFunction& transfer, int32_t& key, const char* name);
    void UpdateKeyAxis(const InputManager& input, float deltaTime);

    std::string m_Name;
    uint32_t m_NameHash;
};

class InputManager : public GlobalGameManager
{
    VEZOD_DECLARE_OBJECT_CLASS(InputManager, GlobalGameManager)
    VEZOD_DECLARE_OBJECT_SERIALIZE()

    // Row 0 is the merge of all joysticks; rows 1-11 the joysticks.
    static constexpr int kJoystickRows = kMaxJoysticks + 1;
    static constexpr int kJoystickAxes = 20;

    enum IMECompositionMode
    {
        kIMECompositionAuto = 0,
        kIMECompositionOn = 1,
        kIMECompositionOff = 2
    };

    typedef std::vector<InputAxis> StoredFields;
    StoredFields GetStoredFields() const { return m_Axes; }
    void SetStoredFields(StoredFields&& axes);

    InputManager(MemLabelId label, ObjectCreationMode mode);
    ~InputManager() override;

    // ResetInputAxes.
    void CheckConsistency() override;
    // Removes every axis, empties the composition and makes the default axes.
    void Reset() override;

    static void InitializeClass();
    static void CleanupClass();

    // The 15 default axes, then the three GUI axes.
    void MakeDefault();
    // Appends "Submit", "Submit" and "Cancel", whatever the list holds.
    void AddGUIAxes();

    // Queries by axis name (case-sensitive) over every axis of that name.
    float GetAxis(const std::string& name) const;
    float GetAxisRaw(const std::string& name) const;
    bool GetButton(const std::string& name) const;
    bool GetButtonDown(const std::string& name) const;
    bool GetButtonUp(const std::string& name) const;
    bool HasAxisOrButton(const std::string& name) const;
    bool GetAnyKey() const;
    bool GetAnyKeyThisFrame() const;

    // Key state. Codes outside 0-569 are never recorded.
    void SetKeyState(int key, bool down);
    bool GetKey(int key) const { return IsValidKey(key) && m_CurrentKeyState.test(static_cast<size_t>(key)); }
    bool GetKeyDown(int key) const { return IsValidKey(key) && m_ThisFrameKeyDown.test(static_cast<size_t>(key)); }
    bool GetKeyUp(int key) const { return IsValidKey(key) && m_ThisFrameKeyUp.test(static_cast<size_t>(key)); }
    // Held or went down this frame; code 0 never counts.
    bool IsKeyHeldOrDown(int key) const { return key != 0 && (GetKey(key) || GetKeyDown(key)); }

    // Joysticks: out-of-range rows and columns read 0 and ignore writes.
    float GetJoystickPosition(int joystick, int axis) const;
    void SetJoystickPosition(int joystick, int axis, float value);
    static std::string GetJoystickButtonName(int joystick, int button) { return JoystickButtonName(joystick, button); }

    // The frame.
    void ProcessInput();
    void ProcessInput(float deltaTime);
    void InputEndFrame();
    void ResetInputAxes();
    // The lowest key code in 0-329, else in 350-569, that went down this frame.
    bool ConfigureButton(int& key) const;

    // Mouse.
    const Vector2f& GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const Vector2f& delta) { m_MouseDelta = delta; }
    const Vector2f& GetMouseScrollDelta() const { return m_MouseScrollDelta; }
    void SetMouseScrollDelta(const Vector2f& delta) { m_MouseScrollDelta = delta; }
    const Vector2f& GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(const Vector2f& position) { m_MousePosition = position; }

    // Text and the input method.
    const std::string& GetInputString() const { return m_InputString; }
    std::string& GetInputString() { return m_InputString; }
    void SetInputString(const std::string& text) { m_InputString = text; }
    const std::string& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionString(const std::string& text) { m_CompositionString = text; }
    const Vector2f& GetCompositionCursorPos() const { return m_CompositionCursorPos; }
    void SetCompositionCursorPos(const Vector2f& position) { m_CompositionCursorPos = position; }
    bool GetTextFieldInput() const { return m_TextFieldInput; }
    void SetTextFieldInput(bool active) { m_TextFieldInput = active; }
    bool GetEatKeyPressOnTextFieldFocus() const { return m_EatKeyPressOnTextFieldFocus; }
    void SetEatKeyPressOnTextFieldFocus(bool eat) { m_EatKeyPressOnTextFieldFocus = eat; }
    int GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetIMECompositionMode(int mode) { m_IMECompositionMode = mode; }
    // Automatic mode follows the text-field focus.
    bool GetEnableIMEComposition() const;
    bool GetIMEIsSelected() const { return m_IMEIsSelected; }
    void SetIMEIsSelected(bool selected) { m_IMEIsSelected = selected; }

    bool GetShouldQuit() const { return m_ShouldQuit; }
    void SetShouldQuit(bool quit) { m_ShouldQuit = quit; }
    bool GetSimulateMouseWithTouches() const { return m_SimulateMouseWithTouches; }
    void SetSimulateMouseWithTouches(bool simulate) { m_SimulateMouseWithTouches = simulate; }

    // The axis list. The configuration dialog edits keys and values in place
    // through GetAxisAt; a whole axis is replaced with SetAxisAt and a name
    // changed with SetAxisName, which keep the name lookup current.
    int GetAxisCount() const { return static_cast<int>(m_Axes.size()); }
    const InputAxis& GetAxisAt(int index) const { return m_Axes[index]; }
    InputAxis& GetAxisAt(int index) { return m_Axes[index]; }
    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }
    void SetAxisAt(int index, const InputAxis& axis);
    void SetAxisName(int index, const std::string& name);
    void AddAxis(const InputAxis& axis);
    void ClearAxes();

private:
    static bool IsValidKey(int key) { return key >= 0 && key < kKeyCount; }
    void ClearJoystickPositions();
    void RebuildNameIndex();
    void AppendAxis(const InputAxis& axis) { m_Axes.push_back(axis); }
    template<class Visit>
    void ForEachAxisNamed(const std::string& name, Visit visit) const;
    template<class Test>
    bool AnyKeyOfKeyAxes(const std::string& name, Test test) const;
    template<class Value>
    float LargestMagnitudeOf(const std::string& name, Value value) const;

    std::vector<InputAxis> m_Axes;
    // Every axis's name hash and list position, sorted by hash and then by
    // position: a by-name query finds the run of its hash by bisection and
    // compares the bytes of those axes only, in list order.
    struct NameIndexEntry
    {
        uint32_t hash;
        uint32_t index;
    };
    dynamic_array<NameIndexEntry> m_NameIndex;
    dynamic_bitset m_CurrentKeyState;
    dynamic_bitset m_ThisFrameKeyDown;
    dynamic_bitset m_ThisFrameKeyUp;
    Vector2f m_MouseDelta;
    Vector2f m_MouseScrollDelta;
    Vector2f m_MousePosition;
    float m_JoystickPositions[kJoystickRows][kJoystickAxes];
    // Joystick rows 1-11 that were ever given a value since the last reset: the
    // merge skips the others (most players have one joystick or none).
    bool m_JoystickRowInUse[kJoystickRows];
    std::string m_InputString;
    std::string m_CompositionString;
    Vector2f m_CompositionCursorPos;
    bool m_TextFieldInput;
    bool m_EatKeyPressOnTextFieldFocus;
    int32_t m_IMECompositionMode;
    bool m_IMEIsSelected;
    bool m_ShouldQuit;
    bool m_SimulateMouseWithTouches;
};

InputManager& GetInputManager();
InputManager* GetInputManagerPtr();

// The frame's delta time that ProcessInput() moves key axes by: the time
// manager installs its reader when it starts. Until then the time is 0.
typedef float (*InputDeltaTimeSource)();
void SetInputDeltaTimeSource(InputDeltaTimeSource source);

// The desktop player has no orientation or acceleration sensors.
struct Acceleration;
int GetOrientation();
int GetAccelerationCount();
void GetAcceleration(int index, Acceleration& acceleration);
