#pragma once
// Vector artwork files written by the tests: the PostScript-based kind (a
// header, the set-up end, the given body) and the PDF-based kind whose
// private data streams carry the same content, stored or Flate-compressed,
// with the variations of their container that the reader must follow.
// Also a plain-text summary of what a read gave, to compare two reads.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <zlib.h>

#include "formats/illustrator/ai_parser.h"
#include "foundation/c_locale.h"
#include "objects/profile.h"
#include "tests/support/fnv_digest.h"

namespace ai_fixtures {

inline std::string postScript(const std::string& body)
{
    return "%!PS-Adobe-3.0\n%%Creator: test\n%%BeginSetup\n%%EndSetup\n" + body + "%%PageTrailer\n%%EOF\n";
}

inline std::string deflate(const std::string& bytes)
{
    uLongf size = compressBound(uLong(bytes.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(bytes.data()),
              uLong(bytes.size()), 1);
    out.resize(size);
    return out;
}

struct PdfOptions {
    int32_t streams = 1;           // the content is cut into this many private streams
    bool flate = false;
    bool lengthByReference = false;
    bool kidsWithoutBlank = false;
    int32_t xrefShift = 0;          // startxref points this many bytes after "xref"
    int32_t trailingBytes = 0;      // bytes after "%%EOF"
    int32_t xrefCount = -1;         // the count written in the table header (-1: the true one)
    int32_t rootOffset = -1;        // the offset written for the catalogue (-1: the true one)
    int32_t lengthDelta = 0;        // added to the length of the last stream
    bool emptyMiddle = false;       // a further empty stream between the first two
};

// The content in private streams whose objects are numbered in the reverse
// of their key order, so that only the keys give the order.
inline std::string pdf(const std::string& content, const PdfOptions& o = PdfOptions())
{
    std::vector<std::string> parts;
    size_t cut = content.size() / size_t(o.streams);
    for (int32_t i = 0; i < o.streams; ++i)
        parts.push_back(content.substr(size_t(i) * cut, i + 1 == o.streams ? std::string::npos : cut));
    if (o.emptyMiddle)
        parts.insert(parts.begin() + 1, std::string());

    std::vector<std::string> objects;  // object k + 1 at index k
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back(std::string("<< /Type /Pages ") + (o.kidsWithoutBlank ? "/Kids[3 0 R]" : "/Kids [3 0 R]") +
                      " /Count 1 >>");
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /PieceInfo << /Illustrator 4 0 R >> >>");
    objects.push_back("<< /LastModified (D:20260101) /Private 5 0 R >>");
    const int32_t n = int32_t(parts.size());
    const int32_t firstStream = 7;
    std::string keys;
    for (int32_t k = 0; k < n; ++k)
        keys += "/AIPrivateData" + std::to_string(k + 1) + " " + std::to_string(firstStream + n - 1 - k) + " 0 R ";
    objects.push_back("<< /AIMetaData 6 0 R " + keys + "/ContainerVersion 11 /NumBlock " + std::to_string(n) +
                      " >>");
    objects.push_back("<< /Length 4 >>\nstream\nmeta\nendstream");
    std::vector<std::string> streams(static_cast<size_t>(n), std::string());
    std::vector<std::string> lengthObjects;
    for (int32_t k = 0; k < n; ++k) {
        std::string data = o.flate ? deflate(parts[size_t(k)]) : parts[size_t(k)];
        int64_t length = int64_t(data.size()) + (k + 1 == n ? o.lengthDelta : 0);
        std::string lengthText = std::to_string(length);
        if (o.lengthByReference) {
            lengthText = std::to_string(firstStream + n + int32_t(lengthObjects.size())) + " 0 R";
            lengthObjects.push_back(std::to_string(length));
        }
        streams[size_t(n - 1 - k)] = "<< /Length " + lengthText + (o.flate ? " /Filter [/FlateDecode]" : "") +
                                     " >>\nstream\n" + data + "\nendstream";
    }
    for (const std::string& s : streams)
        objects.push_back(s);
    for (const std::string& s : lengthObjects)
        objects.push_back(s);

    std::string file = "%PDF-1.5\n%\xe2\xe3\xcf\xd3\n";
    std::vector<size_t> offsets;
    for (size_t k = 0; k < objects.size(); ++k) {
        offsets.push_back(file.size());
        file += std::to_string(k + 1) + " 0 obj\n" + objects[k] + "\nendobj\n";
    }
    size_t xref = file.size();
    int32_t count = int32_t(objects.size()) + 1;
    file += "xref\n0 " + std::to_string(o.xrefCount >= 0 ? o.xrefCount : count) + "\n0000000000 65535 f \n";
    for (size_t k = 0; k < offsets.size(); ++k) {
        char entry[32];
        size_t at = k == 0 && o.rootOffset >= 0 ? size_t(o.rootOffset) : offsets[k];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", at);
        file += entry;
    }
    file += "trailer\n<< /Size " + std::to_string(count) + " /Root 1 0 R >>\nstartxref\n" +
            std::to_string(xref + size_t(o.xrefShift)) + "\n%%EOF\n" + std::string(size_t(o.trailingBytes), '%');
    return file;
}

// One line per item: name, paint kind, colours, then every outline's
// closed flag and curves (type and points).
inline std::string summary(AIParser& parser)
{
    std::string out;
    char text[400];
    AIResultList* list = parser.resultList();
    for (AIItem* i = list->sentinel.next; i != &list->sentinel; i = i->next) {
        std::snprintf(text, sizeof text, "%s kind %d fill %d %g %g %g stroke %d %g %g %g |", i->name,
                      i->profile->paintKind, i->fillAbsent, i->fill[0], i->fill[1], i->fill[2], i->strokeAbsent,
                      i->stroke[0], i->stroke[1], i->stroke[2]);
        out += text;
        for (const CompositeCurve2& c : i->profile->curveSet()->outlines) {
            out += c.closed() ? " closed" : " open";
            for (const Curve2& s : c.segments) {
                out += s.type == Curve2::Bezier ? " B" : " L";
                for (const Vec2& p : s.points) {
                    std::snprintf(text, sizeof text, " %g,%g", p.x, p.y);
                    out += text;
                }
            }
        }
        out += "\n";
    }
    return out;
}

// Bodies of large files, for what a read gives and what it costs as they
// grow. One filled zig-zag path of n lines.
inline std::string zigZagPath(int64_t n)
{
    std::string body = "0 0 m\n";
    char line[160];
    for (int64_t i = 1; i <= n; ++i) {
        std::snprintf(line, sizeof line, "%lld %d l\n", static_cast<long long>(i), i % 2 == 0 ? 0 : 10);
        body += line;
    }
    return body + "f\n";
}

// One filled path of a ring: n / 2 points counter-clockwise around a circle,
// then in along a slit and n / 2 points the other way around a circle of
// half the radius, and back out. The radius grows with n squared, so that
// every point stands off the line of its neighbours by more than the
// region's clean-up takes for straight (0.001) and the ring keeps its n
// corners; the outer and inner loop extruded make a long-path face with a
// hole.
inline std::string ringPath(int64_t n)
{
    const int64_t m = n / 2;
    const double radius = double(n) * double(n) / 10000.0, turn = 6.283185307179586 / double(m);
    std::string body;
    char line[160];
    auto point = [&](double r, int64_t i, double direction, const char* op) {
        formatInCLocale(line, sizeof line, "%.4f %.4f %s\n", r * std::cos(direction * turn * double(i)),
                        r * std::sin(direction * turn * double(i)), op);
        body += line;
    };
    for (int64_t i = 0; i <= m; ++i)
        point(radius, i % m, 1.0, i == 0 ? "m" : "l");
    for (int64_t i = 0; i <= m; ++i)
        point(radius / 2.0, i % m, -1.0, "l");
    return body + "f\n";
}

// One filled, closed wavy outline of n points: point i at the angle
// 2 pi i / n and the radius 300 + 3 sin(0.9 i), so that neighbours stand in
// and out by up to 6 units in a quasi-random rhythm.
inline std::string wavyRingPath(int64_t n)
{
    std::string body;
    char line[160];
    for (int64_t i = 0; i < n; ++i) {
        const double angle = 6.283185307179586 * double(i) / double(n), radius = 300.0 + 3.0 * std::sin(0.9 * double(i));
        formatInCLocale(line, sizeof line, "%.4f %.4f %s\n", radius * std::cos(angle), radius * std::sin(angle),
                        i == 0 ? "m" : "l");
        body += line;
    }
    return body + "f\n";
}

// n filled triangles, each a path of its own.
inline std::string smallPaths(int64_t n)
{
    std::string body;
    char line[160];
    for (int64_t i = 0; i < n; ++i) {
        const long long x = i % 100 * 3, y = i / 100 * 3;
        std::snprintf(line, sizeof line, "%lld %lld m\n%lld %lld l\n%lld %lld l\nf\n", x, y, x + 2, y, x, y + 2);
        body += line;
    }
    return body;
}

// n layers of one filled triangle each, for layers mode: most named
// "Layer k", some after the profiles the reader names ("Input ", "Input 1"),
// after one another or nothing.
inline std::string smallLayers(int64_t n)
{
    std::string body;
    char line[160];
    for (int64_t i = 0; i < n; ++i) {
        const long long x = i % 100 * 3, y = i / 100 * 3;
        std::string name = "Layer " + std::to_string(i);
        if (i % 7 == 3)
            name = i % 2 == 0 ? "Input " : "Input 1";
        else if (i % 11 == 5)
            name = "Layer " + std::to_string(i / 2);
        else if (i % 13 == 6)
            name.clear();
        body += "%AI5_BeginLayer\n1 1 1 1 0 0 0 0 79 128 255 0 50 Lb\n(" + name + ") Ln\n";
        std::snprintf(line, sizeof line, "%lld %lld m\n%lld %lld l\n%lld %lld l\nf\nLB\n%%AI5_EndLayer--\n", x, y,
                      x + 2, y, x, y + 2);
        body += line;
    }
    return body;
}

// One filled path of 2n curves, every second of them a speck that the
// outline's clean-up drops.
inline std::string curvesWithSpecks(int64_t n)
{
    std::string body = "0 0 m\n";
    char line[160];
    for (int64_t i = 1; i <= n; ++i) {
        const long long x = i;
        std::snprintf(line, sizeof line, "%lld 5 %lld 5 %lld 0 c\n%lld 0.01 %lld 0.02 %lld 0 c\n", x, x, x, x, x, x);
        body += line;
    }
    return body + "f\n";
}

// n paths in groups and compound paths of ten, with colours, lines and
// curves, painted every way (one in eleven left unpainted).
inline std::string groupedPaths(int64_t n)
{
    std::string body;
    char line[160];
    for (int64_t i = 0; i < n; ++i) {
        const int64_t member = i % 10;
        if (member == 0)
            body += i % 20 == 0 ? "u\n" : "*u\n";
        formatInCLocale(line, sizeof line, "%.3f %.3f %.3f %.3f %c\n", double(i % 7) * 0.1, double(i % 5) * 0.2,
                        0.3, 0.0, i % 3 == 0 ? 'K' : 'k');
        body += line;
        const double x = double(i % 97) * 3.0, y = double(i % 89) * 2.0;
        formatInCLocale(line, sizeof line, "%.3f %.3f m\n", x, y);
        body += line;
        for (int k = 0; k < 12; ++k) {
            const double a = x + k * 1.25, b = y + (k % 7) * 0.75;
            if (k % 5 == 4)
                formatInCLocale(line, sizeof line, "%.3f %.3f %.3f %.3f %.3f %.3f c\n", a, b + 1.5, a + 0.5,
                                b + 2.0, a + 1.0, b + 0.25);
            else if (k % 5 == 2)
                formatInCLocale(line, sizeof line, "%.3f %.3f %.3f %.3f v\n", a, b + 1.0, a + 0.5, b);
            else
                formatInCLocale(line, sizeof line, "%.3f %.3f l\n", a, b + (k == 7 ? 0.05 : 0.0));
            body += line;
        }
        static const char* const kPaints[] = {"f\n", "b\n", "S\n", "s\n", "B\n", "F\n"};
        body += i % 11 == 10 ? "N\n" : kPaints[i % 6];
        if (member == 9)
            body += i % 20 == 9 ? "U\n" : "*U\n";
    }
    return body;
}

// FNV-1a over every item, in list order: names, colours, paint kind, the
// profile's name and layer, and every outline's flags and curves (type,
// flags, length, points), all to the bit.
using Digest = FnvDigest;

inline uint64_t digest(AIParser& parser)
{
    Digest d;
    AIResultList* list = parser.resultList();
    d.add(list->count);
    for (AIItem* i = list->sentinel.next; i != &list->sentinel; i = i->next) {
        d.addName(i->name);
        d.add(i->fillAbsent);
        d.add(i->fill);
        d.add(i->strokeAbsent);
        d.add(i->stroke);
        ProfileI* profile = i->profile;
        d.addName(profile->name());
        d.addName(profile->layer());
        d.add(profile->paintKind);
        for (const CompositeCurve2& c : profile->curveSet()->outlines) {
            d.add(c.flags);
            d.add(c.segments.count);
            for (const Curve2& s : c.segments) {
                d.add(s.type);
                d.add(s.flags);
                d.add(s.length);
                d.add(s.points.count);
                for (const Vec2& p : s.points) {
                    d.add(p.x);
                    d.add(p.y);
                }
            }
        }
    }
    for (const AIColor& c : parser.colorList()) {
        d.addName(c.name);
        d.add(c.red);
        d.add(c.green);
        d.add(c.blue);
        d.add(c.alpha);
    }
    return d.value();
}

}  // namespace ai_fixtures
