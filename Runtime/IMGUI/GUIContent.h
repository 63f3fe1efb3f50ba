// What a control shows: a text, a tooltip and an image. The contents the
// bindings fill borrow the managed strings, so they are valid only during the
// call that filled them.
#pragma once

#include "Runtime/Core/Strings/UTF16String.h"

typedef struct _MonoObject MonoObject;

struct GUIContent
{
    UTF16String m_Text;
    UTF16String m_Tooltip;
    // The texture's instance ID; 0 for none.
    int m_Image = 0;

    // Copies own their strings (windows keep their titles across events).
    void Clear()
    {
        m_Text = UTF16String();
        m_Tooltip = UTF16String();
        m_Image = 0;
    }
};

// A null managed content is a warning and gives the empty content.
void MonoGUIContentToNative(MonoObject* managed, GUIContent& native);
GUIContent& MonoGUIContentToTempNative(MonoObject* managed);
void InitTempGUIContent();
void CleanupTempGUIContent();
