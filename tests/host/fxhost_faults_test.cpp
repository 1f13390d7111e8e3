// fxhost under bad input and faults, a table per group; each case names its
// exit status, its message and what is on disk afterwards: the command line,
// the files it writes, the files it reads, the presets, memory, signals, and
// what goes to standard output and standard error.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <png.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/effect_host.h"
#include "host/image_files.h"
#include "tests/host/fxhost_run.h"

namespace fs = std::filesystem;
using namespace fxhost_test;

namespace {

const std::string kSamplePicture = std::string(SAMPLES_DIR) + "/torvalen_sample.png";
const std::string kSampleComp = std::string(SAMPLES_DIR) + "/torvalen_sample_comp.txt";

// The first line of a text.
std::string firstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// A project of the default Torvalen instance at path.
void makeProject(const std::string& path)
{
    ASSERT_EQ(run("project " + kPlugin + " -o '" + path + "'"), 0);
}

}  // namespace

// One line says what is wrong, then the command's usage, exit 2; asking for
// help prints it on standard output, exit 0. Nothing is written either way.
TEST(FxhostUsage, OneLineSaysWhatIsWrongBeforeTheUsage)
{
    const std::string out = kOut + "fxhost_usage_out.txt", printed = kOut + "fxhost_usage_stdout.txt";
    std::remove(out.c_str());
    const std::string o = " -o '" + out + "'";
    const std::string sizeLimit = "a size is WIDTHxHEIGHT, 1 to 16384 pixels a side, at most 67108864 pixels";
    const struct {
        std::string arguments;
        int status;
        std::string problem;  // the first line of standard error; none when empty
        std::string shown;    // on standard output
    } cases[] = {
        {"", 2, "fxhost: no command given", ""},
        {"frobnicate x", 2, "fxhost: unknown command \"frobnicate\"", ""},
        {"help frobnicate", 2, "fxhost: unknown command \"frobnicate\"", ""},
        {"--help", 0, "", "\ncommands:\n  demo     Writes"},
        {"-h", 0, "", "  editor   Opens the effect's set-up editor"},
        {"help", 0, "", "`fxhost help COMMAND` or `fxhost COMMAND --help` lists a command's options."},
        {"help render", 0, "", "  --shutter-angle DEG         motion blur over DEG degrees"},
        {"render --help", 0, "", "usage: fxhost render PLUGIN -i IN|--size WxH -o OUT"},
        {"change " + kPlugin + " --param 3=4 --help", 0, "", "  --answer yes|no|ok|cancel|name=TEXT\n"},
        {"info", 2, "fxhost: info needs its PLUGIN", ""},
        {"info " + kPlugin + " extra", 2, "fxhost: info takes one PLUGIN: \"extra\" is one too many", ""},
        {"render " + kPlugin + " --bogus", 2, "fxhost: unknown option --bogus", ""},
        {"render " + kPlugin + " --shift", 2, "fxhost: render takes no option --shift", ""},
        {"render " + kPlugin + " --size 8x8" + o + o, 2, "fxhost: option -o is given twice", ""},
        {"render " + kPlugin + " --size 8x8 --size 9x9" + o, 2, "fxhost: option --size is given twice", ""},
        {"--verbose info " + kPlugin + " --verbose", 2, "fxhost: option --verbose is given twice", ""},
        {"render " + kPlugin + " --size 8x8" + o + " --set", 2, "fxhost: option --set needs a value (P=V)", ""},
        {"render " + kPlugin + o, 2, "fxhost: the picture to read is missing (-i IN or --size WxH)", ""},
        {"render " + kPlugin + " --size 16385x8" + o, 2, "fxhost: " + sizeLimit, ""},
        {"render " + kPlugin + " --size 16384x8192" + o, 2, "fxhost: " + sizeLimit, ""},
        {"project " + kPlugin + o + " --set 3=40 --set 3=41", 2, "fxhost: parameter 3 is given by --set and by --set",
         ""},
        {"project " + kPlugin + o + " --key 43@0=2 --set 43=3", 2,
         "fxhost: parameter 43 is given by --set and by --key", ""},
        {"project " + kPlugin + o + " --key 43@0=2 --key 43@0.0=3", 2,
         "fxhost: parameter 43 has two keys at frame 0", ""},
        {"project " + kPlugin + o + " --layer 23=none --layer 'Color Map=none'", 2,
         "fxhost: parameter 23 is given by --layer and by --layer", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string errors;
        EXPECT_EQ(run(c.arguments + " >'" + printed + "'", &errors), c.status);
        if (c.problem.empty()) {
            EXPECT_EQ(errors, "");
        } else {
            EXPECT_EQ(firstLine(errors), c.problem);
            EXPECT_EQ(errors.substr(c.problem.size() + 1, 7), "usage: ") << errors;
        }
        EXPECT_NE(readFile(printed).find(c.shown), std::string::npos) << readFile(printed);
        EXPECT_FALSE(exists(out));
    }

    // Every command's help says what it does and lists its own options only.
    const struct {
        const char* command;
        const char* does;
        const char* option;
        const char* notItsOwn;
    } helps[] = {
        {"demo", "Writes a nested keyword object", "--verbose", "--appl-id"},
        {"info", "about text", "--shift", "-o "},
        {"project", "Makes a project", "-o PROJECT", "--quality"},
        {"render", "Renders the picture IN", "--save-project P", "--param"},
        {"change", "The user changes one parameter", "--answer", "--frames"},
        {"options", "options dialog", "--snapshot PNG", "--time"},
        {"editor", "set-up editor", "--snapshot-dir D", "--save-project"},
    };
    for (const auto& h : helps) {
        SCOPED_TRACE(h.command);
        for (const std::string& asked : {std::string("help ") + h.command, std::string(h.command) + " --help"}) {
            ASSERT_EQ(run(asked + " >'" + printed + "'"), 0);
            const std::string text = readFile(printed);
            EXPECT_EQ(text.rfind(std::string("usage: fxhost ") + h.command + " ", 0), 0u) << text;
            EXPECT_NE(text.find(h.does), std::string::npos) << text;
            EXPECT_NE(text.find(std::string("\n  ") + h.option), std::string::npos) << text;
            EXPECT_EQ(text.find(std::string("\n  ") + h.notItsOwn), std::string::npos) << text;
        }
    }
}

// Outputs: a path that is not a regular file is refused untouched (a link to
// a regular file is written through), every output's folder is checked before
// any work, a failing command leaves none of its outputs (the editor's
// pictures too) and no temporary file beside them or in $TMPDIR, and demo
// replaces OUT only when complete.
TEST(FxhostOutputs, OnlyRegularFilesAreWrittenAndOnlyWhole)
{
    const std::string folder = freshFolder("fxhost-outputs"), f = folder + "/";
    const std::string tmp = f + "tmp";
    fs::create_directory(tmp);
    const std::string environment = "TMPDIR='" + tmp + "'";
    ASSERT_EQ(::mkfifo((f + "fifo").c_str(), 0600), 0);
    fs::create_directory(f + "sub");
    fs::create_directory(f + "f0000");
    fs::create_directory(f + "shots");
    writeFile(f + "old.png", "old");
    writeFile(f + "target.png", "target");
    fs::create_symlink(f + "target.png", f + "to_file");
    fs::create_symlink(f + "sub", f + "to_folder");
    fs::create_symlink("/dev/null", f + "to_null");
    const std::string project = f + "p.txt";
    makeProject(project);
    const std::string before = readFile(project);

    const std::string render = "render " + kPlugin + " --size 8x8 -o ";
    const struct {
        std::string arguments;
        int status;
        std::string message;
        std::string unchanged;  // a file that keeps its bytes
    } cases[] = {
        {render + "'" + f + "fifo'", 1, "cannot write " + f + "fifo: not a regular file", ""},
        {render + "'" + f + "sub'", 1, "cannot write " + f + "sub: it is a folder", ""},
        {render + "'" + f + "to_folder'", 1, "to_folder: not a regular file", ""},
        {render + "'" + f + "to_null'", 1, "to_null: not a regular file", ""},
        {"project " + kPlugin + " -o /dev/null", 1, "cannot write /dev/null: not a regular file", ""},
        {render + "'" + f + "r.png' --save-project '" + f + "missing/p.txt'", 1,
         "cannot write " + f + "missing/p.txt: No such file or directory", ""},
        {render + "'" + f + "f%04d/x.png' --frames 0-1", 1, "cannot write " + f + "f0001/x.png: No such file", ""},
        {"render " + kPlugin + " --size 64x48 --quality draft --abort-after 0 -o '" + f + "old.png'", 1,
         "answered 517 to RENDER", f + "old.png"},
        {"change " + kPlugin + " --project '" + project + "' --param 3=40 --answer ok -o '" + f + "fifo'", 1,
         "fifo: not a regular file", project},
        {"change " + kPlugin + " --project '" + project + "' --param 3=40 --answer ok", 0, "", ""},
        {"options " + kPlugin + " --project '" + project + "' --snapshot '" + f + "missing/s.png'", 1,
         "missing/s.png: No such file or directory", project},
        {"options " + kPlugin + " --project '" + project + "' --snapshot '" + f + "sub'", 1, "it is a folder", project},
        {"options " + kPlugin + " --project '" + project + "' --snapshot '" + f + "dialog.png'", 0, "", ""},
        {render + "'" + f + "to_file'", 0, "", ""},
        {"demo '" + f + "old.png' >/dev/full", 1, "cannot write to standard output", f + "old.png"},
        {"editor " + kPlugin + " --project '" + project + "' --size 64x48 --snapshot-dir '" + f + "shots' >/dev/full",
         1, "cannot write the editor's state", ""},
        {"demo '" + f + "demo.txt' >/dev/null", 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::string kept = c.unchanged.empty() ? "" : readFile(c.unchanged);
        std::string errors;
        EXPECT_EQ(run(c.arguments, &errors, std::string(), environment), c.status);
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        if (!c.unchanged.empty()) {
            EXPECT_EQ(readFile(c.unchanged), kept);
        }
        EXPECT_EQ(entriesOf(tmp), "");
    }
    // What is there is what the commands wrote: no half frames, no temporary
    // files, the link still a link, the devices and FIFO as they were.
    EXPECT_EQ(entriesOf(folder), "demo.txt dialog.png f0000 fifo old.png p.txt shots sub target.png tmp to_file "
                                 "to_folder to_null ");
    EXPECT_EQ(entriesOf(f + "f0000"), "");
    EXPECT_EQ(entriesOf(f + "shots"), "");
    EXPECT_EQ(entriesOf(f + "sub"), "");
    EXPECT_TRUE(fs::is_fifo(f + "fifo"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_symlink(f + "to_file"));
    EXPECT_EQ(readFile(f + "target.png").substr(1, 3), "PNG");
    EXPECT_EQ(readFile(f + "dialog.png").substr(1, 3), "PNG");
    EXPECT_NE(readFile(project), before);
    EXPECT_NE(readFile(project).find("\nvalue 3 40\n"), std::string::npos);
    EXPECT_EQ(readFile(f + "old.png"), "old");

    // A home that is not there is an error, not a tree to make.
    std::string errors;
    EXPECT_EQ(run("info " + kPlugin, &errors, folder + "/gone/home"), 1);
    EXPECT_EQ(errors, "fxhost: the home folder " + folder + "/gone/home does not exist\n");
    EXPECT_FALSE(exists(folder + "/gone"));
    fs::remove_all(folder);
}

namespace {

// A file's bytes in one read (the plug-in's copy is large).
std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes(size_t(fs::file_size(path)), '\0');
    in.read(&bytes[0], std::streamsize(bytes.size()));
    return bytes;
}

// Every entry below a folder with what it holds (a file's bytes, a link's
// target), one line each, so that two looks can be compared.
std::string treeOf(const std::string& folder)
{
    std::vector<std::string> lines;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string line = entry.path().string().substr(folder.size());
        if (entry.is_symlink())
            line += " -> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            line += " " + std::to_string(std::hash<std::string>{}(bytesOf(entry.path().string())));
        else if (entry.is_directory())
            line += "/";
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    std::string tree;
    for (const std::string& line : lines)
        tree += line + "\n";
    return tree;
}

// The usage error's first line, and the usage after it.
void expectUsageError(const std::string& errors, const std::string& message)
{
    EXPECT_EQ(firstLine(errors), "fxhost: " + message) << errors;
    EXPECT_EQ(errors.substr(std::min(errors.size(), errors.find('\n') + 1), 7), "usage: ") << errors;
}

}  // namespace

// An output that is one of the command's inputs (through a hard or symbolic
// link too), another of its outputs, the standard output a command prints
// its report on, or a file among the effect's own presets is refused with
// exit 2 before anything is written: every file keeps its bytes.
TEST(FxhostOutputs, AnOutputThatIsAnInputOrAnotherOutputIsRefusedBeforeAnythingIsWritten)
{
    const std::string folder = freshFolder("fxhost-same-files"), f = folder + "/";
    const std::string home = f + "home", presets = home + "/Documents/Kestrine/Torvalen/Torvalen Presets";
    fs::create_directories(presets);
    writeFile(presets + "/Torvalen Presets.idx", "");
    fs::copy_file(TORVALEN_PATH, f + "T.so");
    const std::string plugin = "'" + f + "T.so'";
    ASSERT_EQ(run("project " + plugin + " -o '" + f + "p.txt'", nullptr, home), 0);
    fs::create_hard_link(f + "p.txt", f + "hard.txt");
    fs::create_symlink(f + "p.txt", f + "soft.txt");
    for (const char* picture : {"pic.png", "X.png", "main.png", "f0000.png"})
        fs::copy_file(kSamplePicture, f + picture);
    fs::create_symlink(f + "f0000.png", f + "f0001.png");
    writeFile(f + "c.txt", "fxhost composition 1\nsize 64 48\nlayer 1 image \"pic.png\"\neffectLayer 1\n");
    writeFile(f + "s.txt", "wait 10\n");
    const std::string before = treeOf(folder);

    auto p = [&](const std::string& name) { return "'" + f + name + "'"; };
    const std::string render = "render " + plugin + " --size 8x8 ";
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {render + "--project " + p("p.txt") + " -o " + p("p.txt"),
         "-o " + f + "p.txt is the same file as --project " + f + "p.txt, which the command reads"},
        {render + "-o " + p("X.png") + " --save-project " + p("X.png"),
         "--save-project " + f + "X.png and -o " + f + "X.png are the same file"},
        {"options " + plugin + " --new -o " + p("o4.txt") + " --snapshot " + p("o4.txt"),
         "--snapshot " + f + "o4.txt and -o " + f + "o4.txt are the same file"},
        {render + "--project " + p("p.txt") + " -o " + p("hard.txt"),
         "-o " + f + "hard.txt is the same file as --project " + f + "p.txt, which the command reads"},
        {render + "--project " + p("soft.txt") + " -o " + p("p.txt"),
         "-o " + f + "p.txt is the same file as --project " + f + "soft.txt, which the command reads"},
        {"render " + plugin + " -i " + p("pic.png") + " -o " + p("pic.png"),
         "-o " + f + "pic.png is the same file as -i " + f + "pic.png, which the command reads"},
        {render + "--comp " + p("c.txt") + " -o " + p("pic.png"),
         "-o " + f + "pic.png is the same file as the composition's picture " + f + "pic.png, which the command reads"},
        {render + "--layer 23=" + p("pic.png") + " -o " + p("pic.png"),
         "-o " + f + "pic.png is the same file as --layer 23=" + f + "pic.png, which the command reads"},
        {render + "-o " + p("T.so"), "-o " + f + "T.so is the same file as the plug-in " + f + "T.so, which the command reads"},
        {render + "--frames 0-1 -o " + p("f%04d.png"), "-o " + f + "f0001.png and -o " + f + "f0000.png are the same file"},
        {"render " + plugin + " -i " + p("pic.png") + " --frames 7-999 -o '" + f + "%04d.png' --save-project " +
             p("0042.png"),
         "--save-project " + f + "0042.png and -o " + f + "0042.png are the same file"},
        {"render " + plugin + " -i " + p("f0000.png") + " --frames 0-999 -o '" + f + "f%04d.png'",
         "-o " + f + "f0000.png is the same file as -i " + f + "f0000.png, which the command reads"},
        {"options " + plugin + " --project " + p("p.txt") + " --script " + p("s.txt") + " --snapshot " + p("s.txt"),
         "--snapshot " + f + "s.txt is the same file as --script " + f + "s.txt, which the command reads"},
        {"editor " + plugin + " --project " + p("p.txt") + " -i " + p("main.png") + " --snapshot-dir '" + folder + "'",
         "the editor's picture " + f + "main.png is the same file as -i " + f + "main.png, which the command reads"},
        {"change " + plugin + " --project " + p("p.txt") + " --param 3=41 -o /dev/stdout >>" + p("X.png"),
         "-o /dev/stdout is standard output, where change prints its report"},
        {"demo " + p("X.png") + " >>" + p("X.png"), f + "X.png is standard output, where demo prints what it read"},
        {render + "--project " + p("p.txt") + " -o " + p("r.png") + " --save-project - >>" + p("p.txt"),
         "--save-project - is the same file as --project " + f + "p.txt, which the command reads"},
        {render + "-o '" + presets + "/Torvalen Presets.idx'",
         "-o " + presets + "/Torvalen Presets.idx lies in " + home + "/Documents/Kestrine, where the effect keeps "
         "its own files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string errors;
        EXPECT_EQ(run(c.arguments, &errors, home), 2);
        expectUsageError(errors, c.message);
        EXPECT_EQ(treeOf(folder), before);
    }

    // The project written over the project read is the command changing it.
    ASSERT_EQ(run("change " + plugin + " --project " + p("p.txt") + " --param 3=41 -o " + p("soft.txt") + " >/dev/null",
                  nullptr, home),
              0);
    EXPECT_NE(readFile(f + "p.txt").find("\nvalue 3 41\n"), std::string::npos);
    EXPECT_TRUE(fs::is_symlink(f + "soft.txt"));
    fs::remove_all(folder);
}

// An output that is fxhost's own standard output is written to it as a
// stream: a file the shell opened for appending keeps what it held and gets
// the picture after it (the file itself, not one renamed over it), and a
// pipe gets it whole. The bytes are those a file output gets.
TEST(FxhostOutputs, StandardOutputIsWrittenAsAStream)
{
    const std::string folder = freshFolder("fxhost-stream"), f = folder + "/";
    const std::string render = "render " + kQuessary + " --size 8x8 --set 3=300 -o ";
    ASSERT_EQ(run(render + "'" + f + "plain.png'"), 0);
    const std::string plain = readFile(f + "plain.png");
    HostPicture picture;
    std::string problem;
    ASSERT_TRUE(readPictureFile(f + "plain.png", &picture, &problem)) << problem;
    EXPECT_EQ(picture.width, 8);
    fs::remove(f + "plain.png");

    const std::string log = f + "log.txt";
    for (const std::string& out : {std::string("/dev/stdout"), std::string("/proc/self/fd/1"), std::string("-"), log}) {
        SCOPED_TRACE(out);
        writeFile(log, "line1\n");
        struct stat was, is;
        ASSERT_EQ(::stat(log.c_str(), &was), 0);
        std::string errors;
        EXPECT_EQ(run(render + "'" + out + "' >>'" + log + "'", &errors), 0) << errors;
        ASSERT_EQ(::stat(log.c_str(), &is), 0);
        EXPECT_EQ(is.st_ino, was.st_ino);
        EXPECT_EQ(readFile(log), "line1\n" + plain);
        EXPECT_EQ(entriesOf(folder), "log.txt ");
    }
    const std::string home = freshFolder("fxhost-stream-home");
    FILE* pipe = ::popen(("HOME='" + home + "' '" + FXHOST_PATH + "' " + render + "- 2>/dev/null").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string piped;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        piped.append(buffer, n);
    EXPECT_EQ(statusOf(::pclose(pipe)), 0);
    EXPECT_EQ(piped, plain);
    EXPECT_EQ(entriesOf(folder), "log.txt ");
    fs::remove_all(folder);
    fs::remove_all(home);
}

// A value the command refuses (a key on a parameter that cannot vary in
// time, a check box other than 0 or 1, a value out of range, a bad script)
// is a usage error found before anything is made: the output folder keeps
// every file as it was, and the home holds no more than the folders a run
// of the same plug-in makes in a fresh home (the effect's set-up makes
// them on every run). Over 100,000 frames as over one.
TEST(FxhostUsage, ValuesAreCheckedBeforeAnythingIsMade)
{
    const std::string folder = freshFolder("fxhost-checked"), f = folder + "/";
    const std::string home = freshFolder("fxhost-checked-home");
    makeProject(f + "p.txt");
    fs::copy_file(kSamplePicture, f + "pic.png");
    writeFile(f + "bad.txt", "frobnicate 1\n");
    const std::string before = treeOf(folder);
    // What a whole run of each plug-in leaves in a fresh home.
    const std::string scratch = freshFolder("fxhost-checked-scratch");
    std::map<std::string, std::string> wholeRun;
    for (const std::string& plugin : {kPlugin, kQuessary}) {
        ASSERT_EQ(run("project " + plugin + " -o '" + scratch + "/p.txt'", nullptr, home), 0);
        wholeRun[plugin] = treeOf(home);
        fs::remove_all(home);
        fs::create_directory(home);
    }
    const std::string o = " -o '" + f + "x.txt'", project = " --project '" + f + "p.txt'";
    const std::string render = "render " + kPlugin + " --size 8x8 -o '" + f + "x.png'";
    const std::string cannotVary = " cannot vary in time: it takes one value and no keys";
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"project " + kPlugin + o + " --key 41@0=2 --key 41@10=3", "parameter 41" + cannotVary},
        {"project " + kQuessary + o + " --key 'Use Comp Camera@0=1'", "parameter 98" + cannotVary},
        {render + " --key 2@0=1", "parameter 2" + cannotVary},
        {"editor " + kPlugin + project + " -i '" + f + "pic.png' --key 36@0=2", "parameter 36" + cannotVary},
        {render + " --set 2=2", "parameter 2 takes 0 or 1"},
        {render + " --set 85=0.5", "parameter 85 takes 0 or 1"},
        {"render " + kPlugin + " --size 8x8 --frames 0-99999 -o '" + f + "f%04d.png' --set 3=abc",
         "\"abc\" is not a value of parameter 3"},
        {"change " + kPlugin + project + " --param 83=2", "parameter 83 takes 0 or 1"},
        {"change " + kPlugin + project + " --param 1=6", "parameter 1 takes an entry from 1 to 5"},
        {render + " --set 3=abc", "\"abc\" is not a value of parameter 3"},
        {render + " --layer 3=none", "parameter 3 is not a layer"},
        {"project " + kPlugin + o + " --layer 23=7", "the composition has no layer 7"},
        {"options " + kPlugin + " --new" + o + " --snapshot '" + f + "s.png' --script '" + f + "bad.txt'",
         f + "bad.txt:1: unknown step \"frobnicate\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string errors;
        EXPECT_EQ(run(c.arguments, &errors, home), 2);
        expectUsageError(errors, c.message);
        EXPECT_EQ(treeOf(folder), before);
        // Folders of the effect's own, nothing else.
        const std::string& whole = wholeRun[c.arguments.find(kQuessary) != std::string::npos ? kQuessary : kPlugin];
        std::istringstream left(treeOf(home));
        for (std::string line; std::getline(left, line);) {
            EXPECT_EQ(line.back(), '/') << line;
            EXPECT_NE(whole.find(line + "\n"), std::string::npos) << line;
        }
        fs::remove_all(home);
        fs::create_directory(home);
    }
    fs::remove_all(folder);
    fs::remove_all(home);
    fs::remove_all(scratch);
}

namespace {

// Starts fxhost in a process of its own, its standard output and error to
// out (/dev/null when -1), its files at most fileSize bytes; the pid.
pid_t startFxhost(const std::vector<std::string>& arguments, const std::string& home, const std::string& tmp,
                  int out = -1, rlim_t fileSize = RLIM_INFINITY)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    const int quiet = out >= 0 ? out : ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 1);
    ::dup2(quiet, 2);
    const rlimit limit{fileSize, fileSize}, noCore{0, 0};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::setrlimit(RLIMIT_CORE, &noCore);
    std::vector<char*> argv{const_cast<char*>(FXHOST_PATH)};
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(FXHOST_PATH, argv.data());
    ::_exit(127);
}

// Waits until the folder holds a temporary file (a name starting with '.'),
// or until the time is up.
bool temporaryAppears(const std::string& folder, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string()[0] == '.')
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace

// SIGINT and SIGTERM in the middle of a render whose frames are being
// written, and of a dialog whose script waits: the process ends by the
// signal, and neither a frame, a temporary file beside it, the project's
// replacement nor the plug-in's script in $TMPDIR is left.
TEST(FxhostOutputs, AnInterruptedCommandLeavesNothingBehind)
{
    const std::string home = freshFolder("fxhost-interrupt-home");
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        const std::string folder = freshFolder("fxhost-interrupt"), tmp = folder + "/tmp", frames = folder + "/frames";
        fs::create_directory(tmp);
        fs::create_directory(frames);
        const pid_t render = startFxhost({"render", TORVALEN_PATH, "-i", kSamplePicture, "--downsample", "2",
                                          "--frames", "0-999", "-o", frames + "/f%04d.png"},
                                         home, tmp);
        ASSERT_TRUE(temporaryAppears(frames, std::chrono::seconds(120))) << "no frame was being written";
        ::kill(render, signal);
        int waited = 0;
        ASSERT_EQ(::waitpid(render, &waited, 0), render);
        EXPECT_EQ(statusOf(waited), 128 + signal);
        EXPECT_EQ(entriesOf(frames), "");

        const std::string project = folder + "/p.txt", script = folder + "/wait.txt";
        makeProject(project);
        const std::string before = readFile(project);
        writeFile(script, "wait 2500\n");
        const pid_t options = startFxhost({"options", TORVALEN_PATH, "--project", project, "--script", script}, home, tmp);
        // The plug-in's script is handed over through the temporary folder.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end && entriesOf(tmp).empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_NE(entriesOf(tmp), "");
        ::kill(options, signal);
        ASSERT_EQ(::waitpid(options, &waited, 0), options);
        EXPECT_EQ(statusOf(waited), 128 + signal);
        EXPECT_EQ(entriesOf(tmp), "");
        EXPECT_EQ(readFile(project), before);
        EXPECT_EQ(entriesOf(folder), "frames p.txt tmp wait.txt ");
        fs::remove_all(folder);
    }
    fs::remove_all(home);
}

