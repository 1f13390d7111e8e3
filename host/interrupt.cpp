#include "host/interrupt.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <initializer_list>

#include "foundation/temporary_files.h"

#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

namespace {

// What the command still does this long after the first signal, inside one
// allocation, a library's read or a render that asks nothing, is cut short.
constexpr long kUnwindNanoseconds = 300L * 1000 * 1000;
// The alarm of the deadline, sent to the thread that runs the command: the
// one that holds signals while its temporary files are renamed.
constexpr int kDeadlineSignal = SIGALRM;

volatile std::sig_atomic_t caught = 0;
timer_t deadline;
bool deadlineMade = false;

void armDeadline(long nanoseconds)
{
    if (!deadlineMade)
        return;
    itimerspec when{};
    when.it_value.tv_sec = nanoseconds / 1000000000L;
    when.it_value.tv_nsec = nanoseconds % 1000000000L;
    ::timer_settime(deadline, 0, &when, nullptr);
}

// Only async-signal-safe calls from here on: the command may be anywhere,
// inside the allocator too.
[[noreturn]] void endBy(int signal)
{
    removeTemporaryFiles();
    struct sigaction course {};
    course.sa_handler = SIG_DFL;
    sigemptyset(&course.sa_mask);
    ::sigaction(signal, &course, nullptr);
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, signal);
    ::sigprocmask(SIG_UNBLOCK, &ending, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

[[noreturn]] void endInterrupted()
{
    static const char line[] = "fxhost: interrupted\n";
    if (::write(STDERR_FILENO, line, sizeof line - 1) < 0) {
        // Nothing more to say.
    }
    endBy(caught != 0 ? int(caught) : SIGTERM);
}

// Another SIGALRM is none of the deadline's business.
void deadlineReached(int, siginfo_t* info, void*)
{
    if (deadlineMade && info->si_code == SI_TIMER && info->si_value.sival_ptr == &deadline)
        endInterrupted();
}

void noteInterruption(int signal)
{
    const int saved = errno;
    if (caught == 0) {
        caught = signal;
        armDeadline(kUnwindNanoseconds);
    } else if (deadlineMade) {
        // A second one ends the process at once.
        armDeadline(1);
    } else {
        endInterrupted();
    }
    errno = saved;
}

}  // namespace

void catchInterrupts()
{
    // A reader that went away is a failed write, not the end of the process.
    std::signal(SIGPIPE, SIG_IGN);
    if (!deadlineMade) {
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = kDeadlineSignal;
        event.sigev_value.sival_ptr = &deadline;
        event.sigev_notify_thread_id = ::gettid();
        deadlineMade = ::timer_create(CLOCK_MONOTONIC, &event, &deadline) == 0;
        struct sigaction action {};
        action.sa_sigaction = deadlineReached;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigfillset(&action.sa_mask);
        ::sigaction(kDeadlineSignal, &action, nullptr);
        // The files this process writes are removed when it ends that way.
        watchTemporaryFiles();
    }
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        action.sa_handler = noteInterruption;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
    // The other signals that end a process end it at once, the temporary
    // files removed first. The faults of the code itself are left to their
    // own course (and to the sanitizers).
    struct sigaction atOnce {};
    atOnce.sa_handler = endBy;
    sigfillset(&atOnce.sa_mask);
    for (int signal : {SIGQUIT, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSTKFLT, SIGIO, SIGPWR})
        ::sigaction(signal, &atOnce, nullptr);
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        ::sigaction(signal, &atOnce, nullptr);
}

int interruption()
{
    return caught;
}

void endByInterruption()
{
    const int signal = caught != 0 ? int(caught) : SIGTERM;
    std::signal(signal, SIG_DFL);
    ::raise(signal);
    std::_Exit(128 + signal);
}
