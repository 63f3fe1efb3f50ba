#include "Runtime/Objects/MessageHandler.h"

#include <cstdio>

#include "Runtime/Core/Logging/LogAssert.h"

MessageForwarder::MessageForwarder() : m_GeneralMessage(nullptr), m_CanHandleGeneralMessage(nullptr) {}

void MessageForwarder::Grow(size_t count)
{
    if (m_SupportedMessages.size() < count)
    {
        m_SupportedMessages.resize(count, nullptr);
        m_SupportedMessagesParameter.resize(count, 0);
    }
}

void MessageForwarder::RegisterMessageCallback(int messageID, MessagePtr handler, int parameterType)
{
    if (messageID < 0)
        return;  // an identifier that was never numbered cannot be handled
    Grow(static_cast<size_t>(messageID) + 1);
    m_SupportedMessages[messageID] = handler;
    m_SupportedMessagesParameter[messageID] = parameterType;
}

void MessageForwarder::RegisterAllMessagesCallback(MessagePtr handler, CanHandleMessagePtr canHandle)
{
    m_GeneralMessage = handler;
    m_CanHandleGeneralMessage = canHandle;
}

bool MessageForwarder::HasMessageCallback(const MessageIdentifier& identifier) const
{
    if (GetMessageCallback(identifier.messageID) != nullptr)
        return true;
    return m_GeneralMessage != nullptr && identifier.HasOption(MessageIdentifier::kOptionToScripts);
}

bool MessageForwarder::WillHandleMessage(void* receiver, int messageID, bool toScripts) const
{
    if (GetMessageCallback(messageID) != nullptr)
        return true;
    if (m_GeneralMessage == nullptr || !toScripts)
        return false;
    if (m_CanHandleGeneralMessage == nullptr)
        return true;
    MessageData empty;
    return m_CanHandleGeneralMessage(receiver, messageID, empty);
}

bool MessageForwarder::WillHandleMessage(void* receiver, const MessageIdentifier& identifier) const
{
    return WillHandleMessage(receiver, identifier.messageID, identifier.HasOption(MessageIdentifier::kOptionToScripts));
}

int MessageForwarder::GetExpectedParameter(int messageID) const
{
    return static_cast<uint32_t>(messageID) < m_SupportedMessagesParameter.size() ? m_SupportedMessagesParameter[messageID] : 0;
}

void MessageForwarder::AddBaseMessages(const MessageForwarder& base)
{
    Grow(base.m_SupportedMessages.size());
    for (size_t i = 0; i < base.m_SupportedMessages.size(); ++i)
    {
        if (m_SupportedMessages[i] == nullptr && base.m_SupportedMessages[i] != nullptr)
        {
            m_SupportedMessages[i] = base.m_SupportedMessages[i];
            m_SupportedMessagesParameter[i] = base.m_SupportedMessagesParameter[i];
        }
    }
    if (m_GeneralMessage == nullptr)
    {
        m_GeneralMessage = base.m_GeneralMessage;
        m_CanHandleGeneralMessage = base.m_CanHandleGeneralMessage;
    }
}

MessageHandler::MessageHandler() : m_SupportedMessages(kMemPermanent), m_ClassCount(0), m_MessageCount(0) {}

void MessageHandler::InitializeMessageIdentifiers()
{
    MessageIdentifier::SortedMessages sorted = MessageIdentifier::GetSortedMessages(false);
    m_MessageIDToIdentifier.clear();
    m_MessageNameToIndex.clear();

    int id = 0;
    for (MessageIdentifier::SortedMessages::iterator it = sorted.begin(); it != sorted.end(); ++it, ++id)
    {
        MessageIdentifier copy = it->second;
        copy.messageID = id;
        m_MessageNameToIndex[copy.messageName] = id;
        m_MessageIDToIdentifier.push_back(copy);
    }
    m_MessageCount = id;

    MessageIdentifier::RegisteredMessages* registered = MessageIdentifier::GetRegisteredMessages();
    if (registered == nullptr)
        return;
    for (MessageIdentifier* identifier : *registered)
    {
        if (identifier->HasOption(MessageIdentifier::kOptionNoMessageID))
            continue;
        std::map<const char*, int, MessageIdentifier::NameLess>::const_iterator found = m_MessageNameToIndex.find(identifier->messageName);
        if (found != m_MessageNameToIndex.end())
            identifier->messageID = found->second;
    }
}

void MessageHandler::Initialize(const MessageForwarders& forwarders)
{
    m_Forwarder = forwarders;
    m_ClassCount = static_cast<int>(m_Forwarder.size());
    m_MessageCount = static_cast<int>(m_MessageNameToIndex.size());
    m_SupportedMessages.resize(0);
    m_SupportedMessages.resize(static_cast<size_t>(m_MessageCount) * static_cast<size_t>(m_ClassCount), false);

    for (int classID = 0; classID < m_ClassCount; ++classID)
    {
        const MessageForwarder& forwarder = m_Forwarder[classID];
        for (int messageID = 0; messageID < m_MessageCount; ++messageID)
        {
            const MessageIdentifier& identifier = m_MessageIDToIdentifier[messageID];
            bool candidate;
            if (forwarder.GetMessageCallback(messageID) != nullptr)
                candidate = true;
            else if (forwarder.GetGeneralMessage() == nullptr)
                continue;
            else if (!identifier.HasOption(MessageIdentifier::kOptionToScripts))
                continue;
            else
                candidate = true;

            if (static_cast<size_t>(messageID) < forwarder.GetHandlerCount())
            {
                int expected = forwarder.GetExpectedParameter(messageID);
                if (expected != 0 && expected != identifier.parameterClassId)
                {
                    // A handler that would read its data as the wrong type is never called.
                    char buffer[4096];
                    snprintf(buffer, sizeof(buffer),
                             "The message: %s in the class with classID: %d uses a parameter type that is different from the message's parameter type: %d != %d.",
                             identifier.messageName, classID, expected, identifier.parameterClassId);
                    DebugStringToFile(buffer, 0, __FILE__, __LINE__, kError);
                    continue;
                }
            }
            SetMessageCallbackEnabled(messageID, classID, candidate);
        }
    }
}

bool MessageHandler::WillHandleMessage(void* receiver, int classID, int messageID) const
{
    if (static_cast<uint32_t>(classID) >= m_Forwarder.size() || static_cast<uint32_t>(messageID) >= static_cast<uint32_t>(m_MessageCount))
        return false;
    bool toScripts = m_MessageIDToIdentifier[messageID].HasOption(MessageIdentifier::kOptionToScripts);
    return m_Forwarder[classID].WillHandleMessage(receiver, messageID, toScripts);
}

int MessageHandler::MessageNameToID(const char* name) const
{
    if (name == nullptr)
        return -1;
    std::map<const char*, int, MessageIdentifier::NameLess>::const_iterator found = m_MessageNameToIndex.find(name);
    return found != m_MessageNameToIndex.end() ? found->second : -1;
}
