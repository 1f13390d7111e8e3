// The host's own files from outside: a composition or a project (chosen by
// HOST_FILE), read from the bytes and, when it reads, written again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/composition.h"
#include "host/project_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    HostFileError error;
#if HOST_FILE == 1
    Composition comp;
    if (comp.read(text, "fuzz/comp.txt", &error)) {
        // What the suites answer from a layer: its streams, activity and placement.
        double sum = 0;
        for (const auto& layer : comp.layers) {
            for (double frame : {-1.0, 0.5, 1e6}) {
                double v[3];
                for (int stream = 0; stream < kLayerStreamCount; ++stream) {
                    layer->streamAt(stream, frame, v);
                    sum += v[0] + v[1] + v[2];
                }
                sum += layer->activeAt(frame);
                sum += layer->worldMatrixAt(frame).mat[3][0];
            }
            sum += comp.failureOf("AEGP_GetLightType", layer.get());
        }
        if (sum == 1234.5678)
            __builtin_trap();  // keeps the work from being optimised away
    }
#else
    Project project;
    if (project.read(text, "fuzz/project.txt", &error)) {
        // What was read writes out to text that reads back the same.
        Project again;
        const std::string written = project.write();
        if (!again.read(written, "fuzz/again.txt", &error) || again.write() != written)
            __builtin_trap();
    }
#endif
    return 0;
}
