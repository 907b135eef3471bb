// Start-up of korvane against a minimal Qt Widgets program with one empty
// window of the same size: time from process start to the first frame on
// screen, and peak memory (max RSS), as medians over N runs under the offscreen
// platform, with their ratios. The same window with one line of text is
// measured too, to tell korvane's own cost from the font set-up that the
// first text of any application pays. Usage: bench_startup [runs, default 21]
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
    long rssKb = 0;
};

// Starts `program`, times the first line on its standard output (its first
// frame) and reads its peak memory once it has ended. Exits on any failure.
Sample runOnce(const char* program, const char* argument, std::vector<char*>& env) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        std::exit(2);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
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
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) {
        if (!framed && std::memchr(buffer, '\n', size_t(n))) {
            framed = true;
            sample.ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!framed || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not reach its first frame\n", program);
        std::exit(2);
    }
    sample.rssKb = usage.ru_maxrss;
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
        std::vector<double> ms;
        std::vector<long> rss;
    };
    Program programs[] = {{"korvane", KORVANE_PATH, nullptr, {}, {}},
                          {"minimal empty window", MINIMAL_WINDOW_PATH, nullptr, {}, {}},
                          {"minimal window with text", MINIMAL_WINDOW_PATH, "--text", {}, {}}};
    // One warm-up each, so all start from a warm file cache.
    for (Program& p : programs)
        runOnce(p.path, p.argument, env);
    for (int i = 0; i < runs; ++i)
        for (Program& p : programs) {
            const Sample s = runOnce(p.path, p.argument, env);
            p.ms.push_back(s.ms);
            p.rss.push_back(s.rssKb);
        }

    std::printf("start-up to first frame, median of %d runs (offscreen)\n", runs);
    for (const Program& p : programs)
        std::printf("  %-26s %7.1f ms   max RSS %6.1f MB\n", p.name, median(p.ms), median(p.rss) / 1024.0);
    for (int i : {1, 2})
        std::printf("  korvane / %-26s time %.2f   memory %.2f\n", programs[i].name,
                    median(programs[0].ms) / median(programs[i].ms),
                    double(median(programs[0].rss)) / double(median(programs[i].rss)));
    std::printf("  target: at most 1.5 times the minimal empty window\n");
    return 0;
}
