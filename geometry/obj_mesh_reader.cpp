#include "geometry/obj_mesh_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/c_locale.h"
#include "foundation/grow_array.h"
#include "foundation/text_file.h"
#include "geometry/matrix4.h"
#include "geometry/obj_element_state.h"
#include "geometry/poly_mesh.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The next word of the line from *cursor, cut off in place; null at the end.
char* nextWord(char** cursor)
{
    char* p = *cursor;
    while (*p && isBlank(*p))
        ++p;
    if (!*p) {
        *cursor = p;
        return nullptr;
    }
    char* word = p;
    while (*p && !isBlank(*p))
        ++p;
    if (*p)
        *p++ = '\0';
    *cursor = p;
    return word;
}

// Up to three numbers of the line; missing or unreadable ones are 0.
void readNumbers(char** cursor, double* values, int n)
{
    for (int i = 0; i < n; ++i) {
        values[i] = 0.0;
        if (char* word = nextWord(cursor))
            values[i] = parseDouble(word, nullptr);
    }
}

// The mesh index of a field holding the file's 1-based number, or -1 when the
// field is empty, not a number or outside the list.
int32_t indexOf(const char* field, int32_t base, int32_t listCount)
{
    if (!field || !*field)
        return -1;
    char* end = nullptr;
    int64_t number = parseInt32(field, &end);
    if (end == field)
        return -1;
    int64_t index = number + base - 1;
    return index >= 0 && index < listCount ? static_cast<int32_t>(index) : -1;
}

struct Corners {
    GrowArray<int32_t> vertices{0, 16};
    GrowArray<int32_t> texCoords{0, 16};
    GrowArray<int32_t> normals{0, 16};
};

void readPolygon(char** cursor, int32_t kind, int32_t group, const int32_t base[3], PolyMesh& mesh, Corners& c)
{
    c.vertices.count = c.texCoords.count = c.normals.count = 0;
    while (char* word = nextWord(cursor)) {
        // The fields at every '/', empty ones kept.
        char* fields[3] = {word, nullptr, nullptr};
        char* p = word;
        for (int f = 1; f < 3; ++f) {
            p = std::strchr(p, '/');
            if (!p)
                break;
            *p++ = '\0';
            fields[f] = p;
        }
        int32_t v = indexOf(fields[0], base[0], mesh.vertexCount());
        int32_t t = indexOf(fields[1], base[1], mesh.texCoordCount());
        int32_t n = indexOf(fields[2], base[2], mesh.normalCount());
        if (v >= 0)
            c.vertices.append(v);
        if (t >= 0)
            c.texCoords.append(t);
        if (n >= 0)
            c.normals.append(n);
    }
    // Texture and normal lists that do not give every corner one are dropped by the mesh.
    mesh.addPolygon(kind, group, c.vertices.count, c.vertices.data, c.texCoords.count, c.texCoords.data,
                    c.normals.count, c.normals.data);
}

// One line with its end into line; false at the end of the file, or, with
// *tooLong set, when the line runs past kMaxTextLine bytes (the rest is not
// read: nothing that long is an outline's line).
bool nextLine(FILE* file, std::string& line, bool* tooLong)
{
    line.clear();
    int c;
    while ((c = getc_unlocked(file)) != EOF) {
        if (line.size() >= kMaxTextLine) {
            *tooLong = true;
            return false;
        }
        line.push_back(static_cast<char>(c));
        if (c == '\n')
            return true;
    }
    return !line.empty();
}

// Opens a regular file for reading; a FIFO, device or folder is refused
// without waiting for a writer.
FILE* openRegularFile(const char* path)
{
    if (!path || !*path)
        return nullptr;
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    FILE* file = fdopen(fd, "rb");
    if (!file)
        close(fd);
    return file;
}

}  // namespace

int readObjMesh(PolyMesh& target, const char* path, const Matrix4* transform)
{
    return readObjMesh(target, nullptr, path, transform);
}

int readObjMesh(PolyMesh& target, ObjElementState* tables, const char* path, const Matrix4* transform)
{
    const int32_t base[3] = {target.vertexCount(), target.texCoordCount(), target.normalCount()};
    FILE* file = openRegularFile(path);
    if (!file)
        return -1;
    std::string line;
    bool tooLong = false;
    Corners corners;
    struct Closer {
        FILE* file;
        ~Closer() { std::fclose(file); }
    } closer{file};
    while (nextLine(file, line, &tooLong)) {
        char* cursor = &line[0];
        char* keyword = nextWord(&cursor);
        if (!keyword)
            continue;
        double value[3];
        if (std::strcmp(keyword, "v") == 0) {
            readNumbers(&cursor, value, 3);
            Vec3 v(value[0], value[1], value[2]);
            target.addVertex(transform ? transform->transformPoint(v) : v);
        } else if (std::strcmp(keyword, "vt") == 0) {
            readNumbers(&cursor, value, 3);
            target.addTexCoord(Vec3(value[0], value[1], value[2]));
        } else if (std::strcmp(keyword, "vn") == 0) {
            readNumbers(&cursor, value, 3);
            target.addNormal(Vec3(value[0], value[1], value[2]));
        } else if (std::strcmp(keyword, "f") == 0) {
            readPolygon(&cursor, 0, tables ? tables->stateIndex() : -1, base, target, corners);
        } else if (std::strcmp(keyword, "l") == 0) {
            readPolygon(&cursor, 1, tables ? tables->stateIndex() : -1, base, target, corners);
        } else if (std::strcmp(keyword, "p") == 0) {
            readPolygon(&cursor, 2, tables ? tables->stateIndex() : -1, base, target, corners);
        } else if (tables && std::strcmp(keyword, "g") == 0) {
            std::vector<std::string> names;
            while (char* word = nextWord(&cursor))
                names.emplace_back(word);
            tables->setGroups(names);
        } else if (tables && std::strcmp(keyword, "usemtl") == 0) {
            char* word = nextWord(&cursor);
            tables->setMaterial(word ? word : "");
        } else if (tables && std::strcmp(keyword, "s") == 0) {
            char* word = nextWord(&cursor);
            tables->setSmoothingGroup(word && std::strcmp(word, "off") != 0 ? parseInt32(word, nullptr) : 0);
        }
    }
    return tooLong ? -1 : 0;
}
