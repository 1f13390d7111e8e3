// demo: a nested keyword object written to a file, read back and printed.
// The file is replaced only once what was written reads back whole.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/binary_file.h"
#include "foundation/scene_stream.h"
#include "host/demo_scene.h"
#include "host/fxhost_commands.h"
#include "host/host_memory.h"
#include "host/host_session.h"
#include "host/output_files.h"

int runDemo(const Arguments& args)
{
    // For this command the plugin argument carries the output path.
    const std::string& outPath = args.plugin;
    std::string problem;
    // The scene text goes to standard output at the end, so the file cannot go there too.
    if (OutputFiles::isStandardOutput(outPath))
        return usage(outPath + " is standard output, where demo prints what it read", args);
    if (!OutputFiles::check(outPath, &problem))
        return failed(problem);
    HostSession session;

    DemoScene scene;
    fillDemoScene(scene, 4);
    OutputFiles outputs;
    std::string temporary;
    // All writing and reading back uses the temporary path. Each early return below comes before
    // commit(), so outPath is not replaced on failure.
    if (!outputs.reserve(outPath, &temporary, &problem))
        return failed(problem);
    BinaryFile outFile(temporary.c_str());
    if (outFile.openWrite() != 0)
        return failed("cannot write " + outPath + ": " + std::strerror(errno));
    bool lost;
    {
        FileStream writer(&scene);
        writer.setOutput(&outFile);
        scene.writeObject(writer);
        // Must be asked while the writer still exists; the block ends it before the file is
        // closed.
        lost = writer.writeFailed();
    }
    // The last buffered bytes reach the file only now.
    if (outFile.close() != 0 || lost) {
        int error = outFile.writeError();
        // EIO stands in when the file recorded no error number, so the message still names an
        // error.
        return failed("cannot write " + outPath + ": " + std::strerror(error != 0 ? error : EIO));
    }

    DemoScene copy;
    BinaryFile inFile(temporary.c_str());
    if (inFile.openRead() != 0)
        return failed("cannot read back " + outPath);
    FileStream reader(&copy);
    reader.setInput(&inFile);
    if (readDemoScene(reader) != 0)
        return failed(outPath + ": " + sceneMessage());
    std::string fileText;
    {
        // Reopening starts again at the first byte, since the scene reader has already consumed
        // the file.
        inFile.close();
        if (inFile.openRead() != 0)
            return failed("cannot read back " + outPath);
        char buffer[65536];
        size_t n;
        while ((n = inFile.read(buffer, sizeof buffer)) > 0)
            fileText.append(buffer, n);
    }

    // What was read, written again through host memory.
    PF_Handle handle = hostNewHandle(4096);
    if (!handle)
        return failed("out of memory");
    std::string readText;
    {
        HandleStream writer(&copy);
        writer.setOutput(handle, 0);
        copy.writeObject(writer);
        const char* bytes = static_cast<const char*>(hostLockHandle(handle));
        // The bytes are copied while the handle is locked, and the length comes from the writer
        // because the handle may be larger than the text.
        readText.assign(bytes, writer.writePosition());
        hostUnlockHandle(handle);
    }
    hostDisposeHandle(handle);

    // Equal text shows that the copy holds everything the file does, as far as writeObject()
    // writes it.
    if (readText != fileText)
        return failed("what was read back differs from what was written to " + outPath);
    std::fwrite(readText.data(), 1, readText.size(), stdout);
    // A failed print also ends the run before the commit.
    if (!standardOutputWritten())
        return 1;
    if (!outputs.commit(&problem))
        return failed(problem);
    return 0;
}
