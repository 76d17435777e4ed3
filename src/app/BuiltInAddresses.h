// The addresses built into the program. Only in a build made with
// VARNEL_ADDRESS_OVERRIDES (the test and demo build) does an environment
// variable of the same name override each at run time; the shipping exe runs
// elevated and takes none from the environment.
#pragma once

#include <string>

// Root of the primary package server, ending with "/" (VARNEL_PRIMARY_ROOT).
std::string PrimaryServerRoot();
// Root of the fallback package server, ending with "/" (VARNEL_FALLBACK_ROOT).
std::string FallbackServerRoot();
// The login page (VARNEL_LOGIN_URL).
std::string LoginPageAddress();
// The fault a test asks the program to raise (VARNEL_TEST_FAULT): read like
// the addresses, so always empty in a build without the overrides.
std::string TestFaultRequested();
// The settings a test gives the program in the environment, read like the
// addresses, so always empty in a build without the overrides (whose exe
// then holds none of their names):
enum class TestSettingName {
    ShellProcess,   // VARNEL_TEST_SHELL_PROCESS: "none" for no shell window, or a
                    // process id to take as the shell's (empty: the system's)
    CompletedPage,  // VARNEL_TEST_COMPLETED_PAGE: a page address the web page
                    // control takes as completed, as the browser Wine lacks would
    PauseAt,        // VARNEL_TEST_PAUSE_AT: the uninstaller's point to pause at
    PauseFile,      // VARNEL_TEST_PAUSE_FILE: the file whose presence holds the pause
    HashPauseMs,    // VARNEL_TEST_HASH_PAUSE_MS: milliseconds the package's hashing
                    // pauses after each 2 MiB block, so a test can act mid-check
};
std::string TestSetting(TestSettingName name);

// Manifest paths under each server's root; each is used exactly as written.
constexpr const char* kPrimaryManifestPath = "resource/kestoPLOV/DownLoad_Mini/Download.cfg";
constexpr const char* kFallbackManifestPath = "resource/plov_kesto/DownLoad_Mini/Download.cfg";
