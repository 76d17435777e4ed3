// Which of the program's two run modes a command line asks for. No window
// headers: it also builds natively.
#pragma once

// True only when the command-line tail (the text after the program name, as
// the C run time hands it over) is exactly "uninstall": case-sensitive, whole
// string, no trimming. Anything else, a null tail included, is the launcher.
bool IsUninstallCommandLine(const wchar_t* commandLineTail);
