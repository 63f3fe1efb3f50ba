// Machine-wide values of the engine (not of one game), in a small key-value file in
// the user's config folder, named after the engine's own fixed identifier.
#pragma once

#include <string>

// The empty string when absent.
std::string GetGlobalPreference(const char* key);
// True for "yes", false for "no" (exactly), the default for anything else.
bool GetGlobalBoolPreference(const char* key, bool defaultValue);
// Stores the value and writes the file at once; false (with an error) when it cannot be written.
bool SetGlobalPreference(const char* key, const char* value);
bool SetGlobalBoolPreference(const char* key, bool value);

// The file: $XDG_CONFIG_HOME (else ~/.config) / kGlobalPreferencesIdentifier.
std::string GetGlobalPreferencesPath();
extern const char* const kGlobalPreferencesIdentifier;
