#pragma once
// Small system helpers shared by the transfer engine and the database side.
// Strings are code page 932 text; a character may be one or two bytes long.
#include <string>

#include "platform/win_types.h"

// Fills text with the message of a system or network error code as one line (tabs and line
// breaks become blanks; empty for a code without a message) and returns it.
const std::string& FormatSystemError(DWORD code, std::string& text);
// The same, returning a new string.
std::string FormatSystemError(DWORD code);

// Drops the blanks at the end of text: what a system message's line break becomes.
void DropTrailingBlanks(std::string& text);

// The reason of a failure for a message: "[code] text", without the blanks that end the text.
std::string ErrorReasonText(DWORD code);

// Always 1: the NT-family network calls are the ones provided.
BOOL IsWindowsNT();

// Makes the folder and every missing parent. Non-zero when the folder exists afterwards;
// 0 with the last error of the failing call. Local paths use '/', share paths '\' or '/';
// a share root ("\\server\share") is never created, it counts as an existing folder. Only a
// folder that is not there is climbed from: any other failure to look at it (a server that does
// not answer, access denied) ends the call at once with that error.
BOOL CreateDirectoryTree(const std::string& path);

// 0 when the last character of s equals the one-character string ch (a double-byte
// character counts whole), non-zero otherwise.
int IsLastChar(const std::string& s, const char* ch);
// Copies the last character of s (one or two bytes, none when s is empty) and a terminating
// zero into buf, which holds at least 3 bytes.
void GetLastChar(const std::string& s, char* buf);
