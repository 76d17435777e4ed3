/* Linux side of the libcurl adapter: Debian's libcurl.so.4 through dlopen. */
#include "curl_native.h"

#include <dlfcn.h>
#include <pthread.h>
#include <stdlib.h>

/* Option and info numbering of libcurl's public ABI. */
enum {
    /* The option number carries its argument type: below 10000 a long, from 10000 a pointer, from
       20000 a function, from 30000 a 64-bit offset. So 10001 is pointer option 1 and 20011 is
       function option 11. */
    OPT_OBJECTPOINT = 10000, OPT_FUNCTIONPOINT = 20000, OPT_OFF_T = 30000,
    OPT_WRITEDATA = 10001, OPT_WRITEFUNCTION = 20011,
    INFO_TYPEMASK = 0xf00000, INFO_LONG = 0x200000,
    E_FAILED_INIT = 2, E_UNKNOWN_OPTION = 48, E_BAD_FUNCTION_ARGUMENT = 43
};

/* Filled once by load(). The entries may be called only when loaded is 1, since a failed load can
   leave some of them null. */
static struct {
    int (*global_init)(long);
    void (*global_cleanup)(void);
    void *(*easy_init)(void);
    void (*easy_cleanup)(void *);
    int (*easy_setopt)(void *, int, ...);
    int (*easy_perform)(void *);
    char *(*easy_escape)(void *, const char *, int);
    int (*easy_getinfo)(void *, int, ...);
    void (*free)(void *);
    const char *(*easy_strerror)(int);
} lib;

static pthread_once_t load_once = PTHREAD_ONCE_INIT;
static int loaded;

/* Returns at the first missing symbol with loaded still 0, so a partly filled table never counts
   as ready. RTLD_NOW makes unresolved references fail here instead of in a later call. */
static void load(void)
{
    void *so = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!so) return;
#define BIND(field, name) if (!(*(void **)&lib.field = dlsym(so, name))) return
    BIND(global_init, "curl_global_init");
    BIND(global_cleanup, "curl_global_cleanup");
    BIND(easy_init, "curl_easy_init");
    BIND(easy_cleanup, "curl_easy_cleanup");
    BIND(easy_setopt, "curl_easy_setopt");
    BIND(easy_perform, "curl_easy_perform");
    BIND(easy_escape, "curl_easy_escape");
    BIND(easy_getinfo, "curl_easy_getinfo");
    BIND(free, "curl_free");
    BIND(easy_strerror, "curl_easy_strerror");
#undef BIND
    loaded = 1;
}

/* pthread_once runs load() a single time and makes concurrent callers wait for it. A failure is
   remembered too: later calls return 0 without trying again. */
int native_curl_load(void)
{
    pthread_once(&load_once, load);
    return loaded;
}

/* Needs an earlier successful native_curl_load, whereas cleanup checks loaded itself and does
   nothing without the library. */
int native_global_init(long flags) { return lib.global_init(flags); }
void native_global_cleanup(void) { if (loaded) lib.global_cleanup(); }

/* Per-handle state: the Windows write callback and its data. libcurl calls
 * the native trampoline, which calls the Windows function. */
struct handle_state {
    void *handle;
    win_write_fn write_fn;
    void *write_data;
    struct handle_state *next;
};
static struct handle_state *states;
static pthread_mutex_t states_lock = PTHREAD_MUTEX_INITIALIZER;

/* Returns NULL for a handle that native_easy_init did not create or that has been cleaned up. The
   lock covers only the walk, so the result is valid until native_easy_cleanup frees it. */
static struct handle_state *find_state(void *handle)
{
    struct handle_state *s;
    pthread_mutex_lock(&states_lock);
    for (s = states; s && s->handle != handle; s = s->next) {}
    pthread_mutex_unlock(&states_lock);
    return s;
}

/* Has the native calling convention libcurl expects; the ms_abi in win_write_fn makes the compiler
   switch conventions at the inner call. The callback's count goes back unchanged, because libcurl
   treats any value other than size * count as a write error. */
static size_t write_trampoline(char *data, size_t size, size_t count, void *user)
{
    struct handle_state *s = user;
    if (!s->write_fn) return size * count; /* no callback: like libcurl's default sink */
    return s->write_fn(data, size, count, s->write_data);
}

void *native_easy_init(void)
{
    struct handle_state *s = calloc(1, sizeof *s);
    if (!s) return NULL;
    s->handle = lib.easy_init();
    if (!s->handle) { free(s); return NULL; }
    /* The trampoline is installed at once and stays for the handle's life. calloc left write_fn
       null, so data is discarded until the program registers a callback. */
    lib.easy_setopt(s->handle, OPT_WRITEFUNCTION, write_trampoline);
    lib.easy_setopt(s->handle, OPT_WRITEDATA, s);
    pthread_mutex_lock(&states_lock);
    s->next = states;
    states = s;
    pthread_mutex_unlock(&states_lock);
    return s->handle;
}

void native_easy_cleanup(void *handle)
{
    struct handle_state **link, *s = NULL;
    if (!handle) return;
    pthread_mutex_lock(&states_lock);
    /* link points at the pointer that leads to each node, so removing the head needs no special
       case. */
    for (link = &states; *link; link = &(*link)->next) {
        if ((*link)->handle == handle) { s = *link; *link = s->next; break; }
    }
    pthread_mutex_unlock(&states_lock);
    /* The state is unlinked first, since libcurl may hand out the same address again once the
       handle is freed. It is freed last, because libcurl still holds it as write data. */
    lib.easy_cleanup(handle);
    free(s);
}

int native_easy_setopt(void *handle, int option, void *value)
{
    struct handle_state *s = find_state(handle);
    if (!s) return E_BAD_FUNCTION_ARGUMENT;
    /* Both write options are stored here and not forwarded, which would replace the trampoline or
       its state pointer. */
    if (option == OPT_WRITEFUNCTION) { s->write_fn = (win_write_fn)value; return 0; }
    if (option == OPT_WRITEDATA) { s->write_data = value; return 0; }
    /* Low bits 0xFFFFFFFF arrive as -1, whatever the upper half of the register holds. */
    if (option < OPT_OBJECTPOINT) /* a Windows long: sign-extend its low 32 bits */
        return lib.easy_setopt(handle, option, (long)(int)(intptr_t)value);
    if (option < OPT_FUNCTIONPOINT || option >= OPT_OFF_T)
        return lib.easy_setopt(handle, option, value);
    return E_UNKNOWN_OPTION; /* other callbacks would need trampolines of their own */
}

int native_easy_perform(void *handle)
{
    return find_state(handle) ? lib.easy_perform(handle) : E_BAD_FUNCTION_ARGUMENT;
}

char *native_easy_escape(void *handle, const char *text, int length)
{
    return lib.easy_escape(handle, text, length);
}

int native_easy_getinfo(void *handle, int info, void *out)
{
    /* A native long is 8 bytes but the caller's is 4, so writing straight to out would overrun it.
       For example, 0x200002 masks to 0x200000 and takes this path. On failure out is left
       untouched. */
    if ((info & INFO_TYPEMASK) == INFO_LONG) {
        long value = 0;
        int rc = lib.easy_getinfo(handle, info, &value);
        if (rc == 0) *(int32_t *)out = (int32_t)value; /* Windows long* */
        return rc;
    }
    return lib.easy_getinfo(handle, info, out);
}

void native_free(void *p) { if (loaded) lib.free(p); }

const char *native_easy_strerror(int code)
{
    return loaded ? lib.easy_strerror(code) : "libcurl.so.4 not loaded";
}
