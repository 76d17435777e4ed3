// The parameter text handed to the game's "Launcher.exe". No window headers.
#pragma once

#include <string>

// The program's own file, as the launcher is told to delete it.
constexpr const wchar_t* kSelfFileName = L"plov_kesto_Varnel.exe";
// A completed page address containing this (case-sensitive) means the player
// reached the logged-in page.
constexpr const wchar_t* kLoggedInMarker = L"DeDerar.azav";

// "-del=" + start folder + "\plov_kesto_Varnel.exe", followed by
// "-DownLoadEnter" + "-url=" + the address when it holds the marker. Blanks,
// tabs and double quotes in the address are percent-encoded so that it stays
// one argument; the text grows as needed.
std::wstring BuildLauncherParameters(const std::wstring& startFolder,
                                    const std::wstring& completedUrl);

// Percent-encodes the characters that could split or unquote a command-line argument.
std::wstring EncodeUrlForCommandLine(const std::wstring& url);
