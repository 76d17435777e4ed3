/* Windows side of the zziplib adapter. zziplib opens files by Unix path,
 * relative to the Unix working directory, which does not follow
 * SetCurrentDirectoryA: the archive's Windows path is made absolute and then
 * turned into a Unix path here. */
#include <windef.h>
#include <winbase.h>
#include <winnls.h>
#include "zzip_native.h"

char *CDECL wine_get_unix_file_name(const WCHAR *dos);

/* zziplib's "failed to open zipfile" code, for paths we cannot convert. */
static const int ZZIP_DIR_OPEN_FAILED = -4096 - 21;


/* Returns a HeapAlloc'ed Unix path for a Windows path, or NULL. */
static char *unix_path_of(const char *windows_path)
{
    char full[MAX_PATH];
    WCHAR wide[MAX_PATH];
    DWORD n = GetFullPathNameA(windows_path, MAX_PATH, full, NULL);
    if (n == 0 || n >= MAX_PATH) return NULL;
    if (!MultiByteToWideChar(CP_ACP, 0, full, -1, wide, MAX_PATH)) return NULL;
    return wine_get_unix_file_name(wide);
}

void *__cdecl win_zzip_dir_open(const char *filename, int *error)
{
    char *path;
    void *dir;
    if (!native_zzip_load() || !filename) {
        if (error) *error = ZZIP_DIR_OPEN_FAILED;
        return NULL;
    }
    path = unix_path_of(filename);
    if (!path) {
        if (error) *error = ZZIP_DIR_OPEN_FAILED;
        return NULL;
    }
    dir = native_dir_open(path, error);
    HeapFree(GetProcessHeap(), 0, path);
    return dir;
}

int __cdecl win_zzip_dir_read(void *dir, void *dirent) { return native_dir_read(dir, dirent); }

int __cdecl win_zzip_dir_stat(void *dir, const char *name, void *stat, LONG_PTR flags)
{
    return native_dir_stat(dir, name, stat, (int)flags);
}

void *__cdecl win_zzip_file_open(void *dir, const char *name, LONG_PTR flags)
{
    return native_file_open(dir, name, (int)flags);
}

LONG_PTR __cdecl win_zzip_file_read(void *file, void *buffer, ULONG_PTR length)
{
    return (LONG_PTR)native_file_read(file, buffer, (size_t)length);
}

int __cdecl win_zzip_file_close(void *file) { return native_file_close(file); }

int __cdecl win_zzip_dir_close(void *dir) { return native_dir_close(dir); }
