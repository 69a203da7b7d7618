#pragma once
// Passwords stored in profiles are protected for the user who runs the console: encrypted with
// libsodium's secret box under a random key of that user, kept in the settings folder
// (SettingsDir()/password.key, mode 0600, created on first use). A protected field is the
// marker followed by Base64 of the nonce and the box.
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// Marker at the start of a protected password field.
inline constexpr std::string_view kProtectedPasswordMarker = "{SB1}";

// True when the field carries the marker (it is not a plain password).
bool IsProtectedPassword(std::string_view field);

// The protected field of a password; "" for an empty password. nullopt when the user's key cannot
// be read or created, or is refused because other users can reach it (last error set:
// ERROR_ACCESS_DENIED for a refused key file, ERROR_INVALID_DATA for a damaged one).
std::optional<std::string> ProtectPassword(std::string_view password);

// The password held by a protected field. nullopt when it cannot be recovered: the key is missing
// or refused, the field was protected under another key, or it is damaged. Never creates a key.
std::optional<std::string> UnprotectPassword(std::string_view field);

// The key file of the current user.
std::string PasswordKeyPath();

}  // namespace plat
