// The text of one log line, without window headers so it also builds natively.
#pragma once

#include <string>

enum LogLevel { LOG_ERROR = 0, LOG_WARNING = 1, LOG_NORMAL = 2 };

struct LogClockTime {
    int hour;
    int minute;
    int second;
};

// Level 0 "[ERROR]:", level 1 "[WARNING]:", every other level "[NORMAL]:".
const char* LogLevelTag(int level);

// "hh:mm:ss [TAG]:message" with two-digit fields; no line end.
std::string FormatLogLine(const LogClockTime& time, int level, const std::string& message);
