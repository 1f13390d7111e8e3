// fxhost's command line from outside: the first byte picks the command, the
// rest are its words, separated by NUL bytes. What parses keeps its limits.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/fxhost_arguments.h"
#include "host/image_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const Command command = Command(data[0] % 7);
    std::vector<std::string> words(1, "fxhost");
    words.emplace_back();
    for (size_t i = 1; i < size; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += char(data[i]);
    }
    std::vector<const char*> argv;
    for (const std::string& w : words)
        argv.push_back(w.c_str());
    Arguments args;
    std::string problem;
    const bool parsed = parseArguments(command, int(argv.size()), argv.data(), 1, &args, &problem);
    if (!parsed && problem.empty())
        __builtin_trap();  // every refusal says why
    if (parsed && !args.help) {
        if (args.width != 0 && !pictureSizeAllowed(args.width, args.height))
            __builtin_trap();
        if (args.frameRange && (args.lastFrame < args.firstFrame || args.lastFrame > kMaxFrame ||
                                args.lastFrame - args.firstFrame >= kMaxFrameCount))
            __builtin_trap();
        if (args.options.downsample < 1 || args.options.downsample > 16)
            __builtin_trap();
    }
    // The help does not depend on the words: once a command is enough.
    static bool helpSeen[7];
    if (!helpSeen[size_t(command)] && (commandHelp(command).empty() || commandUsage(command).empty()))
        __builtin_trap();
    helpSeen[size_t(command)] = true;
    return 0;
}
