// The resolution dialog's rules apart from its window: the input table's rows,
// what a re-binding stores, the stored bindings applied at start, the
// joystick axis a capture takes, and what Play and Save store.
#include "Platform/Linux/ScreenSelector/InputConfiguration.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

#include "Platform/Linux/Preferences/PlayerPrefsFileStore.h"
#include "Runtime/Engine/Input/InputManager.h"
#include "Runtime/Engine/Input/KeyNames.h"
#include "Runtime/Engine/Preferences/PlayerPrefs.h"
#include "Tests/Player/Support/PlayerTestSupport.h"

namespace
{
// The player's own store over a file of the test's, in place of the user's.
class InputConfigurationTest : public ::testing::Test
{
protected:
    InputConfigurationTest()
    {
        const char* tmp = getenv("TMPDIR");
        m_Path = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/input-configuration-" + std::to_string(getpid()) + ".prefs";
        unlink(m_Path.c_str());
        m_Store.reset(new PlayerPrefsFileStore(m_Path));
        m_Previous = SetPlayerPrefsStore(m_Store.get());
        m_Input->MakeDefault();
    }
    ~InputConfigurationTest() override
    {
        SetPlayerPrefsStore(m_Previous);
        unlink(m_Path.c_str());
    }

    // The first axis of that name and kind.
    InputAxis* Axis(const char* name, int kind)
    {
        for (int i = 0; i < m_Input->GetAxisCount(); ++i)
            if (m_Input->GetAxisAt(i).GetName() == name && m_Input->GetAxisAt(i).m_Kind == kind)
                return &m_Input->GetAxisAt(i);
        return nullptr;
    }

    std::string m_Path;
    std::unique_ptr<PlayerPrefsFileStore> m_Store;
    IPlayerPrefsStore* m_Previous = nullptr;
    ScopedManager<InputManager> m_Input;
};
}  // namespace

// An axis with a negative key takes two rows, one without it one row, a mouse
// axis none; rows past the last have no axis.
TEST_F(InputConfigurationTest, TheInputTablesRows)
{
    struct Row
    {
        int row;
        const char* name;
        int kind;
        bool negative;
    };
    const Row rows[] = {
        {0, "Horizontal", InputAxis::kKindKeyOrButton, false},  {1, "Horizontal", InputAxis::kKindKeyOrButton, true},
        {2, "Vertical", InputAxis::kKindKeyOrButton, false},    {3, "Vertical", InputAxis::kKindKeyOrButton, true},
        {4, "Fire1", InputAxis::kKindKeyOrButton, false},       {7, "Jump", InputAxis::kKindKeyOrButton, false},
        // Mouse X, Mouse Y and Mouse ScrollWheel have no rows: the joystick axes follow.
        {8, "Horizontal", InputAxis::kKindJoystickAxis, false}, {9, "Vertical", InputAxis::kKindJoystickAxis, false},
    };
    for (const Row& expected : rows)
    {
        bool negative = true;
        InputAxis* axis = GetRowAxis(*m_Input, expected.row, negative);
        ASSERT_NE(axis, nullptr) << expected.row;
        EXPECT_EQ(axis->GetName(), expected.name) << expected.row;
        EXPECT_EQ(axis->m_Kind, expected.kind) << expected.row;
        EXPECT_EQ(negative, expected.negative) << expected.row;
    }
    const int count = GetInputRowCount(*m_Input);
    bool negative = false;
    EXPECT_NE(GetRowAxis(*m_Input, count - 1, negative), nullptr);
    EXPECT_EQ(GetRowAxis(*m_Input, count, negative), nullptr);
    EXPECT_EQ(GetRowAxis(*m_Input, -1, negative), nullptr);
    EXPECT_EQ(GetInputCellText(*m_Input, count, kInputColumnPrimary), "null");

    // What the cells show: the name with its side, the key, a joystick axis in
    // the primary column only.
    EXPECT_EQ(GetInputCellText(*m_Input, 1, kInputColumnName), "Horizontal (-)");
    EXPECT_EQ(GetInputCellText(*m_Input, 1, kInputColumnPrimary), "left");
    EXPECT_EQ(GetInputCellText(*m_Input, 1, kInputColumnAlternative), "a");
    EXPECT_EQ(GetInputCellText(*m_Input, 4, kInputColumnAlternative), "Left Mouse");
    EXPECT_EQ(GetInputCellText(*m_Input, 8, kInputColumnPrimary), "joystick axis 0");
    EXPECT_EQ(GetInputCellText(*m_Input, 8, kInputColumnAlternative), "");
}

