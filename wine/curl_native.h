/* The Linux side of the libcurl adapter. Neither Wine's nor libcurl's headers
 * appear here, so the two never meet in one translation unit. */
#ifndef VARNEL_CURL_NATIVE_H
#define VARNEL_CURL_NATIVE_H

#include <stddef.h>
#include <stdint.h>

/* A Windows-ABI write callback, as the program registers it. */
typedef size_t (__attribute__((ms_abi)) *win_write_fn)(char *, size_t, size_t, void *);

int native_curl_load(void);
int native_global_init(long flags);
void native_global_cleanup(void);
void *native_easy_init(void);
void native_easy_cleanup(void *handle);
/* option and value as the Windows caller passed them (32-bit longs). */
int native_easy_setopt(void *handle, int option, void *value);
int native_easy_perform(void *handle);
char *native_easy_escape(void *handle, const char *text, int length);
int native_easy_getinfo(void *handle, int info, void *out);
void native_free(void *p);
const char *native_easy_strerror(int code);

#endif