namespace {

// An 8192 x 8192 RGB picture of smooth ramps, written row by row at the
// lowest compression: small on disk, seconds for fxhost to read.
void writeBigPicture(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    ASSERT_TRUE(png && info);
    png_init_io(png, file);
    const png_uint_32 side = 8192;
    png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(side) * 3);
    for (png_uint_32 y = 0; y < side; ++y) {
        for (png_uint_32 x = 0; x < side; ++x) {
            row[x * 3] = png_byte(x >> 5);
            row[x * 3 + 1] = png_byte(y >> 5);
            row[x * 3 + 2] = png_byte((x + y) >> 6);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    ASSERT_EQ(std::fclose(file), 0);
}

// Whether the process catches the signal (its handlers are set up).
bool catches(pid_t pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

}  // namespace

// SIGTERM and SIGINT half a second into a render of an 8192 x 8192 picture,
// while fxhost is still reading it (which asks nothing of anyone): the
// process ends by the signal soon after it, leaving no frame, no temporary
// file beside it and nothing in $TMPDIR. Reading the picture alone takes
// seconds. The time is taken from the signal, which waits until fxhost
// catches it, so that a slow start on a busy machine neither fails the test
// nor lets it pass by the signal's default course.
TEST(FxhostOutputs, AnInterruptionActsWithinASecondWhereverTheTimeGoes)
{
    const std::string home = freshFolder("fxhost-deadline-home");
    const std::string folder = freshFolder("fxhost-deadline"), tmp = folder + "/tmp", frames = folder + "/frames";
    fs::create_directory(tmp);
    fs::create_directory(frames);
    const std::string big = folder + "/big.png";
    writeBigPicture(big);
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const pid_t render =
            startFxhost({"render", TORVALEN_PATH, "-i", big, "-o", frames + "/out.png"}, home, tmp);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!catches(render, signal) && std::chrono::steady_clock::now() < patience)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        int waited = 0;
        ASSERT_EQ(::waitpid(render, &waited, WNOHANG), 0) << "fxhost ended before the signal";
        ASSERT_TRUE(catches(render, signal));
        const auto sent = std::chrono::steady_clock::now();
        ::kill(render, signal);
        ASSERT_EQ(::waitpid(render, &waited, 0), render);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        EXPECT_EQ(statusOf(waited), 128 + signal);
        EXPECT_LT(seconds, 1.5);
        EXPECT_EQ(entriesOf(frames), "");
        EXPECT_EQ(entriesOf(tmp), "");
    }
    fs::remove_all(folder);
    fs::remove_all(home);
}

