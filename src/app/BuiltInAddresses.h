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
// The desktop shell a test gives the program (VARNEL_TEST_SHELL_PROCESS, read
// the same way): "none" for no shell window, a process id for the process to
// take as the shell's; empty: the system's shell window.
std::string TestShellProcessRequested();
// A page address a test has the web page control take as completed
// (VARNEL_TEST_COMPLETED_PAGE, read the same way), as the browser, which
// Wine lacks, would report it.
std::string TestCompletedPageRequested();

// Manifest paths under each server's root; each is used exactly as written.
constexpr const char* kPrimaryManifestPath = "resource/kestoPLOV/DownLoad_Mini/Download.cfg";
constexpr const char* kFallbackManifestPath = "resource/plov_kesto/DownLoad_Mini/Download.cfg";
