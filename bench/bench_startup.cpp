// Start-up of korvane against a minimal Qt Widgets program with one empty
// window of the same size: time from process start to the first frame on
// screen and peak memory up to that frame, as medians over N runs under the
// offscreen platform, with their ratios. Each program reports its own peak
// memory at its first frame; the peak at exit, once korvane has also done the
// work it leaves until after that frame, is shown beside it. The same window
// with one line of text is measured too: the font set-up that any first text
// pays. Usage: bench_startup [runs, default 21]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Sample {
    double ms = 0;
    long firstFrameKb = 0;
    long exitKb = 0;
};

// Starts `program`, times the line holding `marker` on its output (its first
// frame), reads the peak memory it reports there and its peak memory once it
// has ended. Exits on any failure.
Sample runOnce(const char* program, const char* argument, const char* marker, std::vector<char*>& env) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        std::exit(2);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program, &actions, nullptr, argv, env.data()) != 0) {
        std::fprintf(stderr, "cannot start %s\n", program);
        std::exit(2);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);

    Sample sample;
    bool framed = false;
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, size_t(n));
        if (!framed && output.find(marker) != std::string::npos) {
            framed = true;
            sample.ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const char* memoryTag = "mémoire max. ";
    const size_t memory = output.find(memoryTag);
    if (!framed || memory == std::string::npos || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not report its first frame:\n%s\n", program, output.c_str());
        std::exit(2);
    }
    sample.firstFrameKb = std::atol(output.c_str() + memory + std::strlen(memoryTag));
    sample.exitKb = usage.ru_maxrss;
    return sample;
}

template <typename T> T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    std::vector<std::string> owned = {"QT_QPA_PLATFORM=offscreen", "KORVANE_CLOSE_AFTER_FIRST_FRAME=1"};
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0)
            env.push_back(*e);
    for (auto& s : owned)
        env.push_back(s.data());
    env.push_back(nullptr);

    struct Program {
        const char* name;
        const char* path;
        const char* argument;
        const char* marker;
        std::vector<double> ms;
        std::vector<long> firstFrameKb;
        std::vector<long> exitKb;
    };
    Program programs[] = {
        {"korvane", KORVANE_PATH, nullptr, "korvane: première image affichée", {}, {}, {}},
        {"minimal empty window", MINIMAL_WINDOW_PATH, nullptr, "first frame", {}, {}, {}},
        {"minimal window with text", MINIMAL_WINDOW_PATH, "--text", "first frame", {}, {}, {}}};
    // One warm-up each, so all start from a warm file cache.
    for (Program& p : programs)
        runOnce(p.path, p.argument, p.marker, env);
    for (int i = 0; i < runs; ++i)
        for (Program& p : programs) {
            const Sample s = runOnce(p.path, p.argument, p.marker, env);
            p.ms.push_back(s.ms);
            p.firstFrameKb.push_back(s.firstFrameKb);
            p.exitKb.push_back(s.exitKb);
        }

    std::printf("start-up to first frame, median of %d runs (offscreen)\n", runs);
    std::printf("  %-26s %9s %18s %14s\n", "", "time", "peak at 1st frame", "peak at exit");
    for (const Program& p : programs)
        std::printf("  %-26s %6.1f ms %15.1f MB %11.1f MB\n", p.name, median(p.ms),
                    median(p.firstFrameKb) / 1024.0, median(p.exitKb) / 1024.0);
    for (int i : {1, 2})
        std::printf("  korvane / %-26s time %.2f   memory %.2f (at exit %.2f)\n", programs[i].name,
                    median(programs[0].ms) / median(programs[i].ms),
                    double(median(programs[0].firstFrameKb)) / double(median(programs[i].firstFrameKb)),
                    double(median(programs[0].exitKb)) / double(median(programs[i].exitKb)));
    std::printf(
        "  target: at most 1.5 times the minimal empty window, time and peak memory up to the first frame\n");
    return 0;
}