// Any other signal that ends a process ends fxhost at once in the middle
// of a render, once a frame is being written, by that signal (SIGXFSZ from
// a frame beyond the file size limit too), and leaves neither a frame, a
// temporary file beside it nor anything in $TMPDIR. A SIGALRM that is not
// fxhost's own deadline ends nothing: the render goes on.
TEST(FxhostOutputs, EverySignalThatEndsFxhostRemovesItsTemporaryFiles)
{
    const std::string home = freshFolder("fxhost-signals-home");
    const std::string folder = freshFolder("fxhost-signals"), tmp = folder + "/tmp", frames = folder + "/frames";
    fs::create_directory(tmp);
    fs::create_directory(frames);
    const std::vector<std::string> render{"render", TORVALEN_PATH, "-i", kSamplePicture, "--downsample", "2",
                                          "--frames", "0-999", "-o", frames + "/f%04d.png"};
    const struct {
        int signal;  // sent once a frame is being written; none when 0
        rlim_t fileSize;
        int ends;  // the signal that ends fxhost
    } cases[] = {
        {SIGQUIT, RLIM_INFINITY, SIGQUIT}, {SIGUSR1, RLIM_INFINITY, SIGUSR1},   {SIGXCPU, RLIM_INFINITY, SIGXCPU},
        {SIGPROF, RLIM_INFINITY, SIGPROF}, {SIGRTMIN, RLIM_INFINITY, SIGRTMIN}, {0, 4096, SIGXFSZ},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ends);
        const pid_t pid = startFxhost(render, home, tmp, -1, c.fileSize);
        if (c.signal != 0) {
            ASSERT_TRUE(temporaryAppears(frames, std::chrono::seconds(120))) << "no frame was being written";
            ::kill(pid, c.signal);
        }
        int waited = 0;
        ASSERT_EQ(::waitpid(pid, &waited, 0), pid);
        EXPECT_EQ(statusOf(waited), 128 + c.ends);
        EXPECT_EQ(entriesOf(frames), "");
        EXPECT_EQ(entriesOf(tmp), "");
    }

    const pid_t pid = startFxhost(render, home, tmp);
    ASSERT_TRUE(temporaryAppears(frames, std::chrono::seconds(120))) << "no frame was being written";
    ::kill(pid, SIGALRM);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    int waited = 0;
    EXPECT_EQ(::waitpid(pid, &waited, WNOHANG), 0) << "ended by " << statusOf(waited);
    ::kill(pid, SIGINT);
    ASSERT_EQ(::waitpid(pid, &waited, 0), pid);
    EXPECT_EQ(statusOf(waited), 128 + SIGINT);
    EXPECT_EQ(entriesOf(frames), "");
    fs::remove_all(folder);
    fs::remove_all(home);
}

