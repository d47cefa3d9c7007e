#pragma once

// Temporary files that must not outlive the program when a signal ends it (a rewrite's new
// content beside its target can be hundreds of megabytes), and the stretch of a rewrite in
// place during which no catchable signal may end it. When a signal whose default action
// ends the program arrives (SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
// SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO, SIGPWR), the registered files are removed
// first and the program then ends by the signal as it would have; while a HoldFatalSignals
// lives on any thread, the end waits until the last one is gone. A program that handles
// SIGINT or SIGTERM itself (a command line that stops at the next safe point) keeps its
// handler, and the files go the usual way; an ignored signal stays ignored. Works from any
// thread.

namespace txt::platform {

/// Registers a file to remove when a signal ends the program; gives its slot, or -1 when
/// every slot is taken or the path is too long (the file then stays unguarded).
int RemoveOnInterrupt(const char* path);
/// Ends the registration of a slot given by RemoveOnInterrupt.
void KeepOnInterrupt(int slot);

/// While it lives, a signal that would end the program waits: it ends the program when the
/// last HoldFatalSignals of the process is gone (SIGKILL, which nothing can hold, is what
/// the rewrite journal is for).
class HoldFatalSignals {
public:
    HoldFatalSignals();
    ~HoldFatalSignals();
    HoldFatalSignals(const HoldFatalSignals&) = delete;
    HoldFatalSignals& operator=(const HoldFatalSignals&) = delete;
};

/// Makes a write to a closed pipe fail with EPIPE instead of ending the program (a
/// command's output piped into `head`): the failure is then reported as any other.
void IgnoreBrokenPipes();

}  // namespace txt::platform

namespace txt::platform {

/// A point where a test may stop the program to kill it there: when the environment
/// variable TXTSPLITTER_STOP_AT names `point`, the process stops itself (SIGSTOP) and goes
/// on only if continued. Nothing otherwise.
void StopPoint(const char* point);

}  // namespace txt::platform
