/* The Linux side of the zziplib adapter; no Wine or zziplib headers here.
 * The directory entry struct (three ints and a pointer) has the same layout
 * in Windows and Linux 64-bit code, so it passes through unchanged. */
#ifndef VARNEL_ZZIP_NATIVE_H
#define VARNEL_ZZIP_NATIVE_H

#include <stddef.h>

int native_zzip_load(void);
void *native_dir_open(const char *unix_path, int *error);
int native_dir_read(void *dir, void *dirent);
int native_dir_stat(void *dir, const char *name, void *stat, int flags);
void *native_file_open(void *dir, const char *name, int flags);
long long native_file_read(void *file, void *buffer, size_t length);
int native_file_close(void *file);
int native_dir_close(void *dir);

#endif
