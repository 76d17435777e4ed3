/* Preloaded into 32-bit processes under qemu-user (scripts/setup-emulation.sh).
 * qemu puts trapno -1 into the signal context of a SIGSEGV; 32-bit Wine
 * reads the trap number to tell a page fault from other traps, and with -1
 * turns every access violation into an illegal-instruction exception (guard
 * pages and write watches stop working too). This wraps the SIGSEGV handler
 * that the program installs and gives it trap 14, a page fault, as a real
 * CPU would. Built without the C runtime's start files: libc only. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stddef.h>
#include <ucontext.h>

enum { kPageFault = 14 };

typedef int (*SigactionFn)(int, const struct sigaction *, struct sigaction *);
typedef void (*InfoHandler)(int, siginfo_t *, void *);

static InfoHandler programHandler;

static void WithPageFaultTrap(int signal, siginfo_t *info, void *context)
{
    ucontext_t *uc = context;
    if (uc && uc->uc_mcontext.gregs[REG_TRAPNO] == -1)
        uc->uc_mcontext.gregs[REG_TRAPNO] = kPageFault;
    programHandler(signal, info, context);
}

int sigaction(int signal, const struct sigaction *action, struct sigaction *old)
{
    static SigactionFn next;
    if (!next)
        next = (SigactionFn)dlsym(RTLD_NEXT, "sigaction");
    if (signal != SIGSEGV || !action || !(action->sa_flags & SA_SIGINFO))
        return next(signal, action, old);
    struct sigaction wrapped = *action;
    programHandler = action->sa_sigaction;
    wrapped.sa_sigaction = WithPageFaultTrap;
    return next(signal, &wrapped, old);
}
