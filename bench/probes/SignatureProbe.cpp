// What WinVerifyTrust answers of signed and unsigned files, through the
// launcher's own check (support/ExeSignature.h): one line per file named.
//   signature_probe.exe FILE...   (bench/probes/signature_probe.py makes them)
#include <windows.h>

#include <cstdio>

#include "log/TextConversion.h"
#include "support/ExeSignature.h"

int wmain(int argc, wchar_t** argv)
{
    for (int i = 1; i < argc; ++i)
        std::printf("%s: %s\n", AnsiFromWide(argv[i]).c_str(),
                    AnsiFromWide(ExeSignatureText(argv[i])).c_str());
    return 0;
}
