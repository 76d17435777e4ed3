// What WinVerifyTrust answers of signed and unsigned files, through the
// launcher's own check (support/ExeSignature.h): one line per file named,
// with how long the check took (it runs before the window shows).
//   signature_probe.exe FILE...   (bench/probes/signature_probe.py makes them)
#include <windows.h>

#include <cstdio>

#include "ProbeTiming.h"
#include "encoding/TextConversion.h"
#include "support/ExeSignature.h"

int wmain(int argc, wchar_t** argv)
{
    for (int i = 1; i < argc; ++i) {
        double start = ProbeNow();
        std::wstring answer = ExeSignatureText(argv[i]);
        double ms = ProbeNow() - start;
        std::printf("%s: %.1f ms: %s\n", AnsiFromWide(argv[i]).c_str(), ms,
                    AnsiFromWide(answer).c_str());
    }
    return 0;
}
