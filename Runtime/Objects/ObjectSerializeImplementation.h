// The transfer redirects of a class declared with VEZOD_DECLARE_OBJECT_SERIALIZE.
//
// Include it in the class's .cpp, define the class's templated Transfer, then put
// VEZOD_IMPLEMENT_OBJECT_SERIALIZE(Name) after it: the macro runs Transfer from
// each redirect and instantiates it for every transfer kind in this one file, so
// headers stay light. The streamed readers and the writer run Transfer directly,
// without a root node. Kinds without a redirect here keep Object's empty one.
#pragma once

#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transfer/ProxyTransfer.h"
#include "Runtime/Objects/Transfer/RemapPPtrTransfer.h"
#include "Runtime/Objects/Transfer/SafeBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryRead.h"
#include "Runtime/Objects/Transfer/StreamedBinaryWrite.h"

// Every redirect and instantiation except the two streamed reads, for a class
// whose streamed reads need more than Transfer (it defines those two itself).
#define VEZOD_IMPLEMENT_OBJECT_SERIALIZE_EXCEPT_STREAMED_READS(ClassName)                                 \
    void ClassName::VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) { Transfer(transfer); } \
    void ClassName::VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) { Transfer(transfer); }  \
    void ClassName::VirtualRedirectTransfer(RemapPPtrTransfer& transfer) { Transfer(transfer); }          \
    void ClassName::VirtualRedirectTransfer(SafeBinaryRead& transfer)                                   \
    {                                                                                                    \
        transfer.BeginTransfer("Base", ClassName::GetClassStringStatic(), nullptr, false);              \
        Transfer(transfer);                                                                              \
        transfer.EndTransfer();                                                                          \
    }                                                                                                    \
    void ClassName::VirtualRedirectTransfer(ProxyTransfer& transfer)                                    \
    {                                                                                                    \
        transfer.BeginTransfer("Base", ClassName::GetClassStringStatic(), nullptr, kNoTransferFlags);   \
        Transfer(transfer);                                                                              \
        transfer.EndTransfer();                                                                          \
    }                                                                                                    \
    template void ClassName::Transfer(StreamedBinaryWrite<false>& transfer);                             \
    template void ClassName::Transfer(StreamedBinaryRead<false>& transfer);                              \
    template void ClassName::Transfer(StreamedBinaryRead<true>& transfer);                              \
    template void ClassName::Transfer(StreamedBinaryWrite<true>& transfer);                             \
    template void ClassName::Transfer(RemapPPtrTransfer& transfer);                                     \
    template void ClassName::Transfer(SafeBinaryRead& transfer);                                        \
    template void ClassName::Transfer(ProxyTransfer& transfer);

#define VEZOD_IMPLEMENT_OBJECT_SERIALIZE(ClassName)                                                     \
    void ClassName::VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) { Transfer(transfer); } \
    void ClassName::VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) { Transfer(transfer); }  \
    VEZOD_IMPLEMENT_OBJECT_SERIALIZE_EXCEPT_STREAMED_READS(ClassName)
