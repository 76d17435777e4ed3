/* Linux side of the zziplib adapter: Debian's libzzip-0.so.13 through dlopen. */
#include "zzip_native.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/types.h>

/* Filled by load(). native_zzip_load must have returned 1 before any entry is called, as the
   wrappers below do not check. */
static struct {
    void *(*dir_open)(const char *, int *);
    int (*dir_read)(void *, void *);
    int (*dir_stat)(void *, const char *, void *, int);
    void *(*file_open)(void *, const char *, int);
    ssize_t (*file_read)(void *, void *, size_t);
    int (*file_close)(void *);
    int (*dir_close)(void *);
} lib;

static pthread_once_t load_once = PTHREAD_ONCE_INIT;
static int loaded;

static void load(void)
{
    void *so = dlopen("libzzip-0.so.13", RTLD_NOW | RTLD_LOCAL);
    if (!so) return;
/* The cast stores dlsym's object pointer into a function pointer field. One missing name leaves
   loaded at 0, even if earlier fields were set. */
#define BIND(field, name) if (!(*(void **)&lib.field = dlsym(so, name))) return
    BIND(dir_open, "zzip_dir_open");
    BIND(dir_read, "zzip_dir_read");
    BIND(dir_stat, "zzip_dir_stat");
    BIND(file_open, "zzip_file_open");
    BIND(file_read, "zzip_file_read");
    BIND(file_close, "zzip_file_close");
    BIND(dir_close, "zzip_dir_close");
#undef BIND
    loaded = 1;
}

/* The first call decides the result for the whole process; a failed load is not repeated. */
int native_zzip_load(void)
{
    pthread_once(&load_once, load);
    return loaded;
}

/* The path must already be a Unix path; win_zzip_dir_open converts it before calling. */
void *native_dir_open(const char *unix_path, int *error) { return lib.dir_open(unix_path, error); }
int native_dir_read(void *dir, void *dirent) { return lib.dir_read(dir, dirent); }
/* zziplib's old flags are O_APPEND (case-insensitive) and O_TRUNC (ignore the
 * path), whose values differ between the Windows C runtime (0x8, 0x200) and
 * Linux; the new-style bits (1 << 12, 1 << 13) are the same on both. */
static int native_flags(int windows_flags)
{
    enum { WIN_O_APPEND = 0x8, WIN_O_TRUNC = 0x200, CASELESS = 1 << 12, NOPATHS = 1 << 13 };
    /* The Windows values are cleared first because the same bits can mean something else to Linux.
       Other bits pass through unchanged. */
    int flags = windows_flags & ~(WIN_O_APPEND | WIN_O_TRUNC | 0xC000 /* O_TEXT, O_BINARY */);
    /* Either form of a flag sets both the native old bit and the new one. Windows 0x8008 loses
       0x8000 and 0x8, then becomes O_APPEND | 0x1000. */
    if (windows_flags & (WIN_O_APPEND | CASELESS)) flags |= O_APPEND | CASELESS;
    if (windows_flags & (WIN_O_TRUNC | NOPATHS)) flags |= O_TRUNC | NOPATHS;
    return flags;
}

int native_dir_stat(void *dir, const char *name, void *stat, int flags)
{
    return lib.dir_stat(dir, name, stat, native_flags(flags));
}
void *native_file_open(void *dir, const char *name, int flags)
{
    return lib.file_open(dir, name, native_flags(flags));
}
/* The 64-bit signed result keeps a negative error value intact through the caller's cast to
   LONG_PTR. */
long long native_file_read(void *file, void *buffer, size_t length)
{
    return lib.file_read(file, buffer, length);
}
int native_file_close(void *file) { return lib.file_close(file); }
int native_dir_close(void *dir) { return lib.dir_close(dir); }