// A command whose standard output and error are a pipe nobody reads any
// more fails as at any write that fails (exit 1): what it reports (a
// render's frame lines, what options, change and demo print) does not get
// out, so it leaves none of its outputs (the dialog's snapshots included)
// and no temporary file, and the project it changes stays as it was.
TEST(FxhostOutputs, AClosedPipeIsAFailedWrite)
{
    const std::string home = freshFolder("fxhost-pipe-home");
    const std::string folder = freshFolder("fxhost-pipe"), f = folder + "/", tmp = f + "tmp";
    fs::create_directory(tmp);
    makeProject(f + "p.txt");
    const std::string before = readFile(f + "p.txt");
    // Z Clip Far typed, the dialog taken, then OK.
    writeFile(f + "s.txt", "click 460 55\ntype \"500\"\nkey Return\nsnapshot \"" + f + "shot.png\"\nclick 320 400\n");
    const std::vector<std::string> cases[] = {
        {"render", TORVALEN_PATH, "--size", "256x256", "--frames", "0-5", "-o", f + "fr_%04d.png"},
        {"options", TORVALEN_PATH, "--project", f + "p.txt", "--script", f + "s.txt", "--snapshot", f + "dialog.png"},
        {"change", TORVALEN_PATH, "--project", f + "p.txt", "--param", "3=41"},
        {"demo", f + "d.txt"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments[0]);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ::close(ends[0]);
        const pid_t pid = startFxhost(arguments, home, tmp, ends[1]);
        ::close(ends[1]);
        int waited = 0;
        ASSERT_EQ(::waitpid(pid, &waited, 0), pid);
        EXPECT_EQ(statusOf(waited), 1);
        EXPECT_EQ(entriesOf(folder), "p.txt s.txt tmp ");
        EXPECT_EQ(entriesOf(tmp), "");
        EXPECT_EQ(readFile(f + "p.txt"), before);
    }
    fs::remove_all(folder);
    fs::remove_all(home);
}

