// fxhost: the command-line effect host.
//   fxhost demo OUT   writes a nested keyword object to OUT, reads it back and
//                     prints what was read to standard output.
// Exit status: 0 success, 1 failure, 2 bad usage.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/binary_file.h"
#include "foundation/keyword_object.h"
#include "foundation/scene_stream.h"
#include "host/demo_scene.h"
#include "host/host_session.h"

namespace {

int usage()
{
    std::fprintf(stderr, "usage: fxhost demo OUT\n");
    return 2;
}

int runDemo(const char* outPath)
{
    HostSession session;

    DemoScene scene;
    fillDemoScene(scene, 4);
    BinaryFile outFile(outPath);
    if (outFile.openWrite() != 0) {
        std::fprintf(stderr, "fxhost: cannot write %s\n", outPath);
        return 1;
    }
    bool lost;
    {
        FileStream writer(&scene);
        writer.setOutput(&outFile);
        scene.writeObject(writer);
        lost = writer.writeFailed();
    }
    // The last buffered bytes reach the file only now.
    if (outFile.close() != 0 || lost) {
        int error = outFile.writeError();
        std::fprintf(stderr, "fxhost: cannot write %s: %s\n", outPath, std::strerror(error != 0 ? error : EIO));
        return 1;
    }

    DemoScene copy;
    BinaryFile inFile(outPath);
    if (inFile.openRead() != 0) {
        std::fprintf(stderr, "fxhost: cannot read %s\n", outPath);
        return 1;
    }
    FileStream reader(&copy);
    reader.setInput(&inFile);
    if (readDemoScene(reader) != 0) {
        std::fprintf(stderr, "fxhost: %s: %s\n", outPath, sceneMessage());
        return 1;
    }
    std::string fileText;
    {
        inFile.close();
        if (inFile.openRead() != 0)
            return 1;
        char buffer[65536];
        size_t n;
        while ((n = inFile.read(buffer, sizeof buffer)) > 0)
            fileText.append(buffer, n);
    }

    // What was read, written again through host memory.
    PF_Handle handle = hostNewHandle(4096);
    if (!handle) {
        std::fprintf(stderr, "fxhost: out of memory\n");
        return 1;
    }
    std::string readText;
    {
        HandleStream writer(&copy);
        writer.setOutput(handle, 0);
        copy.writeObject(writer);
        const char* bytes = static_cast<const char*>(hostLockHandle(handle));
        readText.assign(bytes, writer.writePosition());
        hostUnlockHandle(handle);
    }
    hostDisposeHandle(handle);

    std::fwrite(readText.data(), 1, readText.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "fxhost: cannot write to standard output: %s\n", std::strerror(errno));
        return 1;
    }
    if (readText != fileText) {
        std::fprintf(stderr, "fxhost: what was read back differs from %s\n", outPath);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    if (std::strcmp(argv[1], "demo") == 0) {
        if (argc != 3)
            return usage();
        return runDemo(argv[2]);
    }
    return usage();
}
