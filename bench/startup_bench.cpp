// Start-up as a whole process: the program on the sample catalogue, from fork
// to its exit, against a bare SDL program (sdl_trivial: one window of the same
// size, one frame shown) started the same way. The program ends by itself
// through its normal close once the top card is drawn (ARBOLET_CLOSE_WHEN_IDLE:
// its queue first runs dry with everything painted and shown). Both run with
// one environment (SDL's "dummy" video driver unless SDL_VIDEODRIVER says
// otherwise, ARBOLET_DISPLAY=sdl, the sample's drives) from an emptied working
// directory, in alternating order. project_ms, baseline_ms and ratio are the
// medians of the rounds' wall-clock times; cpu_ratio is the same from the
// children's CPU time (user and system). The program, sdl_trivial and the
// sample (build/sample) are found beside this benchmark.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr unsigned kTimeLimitSeconds = 60;

struct Programs {
    std::string arbolet, baseline, cd, hardDisk;
    std::string missing;  // what was not found; empty when all is there
};

// The build folder's programs and the sample; the sample's hard disk is copied
// so the runs start from its built state and leave the build's copy alone.
const Programs& Find() {
    static const Programs found = [] {
        Programs p;
        std::error_code ec;
        const fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
        p.arbolet = (dir / "arbolet").string();
        p.baseline = (dir / "sdl_trivial").string();
        p.cd = (dir / "sample" / "cd").string();
        const fs::path c = dir / "sample" / "c";
        for (const std::string& program : {p.arbolet, p.baseline})
            if (::access(program.c_str(), X_OK) != 0) p.missing += " " + program;
        if (!fs::is_regular_file(c / "WINDOWS" / "qv.ini", ec) || !fs::is_directory(p.cd, ec))
            p.missing += " " + (dir / "sample").string();
        if (!p.missing.empty()) return p;
        const fs::path root = fs::absolute("startup_bench");
        fs::remove_all(root, ec);
        fs::create_directories(root, ec);
        fs::copy(c, root / "c", fs::copy_options::recursive, ec);
        if (ec) p.missing = " a copy of " + c.string() + " (" + ec.message() + ")";
        p.hardDisk = (root / "c").string();
        return p;
    }();
    return found;
}

// The environment both programs get: this one, less anything that chooses a
// display or the program's settings, plus the bench's own.
std::vector<std::string> ChildEnvironment(const Programs& p) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string v = *e;
        if (v.rfind("ARBOLET_", 0) == 0 || v.rfind("SDL_", 0) == 0) continue;
        env.push_back(v);
    }
    env.push_back(std::string("SDL_VIDEODRIVER=") + (driver && *driver ? driver : "dummy"));
    env.push_back("SDL_AUDIODRIVER=dummy");
    env.push_back("SDL_RENDER_DRIVER=software");
    env.push_back("SDL_FRAMEBUFFER_ACCELERATION=0");
    env.push_back("ARBOLET_DISPLAY=sdl");
    env.push_back("ARBOLET_CLOSE_WHEN_IDLE=1");
    env.push_back("ARBOLET_DRIVES=C=" + p.hardDisk + ";D=" + p.cd + ":cdrom");
    return env;
}

void OnAlarm(int) {}

struct Run {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    std::string error;
};

double Seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; }