// Reading: only regular files are opened (a FIFO, a folder or a device is
// refused at once), a file beyond 64 MB is refused before it is read and a
// line beyond 1 MB fails naming its line. Nothing is written.
TEST(FxhostReading, OnlyRegularFilesWithinBounds)
{
    const std::string folder = freshFolder("fxhost-reading"), f = folder + "/";
    ASSERT_EQ(::mkfifo((f + "fifo").c_str(), 0600), 0);
    fs::create_directory(f + "sub");
    const std::string longLine(size_t(1) << 21, 'x');
    writeFile(f + "long_comp.txt", "fxhost composition 1\n# " + longLine + "\n");
    writeFile(f + "long_project.txt", "fxhost project 1\neffect \"KS_TN_Devel\"\nvalue 3 " + longLine + "\n");
    writeFile(f + "long_script.txt", "click 1 2\ntype \"" + longLine + "\"\n");
    {
        std::ofstream huge(f + "huge_comp.txt");
        huge << "fxhost composition 1\n";
    }
    fs::resize_file(f + "huge_comp.txt", (uintmax_t(65) << 20));  // sparse: no time to write
    const std::string project = f + "p.txt";
    makeProject(project);
    const std::string out = f + "out.txt", picture = f + "out.png";

    const std::string make = "project " + kPlugin + " -o '" + out + "' ";
    const std::string render = "render " + kPlugin + " -o '" + picture + "' ";
    const std::string dialog = "options " + kPlugin + " --new -o '" + out + "' --size 8x8 ";
    const struct {
        std::string arguments;
        int status;
        std::string message;
    } cases[] = {
        {render + "-i '" + f + "fifo'", 1, "fifo: not a regular file"},
        {render + "-i '" + f + "sub'", 1, "sub: a folder, not a file"},
        {render + "-i /dev/zero", 1, "/dev/zero: not a regular file"},
        {make + "--comp '" + f + "fifo'", 1, "fifo: cannot read the composition: not a regular file (error 1)"},
        {make + "--project '" + f + "fifo'", 1, "fifo: cannot read the project: not a regular file (error 1)"},
        {make + "--layer '23=" + f + "fifo'", 1, "fifo: not a picture the host can read (not a regular file)"},
        {make + "--layer '23=" + f + "nothing.png'", 1, "not a picture the host can read (No such file or directory)"},
        {make + "--comp '" + f + "nothing.txt'", 1, "cannot read the composition " + f + "nothing.txt"},
        {dialog + "--script '" + f + "fifo'", 2, "fifo: cannot read the script: not a regular file"},
        {dialog + "--script '" + f + "sub'", 2, "sub: cannot read the script: a folder, not a file"},
        {dialog + "--script /dev/zero", 2, "/dev/zero: cannot read the script: not a regular file"},
        {"editor " + kPlugin + " --project '" + project + "' --size 8x8 --script '" + f + "sub'", 2,
         "sub: cannot read the script: a folder, not a file"},
        {make + "--comp '" + f + "long_comp.txt'", 1, "long_comp.txt:2: the line is longer than 1 MB (error 5)"},
        {make + "--comp '" + f + "huge_comp.txt'", 1, "cannot read the composition: larger than 64 MB (error 1)"},
        {make + "--project '" + f + "long_project.txt'", 1,
         "long_project.txt:3: the line is longer than 1 MB (error 5)"},
        {dialog + "--script '" + f + "long_script.txt'", 2, "long_script.txt:2: the line is longer than 1 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const auto start = std::chrono::steady_clock::now();
        std::string errors;
        EXPECT_EQ(run(c.arguments, &errors, std::string(), "timeout 60"), c.status);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "fails fast";
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        EXPECT_FALSE(exists(out));
        EXPECT_FALSE(exists(picture));
    }

    // A FIFO where the presets or the start-up scene are looked for is
    // passed over; it stays a FIFO.
    const std::string home = f + "home", presets = home + "/Documents/Kestrine/Torvalen/Torvalen Presets";
    fs::create_directories(presets);
    ASSERT_EQ(::mkfifo((presets + "/Stuck.qtn").c_str(), 0600), 0);
    const std::string plugin = f + "plugin";
    fs::create_directory(plugin);
    fs::copy_file(TORVALEN_PATH, plugin + "/Torvalen.so");
    ASSERT_EQ(::mkfifo((plugin + "/Kestrine Lumenforge Startup").c_str(), 0600), 0);
    std::string errors;
    EXPECT_EQ(run("render '" + plugin + "/Torvalen.so' --size 8x8 -o '" + picture + "'", &errors, home, "timeout 60"),
              0)
        << errors;
    EXPECT_EQ(readFile(picture).substr(1, 3), "PNG");
    EXPECT_TRUE(fs::is_fifo(presets + "/Stuck.qtn"));
    EXPECT_TRUE(fs::is_fifo(plugin + "/Kestrine Lumenforge Startup"));
    fs::remove_all(folder);
}

// Presets: only those that read whole and give values the effect takes are
// listed; the others are named on standard error. A listed preset that gives
// some values changes those and keeps the rest, so the project stays one
// that fxhost reads.
TEST(FxhostPresets, OnlyWholePresetsWithinRangeAreListed)
{
    const std::string home = freshFolder("fxhost-presets");
    const std::string project = home + "/p.txt", printed = home + "/stdout.txt";
    const std::string presets = home + "/Documents/Kestrine/Torvalen/Torvalen Presets/";
    ASSERT_EQ(run("change " + kPlugin + " --new --size 64x48 -o '" + project + "' --param 1=3 --answer name=Good >/dev/null",
                  nullptr, home),
              0);
    const std::string good = readFile(presets + "Good.qtn");
    // Cut one line into its first block.
    const size_t block = good.find("begin ");
    ASSERT_NE(block, std::string::npos);
    const std::string cut = good.substr(0, good.find('\n', good.find('\n', block) + 1) + 1);
    std::string noise;
    for (int i = 0; i < 512; ++i)
        noise += char((i * 131 + 7) % 256);
    const struct {
        const char* name;
        std::string text;
        const char* reason;  // why it is not listed; none: listed
    } cases[] = {
        {"Cut", cut, "the file ends inside a block."},
        {"Empty", "", "the file holds no settings."},
        {"Good", good, nullptr},
        {"Noise", noise, ""},
        {"Partial", " Reflectivity 0.5\n", nullptr},
        {"Wrong", " DraftGeometryDivisions 0\n", "it gives values the effect does not take."},
    };
    for (const auto& c : cases)
        writeFile(presets + c.name + ".qtn", c.text);
    std::string errors;
    ASSERT_EQ(run("info " + kPlugin + " >'" + printed + "'", &errors, home), 0);
    EXPECT_NE(readFile(printed).find("4 \"-----------------\", 5 \"Good\", 6 \"Partial\"\n"), std::string::npos)
        << readFile(printed);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string named = std::string("The preset \"") + c.name + "\" in Torvalen Presets is not listed: ";
        EXPECT_EQ(errors.find(named) != std::string::npos, c.reason != nullptr) << errors;
        if (c.reason) {
            EXPECT_NE(errors.find(named + c.reason), std::string::npos) << errors;
        }
    }

    // The partial preset sets Reflectivity; everything else stays, and the
    // project renders again.
    ASSERT_EQ(run("change " + kPlugin + " --project '" + project + "' --param 'Effect Presets=Partial' >/dev/null",
                  &errors, home),
              0)
        << errors;
    const std::string saved = readFile(project);
    EXPECT_NE(saved.find("\nvalue 27 50\n"), std::string::npos);
    EXPECT_NE(saved.find("\nvalue 4 3\n"), std::string::npos);
    EXPECT_EQ(run("render " + kPlugin + " --project '" + project + "' --size 8x8 -o '" + home + "/x.png'", &errors, home),
              0)
        << errors;

    // Quessary passes over its own damaged presets the same way.
    const std::string grid = home + "/Documents/Kestrine/Quessary/Quessary Presets/";
    fs::create_directories(grid);
    writeFile(grid + "Empty.qtn", "");
    ASSERT_EQ(run("info " + kQuessary + " >'" + printed + "'", &errors, home), 0);
    EXPECT_NE(readFile(printed).find("5 \"<None>\""), std::string::npos);
    EXPECT_NE(errors.find("The preset \"Empty\" in Quessary Presets is not listed: the file holds no settings."),
              std::string::npos)
        << errors;
    fs::remove_all(home);
}

