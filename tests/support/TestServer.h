// The project's package server as the tests reach it: its root address comes
// from VARNEL_TEST_SERVER (set by the test runner); faults and request counts
// go through its control paths.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace test_server {

// "http://127.0.0.1:PORT/", or empty when the test runs without a server.
std::string Root();
// The folder the server serves, as a Windows path (VARNEL_TEST_SERVER_ROOT).
std::string Folder();
// GET through libcurl; true when the transfer completed and the status was 200.
bool Get(const std::string& url, std::string* body = nullptr);
// Sets a fault for a decoded path like "/pkg/a.zip" ("" clears it).
bool SetFault(const std::string& path, const std::string& mode);
// Clears faults, counts and the request log.
bool Clear();
// Requests per decoded path.
std::map<std::string, int> Counts();
// Every request in order: raw path as sent and its Range header ("-" if none).
std::vector<std::pair<std::string, std::string>> Requests();

}  // namespace test_server
