/* Probe: FileProbe.cpp's operations with Linux calls (mmap, memcpy, munmap,
 * also on two threads at once and at a chosen place; pwrite; open, write,
 * close), for side-by-side reading with the Wine run.
 * Usage: file_probe <folder> [chunks]. Build: cc -O2 -pthread -o file_probe file_probe.c */
#define _GNU_SOURCE
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

/* Unsigned int, so products with a chunk count are widened to size_t or off_t first; in 32 bits,
   2048 chunks of 2 MiB would wrap to 0. */
#define CHUNK (2u << 20)

/* Milliseconds on a clock that wall-time changes don't move; only the difference of two readings
   means anything. */
static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static int cmp(const void* a, const void* b)
{
    double x = *(const double*)a, y = *(const double*)b;
    /* Comparing rather than subtracting keeps fractions: 0.3 ms apart would truncate to 0 as an
       int and count as equal. */
    return (x > y) - (x < y);
}

/* Sorts `ms` in place, so the per-chunk order is gone afterwards. Needs at least one entry; with n
   = 64 the median is entry 32 and the p95 entry 60. */
static void report(const char* what, double* ms, int n)
{
    qsort(ms, n, sizeof *ms, cmp);
    printf("%-42s median %7.3f ms  p95 %7.3f ms  (%d)\n", what, ms[n / 2], ms[n * 95 / 100], n);
}

static int presized(const char* path, size_t size)
{
    /* A leftover of an aborted run goes first, since O_EXCL refuses an existing file. ftruncate
       then sets the full length without writing data; touching a view beyond the file's end would
       raise SIGBUS. */
    unlink(path);
    int fd = open(path, O_RDWR | O_CREAT | O_EXCL, 0644);
    if (fd < 0 || ftruncate(fd, size) != 0) exit(2);
    return fd;
}

struct copier {
    int fd, first, chunks;
    const char* buffer;
    double* ms; /* one per chunk of this thread */
};

static void* copy_every_other_chunk(void* argument)
{
    struct copier* c = argument;
    /* `i` is the chunk's place in the file, `n` the slot in this thread's own part of the times. */
    for (int i = c->first, n = 0; i < c->chunks; i += 2, ++n) {
        double t0 = now();
        void* view = mmap(NULL, CHUNK, PROT_READ | PROT_WRITE, MAP_SHARED, c->fd, (off_t)i * CHUNK);
        memcpy(view, c->buffer, CHUNK);
        munmap(view, CHUNK);
        c->ms[n] = now() - t0;
    }
    return NULL;
}

/* Two threads copying into views of one file at the same time; fills `ms`
 * (chunks entries). */
static void copy_on_two_threads(const char* buffer, int chunks, double* ms)
{
    int fd = presized("probe-two.tmp", (size_t)chunks * CHUNK);
    /* The first part is rounded up for odd counts: of 5 chunks, thread 0 takes 0, 2, 4 into slots
       0-2 and thread 1 takes 1, 3 into slots 3-4, so the threads share no slot. */
    struct copier copiers[2] = {{fd, 0, chunks, buffer, ms},
                                {fd, 1, chunks, buffer, ms + (chunks + 1) / 2}};
    pthread_t threads[2];
    for (int i = 0; i < 2; ++i)
        pthread_create(&threads[i], NULL, copy_every_other_chunk, &copiers[i]);
    /* The threads use `copiers` on this stack frame and the open file, so both must end before the
       close and the return. */
    for (int i = 0; i < 2; ++i) pthread_join(threads[i], NULL);
    close(fd);
    unlink("probe-two.tmp");
}

/* Map, copy and unmap every chunk with the view `past` bytes beyond a 2 MiB
 * boundary inside a reserved region, as Wine maps views (MAP_FIXED over its
 * reservation); fills `ms` (chunks entries). */