// A preset that ships beside the plug-in is copied into a fresh home by the
// effect's first set-up, and so it is a value from the first command on:
// the command that names it takes it (change loads it), in one process
// that starts no other.
TEST(FxhostPresets, ADefaultPresetIsAValueOnTheFirstRun)
{
    const std::string folder = freshFolder("fxhost-default-preset"), f = folder + "/";
    const std::string saver = freshFolder("fxhost-default-preset-saver");
    ASSERT_EQ(run("change " + kPlugin + " --new -o '" + f + "saved.txt' --set 43=60 --param 1=3 --answer name=Wavy"
                  " >/dev/null",
                  nullptr, saver),
              0);
    fs::create_directory(f + "Torvalen Presets");
    fs::copy_file(saver + "/Documents/Kestrine/Torvalen/Torvalen Presets/Wavy.qtn", f + "Torvalen Presets/Wavy.qtn");
    fs::copy_file(TORVALEN_PATH, f + "T.so");
    const std::string plugin = "'" + f + "T.so'";
    const std::string oneProcess = "LD_PRELOAD='" + std::string(NO_CHILD_PATH) +
                                   "' ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\"";
    const struct {
        std::string arguments;
        std::string output;
        std::string value;  // a line the output holds
    } cases[] = {
        {"project " + plugin + " -o '" + f + "p.txt' --set 'Effect Presets=Wavy'", f + "p.txt", "\nvalue 1 5\n"},
        {"change " + plugin + " --new -o '" + f + "c.txt' --param 'Effect Presets=Wavy' >/dev/null", f + "c.txt",
         "\nvalue 43 60\n"},
        {"render " + plugin + " --size 8x8 -o '" + f + "r.png' --set 'Effect Presets=Wavy' --save-project '" + f +
             "r.txt'",
         f + "r.txt", "\nvalue 1 5\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::string home = freshFolder("fxhost-default-preset-home");
        std::string errors;
        EXPECT_EQ(run(c.arguments, &errors, home, oneProcess), 0) << errors;
        EXPECT_NE(readFile(c.output).find(c.value), std::string::npos) << readFile(c.output);
        EXPECT_TRUE(exists(home + "/Documents/Kestrine/Torvalen/Torvalen Presets/Wavy.qtn"));
        fs::remove_all(home);
    }
    fs::remove_all(folder);
    fs::remove_all(saver);
}

namespace {

// A 4096 x 4096 picture of noise (so that it compresses badly).
std::string noisePicture()
{
    const std::string path = kOut + "fxhost_noise4k.png";
    if (exists(path))
        return path;
    const int32_t side = 4096;
    std::vector<uint8_t> storage;
    PF_LayerDef frame = makeOutputFrame(side, side, storage);
    uint32_t state = 12345;
    for (int32_t y = 0; y < side; ++y) {
        PF_Pixel* row = reinterpret_cast<PF_Pixel*>(storage.data() + size_t(y) * size_t(frame.rowbytes));
        for (int32_t x = 0; x < side; ++x) {
            state = state * 1664525u + 1013904223u;
            row[x] = PF_Pixel{255, uint8_t(state >> 24), uint8_t(state >> 16), uint8_t(state >> 8)};
        }
    }
    std::string problem;
    EXPECT_TRUE(writeFramePng(path, frame, &problem)) << problem;
    return path;
}

}  // namespace

// Memory: under a cap on the address space every run either completes (its
// frame written whole) or says "out of memory" and exits 1 with nothing
// written; none ends by a signal. Each case runs out at its first cap (in
// the host's own reading, the best renderers and OpenGL) and completes at its
// last; the caps between are where OpenGL used to fall over.
TEST(FxhostMemory, OutOfMemoryAnywhereIsAnErrorNotASignal)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer maps its shadow of the whole address space at start: a
    // sanitized fxhost cannot start under any cap this test could set.
    GTEST_SKIP() << "the address sanitizer needs the whole address space";
#endif
    const std::string folder = freshFolder("fxhost-memory"), f = folder + "/";
    writeFile(f + "big.txt", "fxhost composition 1\nsize 640 480\n"
                             "layer 1 pattern checker 8192 4096\nlayer 2 pattern checker 8192 4096\n");
    const std::string noise = noisePicture(), out = f + "out.png";
    auto capped = [](long megabytes) {
        return "sh -c 'ulimit -v " + std::to_string(megabytes * 1024) + "; exec \"$0\" \"$@\"'";
    };
    // The caps count from what fxhost itself takes to start (its libraries).
    long base = 100;
    while (base < 4000 && run("help >/dev/null", nullptr, std::string(), capped(base)) != 0)
        base += 25;
    const struct {
        std::string arguments;
        std::vector<long> megabytes;  // above the start
    } cases[] = {
        {"render " + kPlugin + " --size 64x48 --comp '" + f + "big.txt'", {100, 8000}},
        {"render " + kPlugin + " -i '" + noise + "' --downsample 4", {40, 8000}},
        {"render " + kQuessary + " --size 2048x2048", {40, 8000}},
        {"render " + kPlugin + " -i '" + noise + "' --downsample 2 --quality draft", {600, 1100, 1600, 8000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        for (long megabytes : c.megabytes) {
            SCOPED_TRACE(megabytes);
            std::remove(out.c_str());
            std::string errors;
            const int status = run(c.arguments + " -o '" + out + "'", &errors, std::string(), capped(base + megabytes));
            ASSERT_TRUE(status == 0 || status == 1) << status << " " << errors;
            if (megabytes == c.megabytes.front()) {
                EXPECT_EQ(status, 1);
            }
            if (megabytes == c.megabytes.back()) {
                EXPECT_EQ(status, 0) << errors;
            }
            if (status == 0) {
                EXPECT_EQ(readFile(out).substr(1, 3), "PNG");
            } else {
                EXPECT_NE(errors.find("out of memory"), std::string::npos) << errors;
                EXPECT_FALSE(exists(out));
            }
            EXPECT_EQ(entriesOf(folder), exists(out) ? "big.txt out.png " : "big.txt ");
        }
    }
    fs::remove_all(folder);
}

// Standard output carries only results: the engine's lines ("getting tile
// N", "N duplicate vertices.") go to standard error, and only with --verbose.
TEST(FxhostDiagnostics, EngineLinesGoToStandardErrorOnlyWhenVerbose)
{
    const std::string printed = kOut + "fxhost_verbose_stdout.txt", frame = kOut + "fxhost_verbose.png";
    const std::string render = "render " + kPlugin + " -i '" + kSamplePicture + "' --comp '" + kSampleComp +
                               "' --downsample 4 -o '" + frame + "' >'" + printed + "'";
    std::string errors;
    ASSERT_EQ(run(render, &errors), 0);
    EXPECT_EQ(readFile(printed), "");
    EXPECT_EQ(errors, "fxhost: frame 0 (1 of 1): " + frame + "\n");
    ASSERT_EQ(run("--verbose " + render, &errors), 0);
    EXPECT_EQ(readFile(printed), "");
    EXPECT_NE(errors.find("getting tile 0\n"), std::string::npos) << errors;
    EXPECT_NE(errors.find(" duplicate vertices.\n"), std::string::npos) << errors;

    // change prints its values and nothing else, verbose or not.
    const std::string project = kOut + "fxhost_verbose_project.txt";
    makeProject(project);
    for (const char* verbose : {"", " --verbose"}) {
        ASSERT_EQ(run("change " + kPlugin + verbose + " --project '" + project + "' --param 41=17 >'" + printed + "'",
                      &errors),
                  0);
        const std::string text = readFile(printed);
        size_t lines = 0;
        for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1, ++lines)
            EXPECT_TRUE(text.compare(at, 6, "value ") == 0 || text.compare(at, 3, "ui ") == 0) << text.substr(at, 60);
        EXPECT_GT(lines, 5u);
    }
}

// On a terminal a long render shows a line of progress on standard error;
// into a file or a pipe nothing but the result is written.
TEST(FxhostDiagnostics, ALongRenderShowsItsProgressOnATerminal)
{
    const std::string frame = kOut + "fxhost_progress.png", noise = noisePicture();
    int terminal = -1;
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The whole 4096 x 4096 picture: the line shows only after a second,
        // and a fast machine renders a reduced one sooner.
        const char* argv[] = {FXHOST_PATH, "render", TORVALEN_PATH, "-i", noise.c_str(), "-o", frame.c_str(), nullptr};
        ::execv(FXHOST_PATH, const_cast<char**>(argv));
        ::_exit(127);
    }
    std::string shown;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(terminal, buffer, sizeof buffer);
        if (n <= 0)
            break;
        shown.append(buffer, size_t(n));
    }
    int waited = 0;
    ASSERT_EQ(::waitpid(pid, &waited, 0), pid);
    ::close(terminal);
    EXPECT_EQ(statusOf(waited), 0) << shown;
    EXPECT_NE(shown.find("\rrendering: "), std::string::npos) << shown;
    EXPECT_NE(shown.find("%"), std::string::npos) << shown;
    EXPECT_EQ(readFile(frame).substr(1, 3), "PNG");
}
