/*
 * Builds a log line's text from the clock fields, a level tag and the message.
 */
#include "log/LogLine.h"

#include <iomanip>
#include <sstream>

const char* LogLevelTag(int level)
{
    switch (level) {
    case LOG_ERROR: return "[ERROR]:";
    case LOG_WARNING: return "[WARNING]:";
    default: return "[NORMAL]:";
    }
}

std::string FormatLogLine(const LogClockTime& time, int level, const std::string& message)
{
    std::ostringstream line;
    // setfill stays in force but setw covers one field, so each number repeats it.
    line << std::setfill('0') << std::setw(2) << time.hour << ':' << std::setw(2) << time.minute
         << ':' << std::setw(2) << time.second << ' ' << LogLevelTag(level) << message;
    return line.str();
}
