// fxhost: the command-line effect host. `fxhost help` lists the commands,
// `fxhost help COMMAND` (or `fxhost COMMAND --help`) a command's options;
// host/fxhost_arguments.cpp holds the command line, host/command_*.cpp the
// commands over what they share (host/fxhost_commands.h). Plug-ins get their
// answers and scripts through FXHOST_UI_SCRIPT (see platform/win/ui_script.h)
// and the engine's diagnostics switch through LUMO_VERBOSE
// (foundation/diagnostics.h).
//
// Exit status: 0 success, 1 failure (the plug-in's error, a damaged or
// unreadable file, a file that cannot be written, out of memory), 2 bad
// usage; a write to a closed pipe is a failure. An interrupted command
// (SIGINT, SIGTERM, SIGHUP) drops what it wrote and ends by its signal; any
// other signal that ends a process removes its temporary files first.

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "editor/editor_setup.h"
#include "foundation/diagnostics.h"
#include "host/fxhost_arguments.h"
#include "host/fxhost_commands.h"
#include "host/interrupt.h"

namespace {

bool printed(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    return standardOutputWritten();
}

// A home folder that is named but not there is an error: the engine keeps
// its presets and preferences below it and makes nothing above it.
bool homeFolderExists()
{
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == 0)
        return true;
    struct stat info;
    if (::stat(home, &info) == 0 && S_ISDIR(info.st_mode))
        return true;
    failed(std::string("the home folder ") + home + " does not exist");
    return false;
}

int runCommand(const Arguments& args)
{
    if (args.command == Command::Demo)
        return runDemo(args);
    if (!homeFolderExists())
        return 1;
    if (args.command == Command::Info)
        return runInfo(args);
    return runInstance(args);
}

// --verbose may stand anywhere, before the command too: takes it out of the
// words and answers how often it was given.
int takeVerbose(int* argc, char** argv)
{
    int verbose = 0, kept = 1;
    for (int i = 1; i < *argc; ++i) {
        if (std::strcmp(argv[i], "--verbose") == 0)
            ++verbose;
        else
            argv[kept++] = argv[i];
    }
    *argc = kept;
    return verbose;
}

// `fxhost --help`, `fxhost help` and `fxhost help COMMAND`.
int showHelp(int argc, char** argv)
{
    if (std::strcmp(argv[1], "help") != 0 || argc == 2)
        return printed(overviewText()) ? 0 : 1;
    if (argc > 3)
        return usageError("help takes one command", usageText());
    Command command;
    if (!commandNamed(argv[2], &command))
        return usageError(std::string("unknown command \"") + argv[2] + "\"", usageText());
    return printed(commandHelp(command)) ? 0 : 1;
}

int run(int argc, char** argv)
{
    catchInterrupts();
    const int verbose = takeVerbose(&argc, argv);
    if (verbose > 1)
        return usageError("option --verbose is given twice", usageText());
    if (verbose)
        ::setenv(kVerboseVariable, "1", 1);
    else
        ::unsetenv(kVerboseVariable);

    if (argc < 2)
        return usageError("no command given", usageText());
    const std::string word = argv[1];
    if (word == "--help" || word == "-h" || word == "help")
        return showHelp(argc, argv);
    Command command;
    if (!commandNamed(word, &command))
        return usageError("unknown command \"" + word + "\"", usageText());
    Arguments args;
    std::string problem;
    if (!parseArguments(command, argc, argv, 2, &args, &problem))
        return usageError(problem, "usage: " + commandUsage(command));
    if (args.help)
        return printed(commandHelp(command)) ? 0 : 1;
    args.verbose = verbose != 0;
    return runCommand(args);
}

}  // namespace

int main(int argc, char** argv)
{
    setUpEditor();
    int status;
    try {
        status = run(argc, argv);
    } catch (const std::bad_alloc&) {
        status = failed("out of memory");
    } catch (const std::exception& e) {
        status = failed(std::string("unexpected failure: ") + e.what());
    } catch (...) {
        status = failed("unexpected failure");
    }
    if (interruption() != 0) {
        failed("interrupted");
        std::fflush(nullptr);
        endByInterruption();
    }
    return status;
}