// Starts one program in an emptied working directory, its output to a log
// beside that directory, and waits for it to end.
Run Start(const std::string& program, const std::vector<std::string>& env, const std::string& name) {
    Run run;
    const fs::path root = fs::absolute("startup_bench");
    const std::string work = (root / "work").string();
    const std::string log = (root / (name + ".log")).string();
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work, ec);
    std::vector<char*> envp;
    for (const std::string& v : env) envp.push_back(const_cast<char*>(v.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (out < 0 || in < 0) {
        run.error = "cannot open " + log;
        if (out >= 0) ::close(out);
        if (in >= 0) ::close(in);
        return run;
    }

    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(work.c_str()) != 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) _exit(126);
        ::execve(program.c_str(), argv, envp.data());
        _exit(127);
    }
    ::close(out);
    ::close(in);
    if (pid < 0) {
        run.error = std::string("fork: ") + std::strerror(errno);
        return run;
    }
    // A program that does not end (a message waiting for a user) is stopped.
    struct sigaction sa {};
    sa.sa_handler = OnAlarm;
    sigemptyset(&sa.sa_mask);
    struct sigaction old {};
    ::sigaction(SIGALRM, &sa, &old);
    ::alarm(kTimeLimitSeconds);
    int status = 0;
    rusage usage{};
    pid_t got = ::wait4(pid, &status, 0, &usage);
    const auto t1 = std::chrono::steady_clock::now();
    ::alarm(0);
    ::sigaction(SIGALRM, &old, nullptr);
    if (got != pid) {
        ::kill(pid, SIGKILL);
        ::wait4(pid, &status, 0, &usage);
        run.error = name + " did not end within " + std::to_string(kTimeLimitSeconds) + " s (see " + log + ")";
        return run;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        run.error = name + (WIFEXITED(status) ? " ended with status " + std::to_string(WEXITSTATUS(status))
                                              : " ended by signal " + std::to_string(WTERMSIG(status))) +
                    " (see " + log + ")";
        return run;
    }
    run.wallSeconds = std::chrono::duration<double>(t1 - t0).count();
    run.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    return run;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_StartToTopCardProcess(benchmark::State& state) {
    const Programs& p = Find();
    if (!p.missing.empty()) {
        std::fprintf(stderr, "startup_bench: not found:%s (build the arbolet, sdl_trivial and sample_catalogue targets)\n",
                     p.missing.c_str());
        state.SkipWithError("the program, sdl_trivial or the sample is missing");
        return;
    }
    const std::vector<std::string> env = ChildEnvironment(p);
    // One start of each before timing: it fills the caches and checks that both run.
    for (const Run& warm : {Start(p.arbolet, env, "arbolet"), Start(p.baseline, env, "sdl_trivial")}) {
        if (!warm.error.empty()) {
            std::fprintf(stderr, "startup_bench: %s\n", warm.error.c_str());
            state.SkipWithError(warm.error.c_str());
            return;
        }
    }
    std::vector<double> projectWall, baselineWall, projectCpu, baselineCpu;
    int64_t round = 0;
    for (auto _ : state) {
        Run project, baseline;
        for (int k = 0; k < 2; ++k) {
            if ((k == 0) == (round % 2 == 0)) project = Start(p.arbolet, env, "arbolet");
            else baseline = Start(p.baseline, env, "sdl_trivial");
        }
        ++round;
        const std::string& error = !project.error.empty() ? project.error : baseline.error;
        if (!error.empty()) {
            std::fprintf(stderr, "startup_bench: %s\n", error.c_str());
            state.SkipWithError(error.c_str());
            break;
        }
        state.SetIterationTime(project.wallSeconds);
        projectWall.push_back(project.wallSeconds);
        baselineWall.push_back(baseline.wallSeconds);
        projectCpu.push_back(project.cpuSeconds);
        baselineCpu.push_back(baseline.cpuSeconds);
    }
    const double pw = Median(projectWall), bw = Median(baselineWall);
    const double pc = Median(projectCpu), bc = Median(baselineCpu);
    state.counters["project_ms"] = pw * 1000;
    state.counters["baseline_ms"] = bw * 1000;
    state.counters["ratio"] = bw > 0 ? pw / bw : 0;
    state.counters["cpu_project_ms"] = pc * 1000;
    state.counters["cpu_baseline_ms"] = bc * 1000;
    state.counters["cpu_ratio"] = bc > 0 ? pc / bc : 0;
}

BENCHMARK(BM_StartToTopCardProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

}  // namespace
