#!/usr/bin/env python3
"""Makes a delay-load import library for one system DLL from the toolchain's
ordinary import library: every function that library imports, written as a
module-definition file and turned into a delay-import archive by dlltool.

    make_delay_import_lib.py --nm NM --dlltool DLLTOOL --dll NAME.dll
                             --import-lib libNAME.a --out DIR/libNAME.a [--kill-at]

--kill-at for 32-bit x86: the symbols keep their stdcall "@N", the DLL is
asked for the plain name (as the toolchain's own import libraries do). GNU ld
for i386 drops a member's code when nothing names its function symbol, and a
function the Windows headers declare dllimport is called through its __imp_
pointer only: its delay-load slot would then start at 0 instead of at its
load stub, a jump to nowhere on the first call. So --kill-at also writes
OUT.keep, linker options that name every function symbol (-Wl,@OUT.keep)."""
import argparse
import os
import re
import subprocess
import sys

IMPORT_SYMBOL = re.compile(r"^\S*\s+I\s+__imp_(\S+)$", re.MULTILINE)


def exported_names(nm, import_lib, leading_underscore):
    listing = subprocess.run([nm, import_lib], capture_output=True, text=True, check=True).stdout
    names = sorted(set(IMPORT_SYMBOL.findall(listing)))
    if leading_underscore:  # 32-bit x86 C names carry one more "_"
        names = [n[1:] for n in names if n.startswith("_")]
    return names


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--nm", required=True)
    parser.add_argument("--dlltool", required=True)
    parser.add_argument("--dll", required=True)
    parser.add_argument("--import-lib", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--kill-at", action="store_true")
    args = parser.parse_args()
    names = exported_names(args.nm, args.import_lib, args.kill_at)
    if not names:
        sys.exit(f"no imports found in {args.import_lib}")
    definition = args.out + ".def"
    with open(definition, "w") as f:
        f.write(f"LIBRARY {args.dll}\nEXPORTS\n" + "".join(f"  {n}\n" for n in names))
    command = [args.dlltool, "--input-def", definition, "--dllname", args.dll,
               "--output-delaylib", args.out]
    if args.kill_at:
        command.append("--kill-at")
    subprocess.run(command, check=True)
    os.remove(definition)
    if args.kill_at:
        with open(args.out + ".keep", "w") as f:
            f.write("".join(f"--undefined=_{n}\n" for n in names))


if __name__ == "__main__":
    main()
