#include "host/interrupt.h"

#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t caught = 0;

void noteInterruption(int signal)
{
    caught = signal;
    // The next one takes its default course.
    for (int each : {SIGINT, SIGTERM, SIGHUP})
        std::signal(each, SIG_DFL);
}

}  // namespace

void catchInterrupts()
{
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
