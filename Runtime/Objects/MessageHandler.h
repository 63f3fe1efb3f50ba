// The handler tables of messages: who handles which message.
//
// Each class has a MessageForwarder: one handler function per message ID, plus an
// optional catch-all handler (script behaviours forward every script-visible
// message to the script's method of the same name). After start-up a class's
// forwarder also holds its base classes' handlers, and one bit table of
// message x class answers "does this class handle this message", so a send costs
// one multiply, one add and one bit test per component: no lookup by name and no
// allocation on the hot path.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/DynamicBitset.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageIdentifier.h"

typedef void (*MessagePtr)(void* receiver, int messageID, MessageData& data);
// Whether the catch-all handler would do anything for this receiver.
typedef bool (*CanHandleMessagePtr)(void* receiver, int messageID, MessageData& data);

class MessageForwarder
{
public:
    MessageForwarder();

    // A second registration of the same ID replaces the first.
    void RegisterMessageCallback(int messageID, MessagePtr handler, int parameterType);
    void RegisterAllMessagesCallback(MessagePtr handler, CanHandleMessagePtr canHandle);
    // The caller has tested the support bit, so some handler exists.
    void HandleMessage(void* receiver, int messageID, MessageData& data) const
    {
        MessagePtr handler = GetMessageCallback(messageID);
        if (handler == nullptr)
            handler = m_GeneralMessage;
        handler(receiver, messageID, data);
    }
    bool HasMessageCallback(const MessageIdentifier& identifier) const;
    bool WillHandleMessage(void* receiver, const MessageIdentifier& identifier) const;
    bool WillHandleMessage(void* receiver, int messageID, bool toScripts) const;
    // 0 (any) outside the handler vector.
    int GetExpectedParameter(int messageID) const;
    MessagePtr GetMessageCallback(int messageID) const
    {
        return static_cast<uint32_t>(messageID) < m_SupportedMessages.size() ? m_SupportedMessages[messageID] : nullptr;
    }
    size_t GetHandlerCount() const { return m_SupportedMessages.size(); }
    MessagePtr GetGeneralMessage() const { return m_GeneralMessage; }
    // Takes the base's handlers where this class has none, and its catch-all
    // handler when this class has none.
    void AddBaseMessages(const MessageForwarder& base);

private:
    void Grow(size_t count);

    std::vector<MessagePtr> m_SupportedMessages;
    std::vector<int> m_SupportedMessagesParameter;
    MessagePtr m_GeneralMessage;
    CanHandleMessagePtr m_CanHandleGeneralMessage;
};

typedef std::vector<MessageForwarder> MessageForwarders;

class MessageHandler
{
public:
    MessageHandler();

    // Numbers the registered messages alphabetically and writes each ID into its
    // identifier.
    void InitializeMessageIdentifiers();
    // Builds the bit table from the forwarders (inheritance already applied).
    void Initialize(const MessageForwarders& forwarders);

    // A class ID outside the table would read another message's row.
    bool HasMessageCallback(int messageID, int classID) const
    {
        return static_cast<uint32_t>(classID) < static_cast<uint32_t>(m_ClassCount) &&
               m_SupportedMessages.test(static_cast<size_t>(messageID) * static_cast<size_t>(m_ClassCount) + static_cast<size_t>(classID));
    }
    // For callers that suppress a message for a while (the physics step writing poses).
    void SetMessageCallbackEnabled(int messageID, int classID, bool enabled)
    {
        m_SupportedMessages.set(static_cast<size_t>(messageID) * static_cast<size_t>(m_ClassCount) + static_cast<size_t>(classID), enabled);
    }
    void HandleMessage(void* receiver, int classID, int messageID, MessageData& data) const
    {
        m_Forwarder[classID].HandleMessage(receiver, messageID, data);
    }
    bool WillHandleMessage(void* receiver, int classID, int messageID) const;

    // -1 for an unknown name.
    int MessageNameToID(const char* name) const;
    // The ID must be valid.
    const char* MessageIDToName(int messageID) const { return m_MessageIDToIdentifier[messageID].messageName; }
    int MessageIDToParameter(int messageID) const { return m_MessageIDToIdentifier[messageID].parameterClassId; }
    MessageIdentifier MessageIDToMessageIdentifier(int messageID) const { return m_MessageIDToIdentifier[messageID]; }

    int GetMessageCount() const { return m_MessageCount; }
    int GetClassCount() const { return m_ClassCount; }

private:
    dynamic_bitset m_SupportedMessages;
    MessageForwarders m_Forwarder;
    int m_ClassCount;
    int m_MessageCount;
    std::vector<MessageIdentifier> m_MessageIDToIdentifier;
    std::map<const char*, int, MessageIdentifier::NameLess> m_MessageNameToIndex;
};
