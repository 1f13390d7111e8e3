/*
 * Tries the command line's values on a throwaway plug-in in a forked child, which sends any usage
 * problem back through a pipe. valuesTaken silences the child's standard streams, puts the system
 * call filter in place and only then runs verdict, which loads and sets up the plug-in and applies
 * the values. The parent reads until end of file, reaps the child and takes an empty text as
 * acceptance. A failure that is no usage problem must therefore come back as an empty string. The
 * filter only holds for calls made after it, so it has to precede the loading of the plug-in.
 */
#include "host/value_check.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

#include "host/composition.h"
#include "host/effect_host.h"
#include "host/fxhost_commands.h"
#include "host/fxhost_plugin.h"
#include "host/fxhost_values.h"
#include "host/project_file.h"

namespace {

// From here on every call that makes, removes, renames or changes a file,
// and every open for writing, fails with EROFS. False when the system
// cannot do that.
bool forbidWriting()
{
#if defined(__x86_64__)
    // The errno travels in the low 16 bits of the filter's answer; the call is not run and its
    // caller sees EROFS, as on a read-only mount.
    const uint32_t refused = SECCOMP_RET_ERRNO | (EROFS & SECCOMP_RET_DATA);
    // O_RDONLY is 0, so a plain read has none of these bits, and one of them is enough to refuse
    // an open.
    const uint32_t writing = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND;
    // openat2 keeps its flags in a structure behind a pointer, which a filter cannot follow, and
    // io_uring can open files without a system call of their own, so both are refused outright.
    const uint32_t changing[] = {
        SYS_creat,     SYS_mkdir,      SYS_mkdirat,      SYS_rmdir,     SYS_unlink,        SYS_unlinkat,
        SYS_rename,    SYS_renameat,   SYS_renameat2,    SYS_link,      SYS_linkat,        SYS_symlink,
        SYS_symlinkat, SYS_truncate,   SYS_ftruncate,    SYS_fallocate, SYS_chmod,         SYS_fchmod,
        SYS_fchmodat,  SYS_chown,      SYS_fchown,       SYS_lchown,    SYS_fchownat,      SYS_mknod,
        SYS_mknodat,   SYS_utime,      SYS_utimes,       SYS_utimensat, SYS_futimesat,     SYS_setxattr,
        SYS_lsetxattr, SYS_fsetxattr,  SYS_removexattr,  SYS_lremovexattr, SYS_fremovexattr, SYS_openat2,
        SYS_io_uring_setup, SYS_open_by_handle_at,
    };
    enum Label { kRefused, kOpen, kOpenAt, kLabels };
    std::vector<sock_filter> program;
    std::vector<std::pair<size_t, Label>> jumps;
    auto jumpIf = [&](uint16_t test, uint32_t value, Label to) {
        jumps.emplace_back(program.size(), to);
        program.push_back(BPF_JUMP(BPF_JMP | test | BPF_K, value, 0, 0));
    };
    auto load = [&](size_t offset) { program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, uint32_t(offset))); };
    auto answer = [&](uint32_t action) { program.push_back(BPF_STMT(BPF_RET | BPF_K, action)); };
    size_t labels[kLabels];

    // Call numbers only have meaning for one architecture, so this test comes before the number is
    // read; a match jumps over the kill.
    load(offsetof(seccomp_data, arch));
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0));
    answer(SECCOMP_RET_KILL_PROCESS);
    load(offsetof(seccomp_data, nr));
    jumpIf(BPF_JGE, 0x40000000u, kRefused);  // the x32 calls
    for (uint32_t call : changing)
        jumpIf(BPF_JEQ, call, kRefused);
    jumpIf(BPF_JEQ, SYS_open, kOpen);
    jumpIf(BPF_JEQ, SYS_openat, kOpenAt);
    answer(SECCOMP_RET_ALLOW);
    // The open flags: the low word of the second or third argument.
    labels[kOpen] = program.size();
    load(offsetof(seccomp_data, args) + 1 * sizeof(uint64_t));
    jumpIf(BPF_JSET, writing, kRefused);
    answer(SECCOMP_RET_ALLOW);
    labels[kOpenAt] = program.size();
    load(offsetof(seccomp_data, args) + 2 * sizeof(uint64_t));
    jumpIf(BPF_JSET, writing, kRefused);
    answer(SECCOMP_RET_ALLOW);
    labels[kRefused] = program.size();
    answer(refused);
    // A jump counts from the instruction after it, hence the 1: the x32 test at index 4 aims at
    // the refusal at index 52 and gets 47. The field is one byte, so a longer list must keep every
    // distance within 255.
    for (const auto& jump : jumps)
        program[jump.first].jt = uint8_t(labels[jump.second] - jump.first - 1);

    sock_fprog filter{uint16_t(program.size()), program.data()};
    // Without the no-new-privileges bit an ordinary process may not install a filter, so it is set
    // first.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
#else
    return false;
#endif
}

// The plug-in set up as the command sets it up (its composition without its
// pictures), and the command line's values given to a fresh instance. The
// usage problem, or empty.
std::string verdict(const Arguments& args, const Project& project)
{
    std::unique_ptr<EffectPlugin> plugin = args.command == Command::Editor ? loadFrontEnd(args) : loadPlugin(args);
    if (!plugin)
        return std::string();
    // A composition given on the command line wins over the project's; with neither, no file is
    // read.
    const std::string compPath = !args.comp.empty()          ? args.comp
                                 : !project.comp.empty() ? project.resolve(project.comp)
                                                         : std::string();
    auto comp = std::make_unique<Composition>();
    std::string text, problem;
    HostFileError error;
    if (!compPath.empty() && (!readWholeFile(compPath, &text, &problem) || !comp->read(text, compPath, &error)))
        return std::string();
    comp->ensureEffectLayer();
    plugin->setComposition(std::move(comp));
    if (plugin->globalSetup().result != PF_Err_NONE || plugin->paramsSetup().result != PF_Err_NONE)
        return std::string();
    EffectInstance instance(*plugin);
    Project out;
    bool unreadable = false;
    if (!applyOptions(args, instance, &out, &problem, &unreadable, false))
        return unreadable ? std::string() : problem;
    ParamValue value;
    if (args.command == Command::Change && changedParameter(args, plugin->params(), &value, &problem) < 0)
        return problem;
    return std::string();
}

}  // namespace

bool valuesTaken(const Arguments& args, const Project& project, std::string* problem)
{
    if (args.sets.empty() && args.keys.empty() && args.layers.empty() && args.param.empty())
        return true;
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return true;
    // Text still in the stdio buffers would be copied into the child and could come out twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // This opens for writing, which the filter would refuse, so it has to come before
        // forbidWriting.
        const int quiet = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        for (int fd = 0; fd <= 2; ++fd)
            ::dup2(quiet, fd);
        const std::string found = forbidWriting() ? verdict(args, project) : std::string();
        size_t done = 0;
        while (done < found.size()) {
            const ssize_t n = ::write(channel[1], found.data() + done, found.size() - done);
            if (n <= 0)
                break;
            done += size_t(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string found;
    char buffer[4096];
    for (;;) {
        // End of file comes only when both write ends are closed: the parent's above, the child's
        // at its exit. After a failed fork nothing is read and the values pass.
        const ssize_t n = child > 0 ? ::read(channel[0], buffer, sizeof buffer) : 0;
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        found.append(buffer, size_t(n));
    }
    ::close(channel[0]);
    int status;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    *problem = found;
    return found.empty();
}
