// Opening a URL with the desktop's default handler.
#pragma once

#include <string>

// Only http, https and mailto URLs are opened (others are refused with a logged
// error); the handler runs as "xdg-open" with the URL as its one argument, no
// shell involved. Nothing is reported back.
void OpenURL(const std::string& url);

// Whether OpenURL would open the URL.
bool IsOpenableURL(const std::string& url);
// The spawn behind OpenURL: the handler's process ID, or -1 when the URL is
// refused or the handler cannot be started. The caller reaps the child.
int SpawnURLOpener(const std::string& url);
