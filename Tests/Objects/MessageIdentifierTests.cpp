/*
 * Holds the registered messages against a generated table, then checks how they are numbered,
 * looked up by name and sorted. The table fixes each message's position, name, parameter type and
 * options; the numbering test sorts the names itself and expects the handler to give the same IDs.
 * The conflict test temporarily adds identifiers to the shared registered list and takes them off
 * again before it checks anything.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Tests/Objects/GameObjectTestSupport.h"
#include "Tests/Support/LogCapture.h"

namespace
{
struct BuiltinMessageRow
{
    int order;
    const MessageIdentifier* identifier;
    const char* name;
    int parameterType;
    const char* scriptParameterName;
    int options;
};

// Generated from the message table by GenerateMessageTable.py.
const BuiltinMessageRow kBuiltinMessageTable[] = {
#include "Tests/Objects/BuiltinMessageTable.inc"
};

// strcmp cannot take null, so a null equals only another null; null and an empty string count as
// different.
bool SameText(const char* a, const char* b)
{
    return (a == nullptr || b == nullptr) ? a == b : strcmp(a, b) == 0;
}

class MessageIdentifierTests : public GameObjectTestFixture
{
};

TEST_F(MessageIdentifierTests, BuiltinMessagesAreRegisteredInTableOrderWithTheirDefinitions)
{
    MessageIdentifier::RegisteredMessages* registered = MessageIdentifier::GetRegisteredMessages();
    ASSERT_NE(registered, nullptr);
    const size_t rowCount = sizeof(kBuiltinMessageTable) / sizeof(kBuiltinMessageTable[0]);
    // More messages than the table lists may be registered, but the table's rows have to come
    // first and in the same order.
    ASSERT_GE(registered->size(), rowCount);
    for (size_t i = 0; i < rowCount; ++i)
    {
        const BuiltinMessageRow& row = kBuiltinMessageTable[i];
        const MessageIdentifier& identifier = *(*registered)[i];
        SCOPED_TRACE(row.name);
        // Compares addresses, so an equal copy of the identifier at this position would not pass.
        EXPECT_EQ(&identifier, row.identifier);
        EXPECT_STREQ(identifier.messageName, row.name);
        EXPECT_EQ(identifier.parameterClassId, row.parameterType);
        EXPECT_TRUE(SameText(identifier.scriptParameterName, row.scriptParameterName));
        EXPECT_EQ(identifier.options, row.options);
    }
}

TEST_F(MessageIdentifierTests, NumberedMessagesGetAlphabeticalIDsAndNoIDMessagesStayUnnumbered)
{
    std::vector<const char*> numbered;
    for (const BuiltinMessageRow& row : kBuiltinMessageTable)
    {
        if ((row.options & MessageIdentifier::kOptionNoMessageID) == 0)
            numbered.push_back(row.name);
    }
    // Compares the text; sorting the bare pointers would order them by address.
    std::sort(numbered.begin(), numbered.end(), [](const char* a, const char* b) { return strcmp(a, b) < 0; });

    const MessageHandler& handler = Vezod::GameObject::GetMessageHandler();
    // Together with the loop below, this requires the IDs to run from 0 without gaps and leaves no
    // room for a numbered message outside the table.
    EXPECT_EQ(handler.GetMessageCount(), static_cast<int>(numbered.size()));
    for (size_t id = 0; id < numbered.size(); ++id)
    {
        SCOPED_TRACE(numbered[id]);
        EXPECT_EQ(handler.MessageNameToID(numbered[id]), static_cast<int>(id));
        EXPECT_STREQ(handler.MessageIDToName(static_cast<int>(id)), numbered[id]);
    }
    for (const BuiltinMessageRow& row : kBuiltinMessageTable)
    {
        int expected = (row.options & MessageIdentifier::kOptionNoMessageID) ? -1 : handler.MessageNameToID(row.name);
        EXPECT_EQ(row.identifier->messageID, expected) << row.name;
        // Messages without a number have -1 here, which is no ID to look a parameter up by.
        if (expected >= 0)
        {
            EXPECT_EQ(handler.MessageIDToParameter(expected), row.parameterType) << row.name;
        }
    }
}

TEST_F(MessageIdentifierTests, NameLookupAnswersKnownIDsAndMinusOneOtherwise)
{
    const MessageHandler& handler = Vezod::GameObject::GetMessageHandler();
    // These two names come first in alphabetical order, so a numbered message that sorts before
    // either of them would shift these IDs.
    EXPECT_EQ(handler.MessageNameToID("ForceRecreateCollider"), 0);
    EXPECT_EQ(handler.MessageNameToID("OnAnimatorIK"), 1);
    // This message exists but has no number, so the lookup answers the same as for an unknown
    // name.
    EXPECT_EQ(handler.MessageNameToID("OnDestroyedComponent"), -1);
    EXPECT_EQ(handler.MessageNameToID("NoSuchMessage"), -1);
    EXPECT_EQ(handler.MessageNameToID(nullptr), -1);
    EXPECT_EQ(kDestroyedComponentNotification.messageID, -1);
}

// A second definition of a name keeps the first and reports what differs.
TEST_F(MessageIdentifierTests, ConflictingDefinitionsAreReportedAndTheFirstWins)
{
    struct Case
    {
        MessageIdentifier second;
        const char* expectedError;
    };
    static MessageIdentifier first("OnTestConflict", MessageIdentifier::kOptionToScripts, kMessageParameterInt);
    // The second definition differs in one respect per case: the parameter type, the script
    // parameter name, then the options. The first two share one error text.
    Case cases[] = {
        {MessageIdentifier("OnTestConflict", MessageIdentifier::kOptionToScripts, kMessageParameterFloat),
         "There are conflicting definitions of the message: OnTestConflict. The parameter of one message has to be the same across all definitions of that message."},
        {MessageIdentifier("OnTestConflict", MessageIdentifier::kOptionToScripts, kMessageParameterInt, "NetworkPlayer"),
         "There are conflicting definitions of the message: OnTestConflict. The parameter of one message has to be the same across all definitions of that message."},
        {MessageIdentifier("OnTestConflict", MessageIdentifier::kNoOptions, kMessageParameterInt),
         "There are conflicting options of the message: OnTestConflict"},
    };
    MessageIdentifier::RegisteredMessages& registered = *MessageIdentifier::GetRegisteredMessages();
    const size_t originalSize = registered.size();
    for (Case& c : cases)
    {
        registered.push_back(&first);
        registered.push_back(&c.second);
        // Capturing starts just before the sort, so only errors raised by it or by the resize are
        // counted.
        LogCapture capture;
        MessageIdentifier::SortedMessages sorted = MessageIdentifier::GetSortedMessages(false);
        // Both test entries come off before the first assertion. A failed ASSERT returns at once
        // and would otherwise leave the shared list pointing at cases that no longer exist.
        registered.resize_uninitialized(originalSize);

        ASSERT_EQ(capture.Errors().size(), 1u);
        EXPECT_EQ(capture.Errors()[0], c.expectedError);
        ASSERT_EQ(sorted.count("OnTestConflict"), 1u);
        // The second definition in the first case has a float parameter, so finding the integer
        // type shows that the earlier definition was kept.
        EXPECT_EQ(sorted.at("OnTestConflict").parameterClassId, kMessageParameterInt);
        EXPECT_EQ(sorted.at("OnTestConflict").options, MessageIdentifier::kOptionToScripts);
    }
}

TEST_F(MessageIdentifierTests, SortedMessagesSelectByTheNoIDOption)
{
    // The argument picks one of two groups: true gives the messages without a number, false the
    // others.
    MessageIdentifier::SortedMessages noID = MessageIdentifier::GetSortedMessages(true);
    ASSERT_EQ(noID.size(), 1u);
    EXPECT_STREQ(noID.begin()->first, "OnDestroyedComponent");
    EXPECT_EQ(MessageIdentifier::GetSortedMessages(false).count("OnDestroyedComponent"), 0u);
}
}  // namespace
