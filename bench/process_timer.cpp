// bench/process_timer.cpp: times whole processes: one or two command lines run in turn, with the
// wall time from spawn to exit and the processor time the system accounts to each run.
//
//   process_timer RUNS 'COMMAND A' ['COMMAND B']
//
// Command lines are split at blanks (no shell); their output is thrown away.  After one warm-up
// of each, A and B run in turn RUNS times; prints the median wall and processor milliseconds of
// each and, with B, the median of the pairwise wall ratios A/B, so that a comparison holds while
// a shared machine's speed drifts.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Times {
    double wall_ms, cpu_ms;
};

std::vector<std::string> split(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

double now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// One run; exits the timer when the command cannot be started.
Times run(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (const std::string& w : words)
        argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    double start = now_ms();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "process_timer: cannot start %s\n", argv[0]);
        std::exit(2);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    double wall = now_ms() - start;
    posix_spawn_file_actions_destroy(&files);
    double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return {wall, cpu};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4 || std::atoi(argv[1]) < 1) {
        std::fprintf(stderr, "usage: process_timer RUNS 'COMMAND A' ['COMMAND B']\n");
        return 2;
    }
    int runs = std::atoi(argv[1]);
    std::vector<std::string> a = split(argv[2]),
                             b = argc == 4 ? split(argv[3]) : std::vector<std::string>{};
    if (a.empty() || (argc == 4 && b.empty())) return 2;
    run(a);
    if (!b.empty()) run(b);
    std::vector<double> a_wall, a_cpu, b_wall, b_cpu, ratio;
    for (int i = 0; i < runs; ++i) {
        Times ta = run(a);
        a_wall.push_back(ta.wall_ms), a_cpu.push_back(ta.cpu_ms);
        if (b.empty()) continue;
        Times tb = run(b);
        b_wall.push_back(tb.wall_ms), b_cpu.push_back(tb.cpu_ms);
        ratio.push_back(tb.wall_ms > 0 ? ta.wall_ms / tb.wall_ms : 0);
    }
    std::printf("%10.2f ms %9.2f ms", median(a_wall), median(a_cpu));
    if (!b.empty())
        std::printf(" %10.2f ms %9.2f ms %8.2f", median(b_wall), median(b_cpu), median(ratio));
    std::printf("\n");
}
