// Path and text handling of strings read from stored files: trailing-number
// cuts, file-name parts, safe file names, splitting and number conversion.
#include "foundation/path_string.h"
#include "foundation/text_string.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    std::string s(reinterpret_cast<const char*>(bytes), size);
    std::string terminated(s.c_str());  // up to the first NUL, as a C string

    PathString path(terminated.c_str(), true);
    PathString other(terminated.c_str());
    path.equals(other);
    path.appendFileNameOf(terminated.c_str());
    other.stripFileName();
    other.joinInto(terminated.c_str(), path);

    char name[300];
    fileNameOfPath(terminated.c_str(), name, 255);
    std::strncpy(name, terminated.c_str(), 255);
    name[255] = 0;
    makeSafeFileName(name);
    copyPathTail(terminated.c_str(), name, 40);

    if (size > static_cast<size_t>(INT32_MAX))
        return 0;
    TextString text(s.data(), static_cast<int32_t>(s.size()));
    GrowArray<TextString> parts;
    text.splitWords(parts);
    text.split(",;", parts);
    text.toInt();
    text.toDouble();
    text.substring(1, static_cast<int32_t>(size) / 2).equals(text);
    return 0;
}
