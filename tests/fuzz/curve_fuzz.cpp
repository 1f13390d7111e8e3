// 2D curve blocks from outside: any bytes read as the keyword lines of a
// curve, which is then measured, looked up, flattened and cleaned up.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/binary_file.h"
#include "foundation/scene_stream.h"
#include "objects/curve2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int fd = memfd_create("curve", 0);
    if (fd < 0)
        return 0;
    static std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    Curve2 curve;
    {
        BinaryFile file(path.c_str());
        if (file.openRead() != 0)
            return 0;
        FileStream stream(&curve);
        stream.setInput(&file);
        stream.pushObject(&curve);
        // Every command consumes at least one token, so the data bounds the loop.
        while (stream.depth() > 1 && stream.processNextCommand() == 0) {
        }
    }
    if (curve.pointCount() > 64)
        return 0;  // the flattening's work grows with the points; keep runs short
    curve.computeLength();
    for (double t : {-0.5, 0.0, 0.3, 1.0, 2.0}) {
        Vec2 normal;
        curve.evaluate(t, &normal);
        curve.pointAtX(t, &normal);
        curve.xAtY(t);
    }
    GrowArray<Vec2> points, normals;
    curve.flatten(0.05, points, normals);
    GrowArray<double> parameters;
    curve.appendPointParameters(0.0, curve.length > 0.0 ? curve.length : 1.0, parameters);
    Vec2 probe(0.5, 0.5);
    double run = 0.0;
    curve.findPoint(&probe, 0.1, &run);
    int32_t removed = 0;
    curve.removeNearDuplicatePoints(&removed);
    return 0;
}
