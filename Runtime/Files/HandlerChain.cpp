#include "Runtime/Files/HandlerChain.h"

#include <algorithm>
#include <cstring>

namespace
{
// Asks the members from the last added to the first; true at the first true answer.
template<class Ask>
bool AnyInTurn(const HandlerChain::HandlerList& links, Ask ask)
{
    for (HandlerChain::HandlerList::const_reverse_iterator it = links.rbegin(); it != links.rend(); ++it)
        if (ask(**it))
            return true;
    return false;
}

bool IsZero(const VezodGUID& guid)
{
    return guid.data[0] == 0 && guid.data[1] == 0 && guid.data[2] == 0 && guid.data[3] == 0;
}
}

void HandlerChain::PushHandler(FileSystemHandler* handler)
{
    m_Links.push_back(handler);
}

HandlerChain& HandlerChain::Then(FileSystemHandler* handler)
{
    PushHandler(handler);
    return *this;
}

HandlerChain& HandlerChain::First(FileSystemHandler* handler)
{
    m_Links.clear();
    PushHandler(handler);
    return *this;
}

void HandlerChain::PopHandler(FileSystemHandler* handler)
{
    m_Links.erase(std::remove(m_Links.begin(), m_Links.end(), handler), m_Links.end());
}

FileSystemHandler* HandlerChain::FindOwner(FileEntryData& entry)
{
    for (HandlerList::reverse_iterator it = m_Links.rbegin(); it != m_Links.rend(); ++it)
        if ((*it)->Exists(entry))
            return *it;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Content slots

bool HandlerChain::Open(FileEntryData& entry, FilePermission permission, FileAutoBehavior behavior)
{
    return AnyInTurn(m_Links, [&](FileSystemHandler& h) { return h.Open(entry, permission, behavior); });
}

bool HandlerChain::Read(FileEntryData&, uint64_t, uint64_t, void*, uint64_t& bytesRead)
{
    bytesRead = 0;
    return false;
}

bool HandlerChain::Read(FileEntryData&, uint64_t, void*, uint64_t& bytesRead)
{
    bytesRead = 0;
    return false;
}

bool HandlerChain::Write(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    return false;
}

bool HandlerChain::Write(FileEntryData&, uint64_t, const void*, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    return false;
}

// ---------------------------------------------------------------------------
// Path slots

bool HandlerChain::CanHandle(const char* path)
{
    return AnyInTurn(m_Links, [&](FileSystemHandler& h) { return h.CanHandle(path); });
}

std::string HandlerChain::ToAbsolute(const char* path)
{
    for (HandlerList::reverse_iterator it = m_Links.rbegin(); it != m_Links.rend(); ++it)
    {
        std::string absolute = (*it)->ToAbsolute(path);
        if (absolute != path)
            return absolute;
    }
    return path;
}

bool HandlerChain::IsAbsoluteFilePath(const char* path)
{
    return AnyInTurn(m_Links, [&](FileSystemHandler& h) { return h.IsAbsoluteFilePath(path); });
}

void HandlerChain::InitializeFileEntry(FileEntryData& entry)
{
    entry.m_Handler = this;
    entry.m_AccessorHandler = this;
}

bool HandlerChain::Parent(FileEntryData& entry, std::string& parentPath)
{
    return AnyInTurn(m_Links, [&](FileSystemHandler& h) { return h.Parent(entry, parentPath); });
}

const char* HandlerChain::Filename(FileEntryData& entry)
{
    for (HandlerList::reverse_iterator it = m_Links.rbegin(); it != m_Links.rend(); ++it)
        if (const char* name = (*it)->Filename(entry))
            return name;
    return nullptr;
}

bool HandlerChain::IsDir(FileEntryData& entry)
{
    FileSystemHandler* owner = FindOwner(entry);
    return owner && owner->IsDir(entry);
}

bool HandlerChain::IsHidden(FileEntryData& entry)
{
    FileSystemHandler* owner = FindOwner(entry);
    return owner && owner->IsHidden(entry);
}

bool HandlerChain::IsSymLink(FileEntryData& entry)
{
    FileSystemHandler* owner = FindOwner(entry);
    return owner && owner->IsSymLink(entry);
}

DateTime HandlerChain::LastModified(FileEntryData& entry)
{
    FileSystemHandler* owner = FindOwner(entry);
    return owner ? owner->LastModified(entry) : DateTime();
}

bool HandlerChain::IsLocked(FileEntryData& entry)
{
    return AnyInTurn(m_Links, [&](FileSystemHandler& h) { return h.IsLocked(entry); });
}

bool HandlerChain::HasFastHash(FileEntryData& entry, Hash128& hash)
{
    return AnyInTurn(m_Links, [&](FileSystemHandler& h) { return h.HasFastHash(entry, hash); });
}

bool HandlerChain::SetFlags(FileEntryData& entry, uint32_t mask, uint32_t flags)
{
    return AnyInTurn(m_Links, [&](FileSystemHandler& h) { return h.SetFlags(entry, mask, flags); });
}

bool HandlerChain::CreateAsFile(FileEntryData& entry)
{
    return AnyInTurn(m_Links, [&](FileSystemHandler& h) { return h.CreateAsFile(entry); });
}

bool HandlerChain::CreateAsDir(FileEntryData& entry)
{
    return AnyInTurn(m_Links, [&](FileSystemHandler& h) { return h.CreateAsDir(entry); });
}

bool HandlerChain::Delete(FileEntryData& entry, bool recursive)
{
    return AnyInTurn(m_Links, [&](FileSystemHandler& h) { return h.Delete(entry, recursive); });
}

bool HandlerChain::MoveToTrash(FileEntryData& entry)
{
    return Delete(entry, true);
}

bool HandlerChain::Target(FileEntryData& entry, FileSystemEntry& target)
{
    return AnyInTurn(m_Links, [&](FileSystemHandler& h) { return h.Target(entry, target); });
}

bool HandlerChain::Lock(FileEntryData& entry, FileLockMode mode)
{
    return AnyInTurn(m_Links, [&](FileSystemHandler& h) { return h.Lock(entry, mode); });
}

bool HandlerChain::Copy(FileEntryData& from, FileEntryData& to)
{
    return AnyInTurn(m_Links, [&](FileSystemHandler& h) { return h.Copy(from, to); });
}

VezodGUID HandlerChain::GetAssetGUID(FileEntryData& entry)
{
    for (HandlerList::reverse_iterator it = m_Links.rbegin(); it != m_Links.rend(); ++it)
    {
        VezodGUID guid = (*it)->GetAssetGUID(entry);
        if (!IsZero(guid))
            return guid;
    }
    return VezodGUID();
}

bool HandlerChain::MakeLocal(FileEntryData& entry, bool flag)
{
    return AnyInTurn(m_Links, [&](FileSystemHandler& h) { return h.MakeLocal(entry, flag); });
}

bool HandlerChain::Enumerate(const char* path, FileEntryList& list, bool recursive, void*& state, FileEnumerationFlag flags)
{
    // Every member lists into the same list; answering false after a successful listing
    // would make folder walkers stop at a chain, so any member's success counts.
    bool listed = false;
    for (HandlerList::reverse_iterator it = m_Links.rbegin(); it != m_Links.rend(); ++it)
        listed |= (*it)->Enumerate(path, list, recursive, state, flags);
    return listed;
}

bool HandlerChain::Exists(FileEntryData& entry)
{
    return AnyInTurn(m_Links, [&](FileSystemHandler& h) { return h.Exists(entry); });
}