// Re-binding the primary column of Horizontal's negative row to A stores "a"
// under "__Input Key NegHorizontal" and rewrites the other three keys of the
// axis with their current names; the name column and other kinds edit nothing.
TEST_F(InputConfigurationTest, AKeyBindingStoresAllFourKeysOfTheAxis)
{
    ASSERT_TRUE(StoreKeyBinding(*m_Input, 1, kInputColumnPrimary, 'a'));
    InputAxis* horizontal = Axis("Horizontal", InputAxis::kKindKeyOrButton);
    EXPECT_EQ(horizontal->m_NegativeButton, 'a');
    EXPECT_EQ(PlayerPrefs::GetString("__Input Key NegHorizontal"), "a");
    EXPECT_EQ(PlayerPrefs::GetString("__Input Key PosHorizontal"), "right");
    EXPECT_EQ(PlayerPrefs::GetString("__Input Key Alt PosHorizontal"), "d");
    EXPECT_EQ(PlayerPrefs::GetString("__Input Key Alt NegHorizontal"), "a");
    EXPECT_FALSE(PlayerPrefs::HasKey("__Input Key Neg Horizontal"));

    ASSERT_TRUE(StoreKeyBinding(*m_Input, 0, kInputColumnAlternative, StringToKey("mouse 1")));
    EXPECT_EQ(PlayerPrefs::GetString("__Input Key Alt PosHorizontal"), "mouse 1");

    EXPECT_FALSE(StoreKeyBinding(*m_Input, 1, kInputColumnName, 'q'));
    EXPECT_FALSE(StoreKeyBinding(*m_Input, 8, kInputColumnPrimary, 'q')) << "a joystick axis takes no key";
    EXPECT_FALSE(StoreKeyBinding(*m_Input, GetInputRowCount(*m_Input), kInputColumnPrimary, 'q'));
    EXPECT_EQ(horizontal->m_NegativeButton, 'a');
}

TEST_F(InputConfigurationTest, AJoystickBindingStoresItsNumbers)
{
    ASSERT_TRUE(StoreJoystickBinding(*m_Input, 9, 3, 5));
    InputAxis* vertical = Axis("Vertical", InputAxis::kKindJoystickAxis);
    EXPECT_EQ(vertical->m_JoyNum, 3);
    EXPECT_EQ(vertical->m_Axis, 5);
    EXPECT_EQ(PlayerPrefs::GetString("__Input Joystick Number Vertical"), "3");
    EXPECT_EQ(PlayerPrefs::GetString("__Input Joystick Axis Vertical"), "5");
    EXPECT_FALSE(StoreJoystickBinding(*m_Input, 0, 3, 5)) << "a key axis takes no joystick axis";
}

// Stored bindings apply at start: key names that are keys, numbers that are
// numbers; anything else leaves the axis as it is.
TEST_F(InputConfigurationTest, StoredBindingsApplyWhereTheyAreValid)
{
    PlayerPrefs::SetString("__Input Key NegHorizontal", "j");
    PlayerPrefs::SetString("__Input Key PosHorizontal", "not a key");
    PlayerPrefs::SetString("__Input Key Alt PosHorizontal", "");
    PlayerPrefs::SetInt("__Input Key Alt NegHorizontal", 5);
    PlayerPrefs::SetString("__Input Key PosJump", "joystick 2 button 5");
    PlayerPrefs::SetString("__Input Joystick Number Horizontal", "2");
    PlayerPrefs::SetString("__Input Joystick Axis Horizontal", "4x");
    // An axis of another kind is not touched by a key of its name.
    PlayerPrefs::SetString("__Input Key PosMouse X", "k");
    LoadUserConfiguredInput(*m_Input);

    const InputAxis* horizontal = Axis("Horizontal", InputAxis::kKindKeyOrButton);
    EXPECT_EQ(horizontal->m_NegativeButton, 'j');
    EXPECT_EQ(horizontal->m_PositiveButton, StringToKey("right"));
    EXPECT_EQ(horizontal->m_AltPositiveButton, 'd');
    EXPECT_EQ(horizontal->m_AltNegativeButton, 'a') << "an integer is no key name";
    EXPECT_EQ(Axis("Jump", InputAxis::kKindKeyOrButton)->m_PositiveButton, JoystickButtonToKey(2, 5));
    const InputAxis* stick = Axis("Horizontal", InputAxis::kKindJoystickAxis);
    EXPECT_EQ(stick->m_JoyNum, 2);
    EXPECT_EQ(stick->m_Axis, 0) << "\"4x\" is no number";
    EXPECT_EQ(Axis("Mouse X", InputAxis::kKindMouseMovement)->m_PositiveButton, 0);
}

