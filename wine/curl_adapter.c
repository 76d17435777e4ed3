/* Windows side of the libcurl adapter: the functions its export list names.
 * They run with the Windows calling convention and forward to curl_native.c. */
#include <windef.h>
#include <winbase.h>
#include "curl_native.h"

/* Windows long is 32 bits: only the low half of the register is meaningful. */
static long win_long(LONG_PTR value) { return (long)(int)value; }

int __cdecl win_curl_global_init(LONG_PTR flags)
{
    if (!native_curl_load()) return 2; /* CURLE_FAILED_INIT */
    return native_global_init(win_long(flags));
}

void __cdecl win_curl_global_cleanup(void) { native_global_cleanup(); }

void *__cdecl win_curl_easy_init(void)
{
    if (!native_curl_load()) return NULL;
    return native_easy_init();
}

void __cdecl win_curl_easy_cleanup(void *handle) { native_easy_cleanup(handle); }

int __cdecl win_curl_easy_setopt(void *handle, LONG_PTR option, void *value)
{
    return native_easy_setopt(handle, (int)option, value);
}

int __cdecl win_curl_easy_perform(void *handle) { return native_easy_perform(handle); }

char *__cdecl win_curl_easy_escape(void *handle, const char *text, LONG_PTR length)
{
    return native_easy_escape(handle, text, (int)length);
}

int __cdecl win_curl_easy_getinfo(void *handle, LONG_PTR info, void *out)
{
    return native_easy_getinfo(handle, (int)info, out);
}

void __cdecl win_curl_free(void *p) { native_free(p); }

const char *__cdecl win_curl_easy_strerror(LONG_PTR code)
{
    return native_easy_strerror((int)code);
}
