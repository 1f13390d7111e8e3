/*
 * Creates temporary files and keeps a list of their paths, so that those still noted can be
 * unlinked in one sweep, even from a signal handler. Creating a file notes its path, forgetting
 * clears the note's live flag, and the sweep unlinks what is still live. Writers take turns
 * through a mutex, while the sweep relies on the atomic list head and flags alone.
 */
#include "foundation/temporary_files.h"

#include "foundation/allocate.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

// One noted path. A watched copy never frees its notes, so that a handler
// walking them never meets freed memory; a forgotten one's room is reused.
struct Note {
    std::atomic<bool> live{false};
    Note* next = nullptr;
    size_t room = 0;
    char* path = nullptr;
};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<Note*>::is_always_lock_free,
              "a signal handler reads the notes");

std::atomic<Note*> notes{nullptr};
std::mutex notesLock;  // writers only: the handler takes no lock
std::atomic<bool> watched{false};

// A copy that nobody watches (a plug-in's, which may be unloaded) frees its
// notes with itself: no handler walks them.
struct UnwatchedNotesFreed {
    ~UnwatchedNotesFreed()
    {
        if (watched.load())
            return;
        std::lock_guard<std::mutex> lock(notesLock);
        for (Note* n = notes.exchange(nullptr); n;) {
            Note* next = n->next;
            std::free(n->path);
            delete n;
            n = next;
        }
    }
} unwatchedNotesFreed;

thread_local int holdDepth = 0;
thread_local sigset_t heldFrom;

void note(const char* path)
{
    const size_t length = std::strlen(path) + 1;
    std::lock_guard<std::mutex> lock(notesLock);
    Note* n = notes.load(std::memory_order_acquire);
    // First fit: a dead note serves again if its room, which counts the NUL, suffices; a path of
    // 20 characters needs 21.
    while (n && (n->live.load(std::memory_order_relaxed) || n->room < length))
        n = n->next;
    if (!n) {
        auto fresh = std::make_unique<Note>();
        fresh->path = static_cast<char*>(std::malloc(length));
        if (!fresh->path)
            throwBadAllocation();
        fresh->room = length;
        fresh->next = notes.load(std::memory_order_relaxed);
        n = fresh.release();
        // Published with path and room set but live still false, so a walker skips it until the
        // text is copied.
        notes.store(n, std::memory_order_release);
    }
    std::memcpy(n->path, path, length);
    // The release order makes the copied path visible to whoever sees the flag set.
    n->live.store(true, std::memory_order_release);
}

}  // namespace

int makeTemporaryFile(char* pattern)
{
    // A handler on this thread between mkstemp and the note would miss the new file.
    SignalsHeld held;
    const int fd = ::mkstemp(pattern);
    if (fd < 0)
        return -1;
    try {
        note(pattern);
    } catch (...) {
        ::close(fd);
        ::unlink(pattern);
        throw;
    }
    return fd;
}

// Drops the note only; the file itself stays on disk.
void forgetTemporaryFile(const char* path)
{
    std::lock_guard<std::mutex> lock(notesLock);
    for (Note* n = notes.load(std::memory_order_acquire); n; n = n->next)
        if (n->live.load(std::memory_order_relaxed) && std::strcmp(n->path, path) == 0) {
            n->live.store(false, std::memory_order_release);
            return;
        }
}

void removeTemporaryFiles()
{
    for (Note* n = notes.load(std::memory_order_acquire); n; n = n->next)
        if (n->live.exchange(false, std::memory_order_acq_rel))
            ::unlink(n->path);
}

void watchTemporaryFiles()
{
    watched.store(true);
}

bool temporaryFilesWatched()
{
    return watched.load();
}

SignalsHeld::SignalsHeld()
{
    // Only the outermost holder saves the mask; a nested one would overwrite heldFrom with the
    // blocked mask.
    if (holdDepth++ > 0)
        return;
    sigset_t held;
    sigfillset(&held);
    // A fault raised while its signal is blocked has undefined results, so these stay deliverable.
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS})
        sigdelset(&held, fault);
    ::pthread_sigmask(SIG_BLOCK, &held, &heldFrom);
}

SignalsHeld::~SignalsHeld()
{
    if (--holdDepth == 0)
        ::pthread_sigmask(SIG_SETMASK, &heldFrom, nullptr);
}
