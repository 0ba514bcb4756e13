#ifndef VELMORA_SUPPORT_CLEANUP_SIGNALS_H_
#define VELMORA_SUPPORT_CLEANUP_SIGNALS_H_

#include <pthread.h>

#include <csignal>

/// The signals that end the process by default and after which no temporary
/// file may stay behind: the handler of ReplacementFile removes them first.
/// Worker threads block them all, so that the handler runs on the main
/// thread. SIGXFSZ is not among them: it is ignored, so that a write past the
/// file-size limit fails with EFBIG and is cleaned up as any failed write.
/// SIGPIPE is: a reader that goes away (`| head`) ends the run as it ends any
/// program, by the signal, but never leaves a temporary file.
inline constexpr int kCleanupSignals[] = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGXCPU, SIGALRM,
                                          SIGVTALRM, SIGPROF, SIGUSR1, SIGUSR2, SIGPIPE};

/// Blocks the cleanup signals in the calling thread (a worker's first step).
inline void blockCleanupSignalsInThisThread() {
    sigset_t set;
    ::sigemptyset(&set);
    for (const int signalNumber : kCleanupSignals) ::sigaddset(&set, signalNumber);
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

#endif  // VELMORA_SUPPORT_CLEANUP_SIGNALS_H_