// A stick moved by 0.25 binds nothing, by 0.35 its joystick and axis; the
// merged joystick 0 is never taken.
TEST_F(InputConfigurationTest, AJoystickAxisIsTakenPastThreeTenths)
{
    m_Input->SetJoystickPosition(2, 3, 0.1f);
    const JoystickSnapshot snapshot = TakeJoystickSnapshot(*m_Input);
    int joystick = -1, axis = -1;
    struct Case
    {
        int joystick, axis;
        float position;
        bool taken;
    };
    const Case cases[] = {{2, 3, 0.35f, false}, {2, 3, 0.45f, true}, {1, 7, -0.36f, true}, {1, 7, -0.25f, false}, {0, 1, 1.0f, false}};
    for (const Case& c : cases)
    {
        m_Input->SetJoystickPosition(2, 3, 0.1f);
        m_Input->SetJoystickPosition(1, 7, 0.0f);
        m_Input->SetJoystickPosition(0, 1, 0.0f);
        m_Input->SetJoystickPosition(c.joystick, c.axis, c.position);
        EXPECT_EQ(FindMovedJoystickAxis(*m_Input, snapshot, joystick, axis), c.taken) << c.joystick << " " << c.axis << " " << c.position;
        if (c.taken)
        {
            EXPECT_EQ(joystick, c.joystick);
            EXPECT_EQ(axis, c.axis);
        }
    }
}

TEST(InputConfiguration, TheStoredQualitySelectsALevel)
{
    struct Case
    {
        int stored, levels, cell;
    };
    const Case cases[] = {{9, 4, 3}, {-1, 4, 0}, {2, 4, 2}, {3, 4, 3}, {5, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(QualityCellForStoredLevel(c.stored, c.levels), c.cell) << c.stored << " of " << c.levels;
}

// Play and Save store the row's size, the full-screen flag (the windowed
// box's opposite), the quality and the Alt box; without a selected row the
// stored resolution stays.
TEST_F(InputConfigurationTest, SavingTheChoices)
{
    std::vector<Resolution> list(2);
    list[0].width = 1280;
    list[0].height = 720;
    list[1].width = 1280;
    list[1].height = 800;
    EXPECT_EQ(ScreenManager::FindClosestResolution(list, 1300, 700), 0);

    ScreenSelectorChoice choice;
    choice.resolutionRow = 1;
    choice.windowed = true;
    choice.qualityLevel = 2;
    choice.onlyWithAlt = true;
    SaveScreenSelectorChoice(list, choice);
    EXPECT_EQ(PlayerPrefs::GetInt(kPrefsScreenWidth), 1280);
    EXPECT_EQ(PlayerPrefs::GetInt(kPrefsScreenHeight), 800);
    EXPECT_EQ(PlayerPrefs::GetInt(kPrefsScreenFullscreen, -1), 0);
    EXPECT_EQ(PlayerPrefs::GetInt(kPrefsGraphicsQuality, -1), 2);
    EXPECT_EQ(PlayerPrefs::GetInt(kPrefsPressAltToDisplay, -1), 1);
    EXPECT_FALSE(m_Store->HasUnsavedChanges()) << "Save writes the store";

    for (int row : {-1, 2})
    {
        choice.resolutionRow = row;
        choice.windowed = false;
        SaveScreenSelectorChoice(list, choice);
        EXPECT_EQ(PlayerPrefs::GetInt(kPrefsScreenHeight), 800) << "row " << row << " keeps the stored resolution";
        EXPECT_EQ(PlayerPrefs::GetInt(kPrefsScreenFullscreen, -1), 1);
    }
    SaveScreenSelectorChoice(std::vector<Resolution>(), choice);
    EXPECT_EQ(PlayerPrefs::GetInt(kPrefsScreenWidth), 1280);
}