static void copy_into_placed_views(const char* buffer, int chunks, size_t past, double* ms)
{
    int fd = presized("probe-placed.tmp", (size_t)chunks * CHUNK);
    /* Three chunks leave room for rounding up (less than one), the view (one) and `past`, which
       must be a multiple of the page size and at most one chunk. */
    char* reserved = mmap(NULL, 3 * CHUNK, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reserved == MAP_FAILED) exit(3);
    /* Rounds up to the next 2 MiB boundary: 0x7f0000123000 becomes 0x7f0000200000, and `past` is
       added after that. */
    char* place = (char*)(((size_t)reserved + CHUNK - 1) & ~(size_t)(CHUNK - 1)) + past;
    for (int i = 0; i < chunks; ++i) {
        double t0 = now();
        /* MAP_FIXED silently replaces whatever is mapped there, which is harmless only inside the
           region reserved above. */
        void* view = mmap(place, CHUNK, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd,
                          (off_t)i * CHUNK);
        memcpy(view, buffer, CHUNK);
        /* Replacing the view with an inaccessible mapping, not munmap, keeps the address range
           held for the next round; its cost is part of the time. */
        mmap(place, CHUNK, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1,
             0);
        ms[i] = now() - t0;
    }
    munmap(reserved, 3 * CHUNK);
    close(fd);
    unlink("probe-placed.tmp");
}

int main(int argc, char** argv)
{
    if (argc < 2 || chdir(argv[1]) != 0) return 1;
    int chunks = argc > 2 ? atoi(argv[2]) : 64;
    char* buffer = malloc(CHUNK);
    /* Also touches the source pages, so the first timed copy doesn't pay for faulting them in. */
    memset(buffer, 'x', CHUNK);
    double *map = calloc(chunks, sizeof(double)), *copy = calloc(chunks, sizeof(double));
    double *unmap = calloc(chunks, sizeof(double)), *whole = calloc(chunks, sizeof(double));
    double *write_ms = calloc(chunks, sizeof(double)), resume[100];

    int fd = presized("probe-view.tmp", (size_t)chunks * CHUNK);
    for (int i = 0; i < chunks; ++i) {
        double t0 = now();
        void* view = mmap(NULL, CHUNK, PROT_READ | PROT_WRITE, MAP_SHARED, fd, (off_t)i * CHUNK);
        double t1 = now();
        memcpy(view, buffer, CHUNK);
        double t2 = now();
        munmap(view, CHUNK);
        double t3 = now();
        /* The parts add up to `whole` for each chunk, but their medians need not, as each array is
           sorted by itself. */
        map[i] = t1 - t0, copy[i] = t2 - t1, unmap[i] = t3 - t2, whole[i] = t3 - t0;
    }
    close(fd);
    unlink("probe-view.tmp");

    fd = presized("probe-write.tmp", (size_t)chunks * CHUNK);
    for (int i = 0; i < chunks; ++i) {
        double t0 = now();
        if (pwrite(fd, buffer, CHUNK, (off_t)i * CHUNK) != CHUNK) return 3;
        write_ms[i] = now() - t0;
    }
    close(fd);
    unlink("probe-write.tmp");

    for (int i = 0; i < 100; ++i) {
        double t0 = now();
        /* The first round creates the file, the later ones truncate it. Nothing is synced, so the
           time covers the calls, not the data's arrival on disk. */
        int r = open("probe-resume.cfg", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (r < 0 || write(r, buffer, 1024) != 1024) return 4;
        close(r);
        resume[i] = now() - t0;
    }
    unlink("probe-resume.cfg");

    report("view: mmap", map, chunks);
    report("view: copy 2 MiB", copy, chunks);
    report("view: munmap", unmap, chunks);
    report("view: map + copy + unmap", whole, chunks);
    /* Reused by the three runs below: each fills every entry anew, and must be reported before the
       next overwrites it. */
    double* two = calloc(chunks, sizeof(double));
    copy_on_two_threads(buffer, chunks, two);
    report("view: the same on two threads at once", two, chunks);
    copy_into_placed_views(buffer, chunks, 0, two);
    report("view placed on a 2 MiB boundary", two, chunks);
    copy_into_placed_views(buffer, chunks, 64 << 10, two);
    report("view placed 64 KiB past a 2 MiB boundary", two, chunks);
    report("positioned pwrite 2 MiB", write_ms, chunks);
    report("resume file rewrite 1024 bytes", resume, 100);
    return 0;
}
