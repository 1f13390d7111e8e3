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

// Only async-signal-safe calls: the command may be anywhere, inside the
// allocator too.
void endNow(int)
{
    const int signal = caught != 0 ? int(caught) : SIGTERM;
    removeTemporaryFiles();
    static const char line[] = "fxhost: interrupted\n";
    if (::write(STDERR_FILENO, line, sizeof line - 1) < 0) {
        // Nothing more to say.
    }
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
        endNow(signal);
    }
    errno = saved;
}

}  // namespace

void catchInterrupts()
{
    if (!deadlineMade) {
        struct sigaction action {};
        action.sa_handler = endNow;
        sigfillset(&action.sa_mask);
        ::sigaction(kDeadlineSignal, &action, nullptr);
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = kDeadlineSignal;
        event.sigev_notify_thread_id = ::gettid();
        deadlineMade = ::timer_create(CLOCK_MONOTONIC, &event, &deadline) == 0;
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
