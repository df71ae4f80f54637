// Times a project figure and its baseline in the same rounds, alternating
// which goes first, and reports both and their ratio (project time over
// baseline time). The machine is shared, so the figures are the thread's CPU
// time (the kernel's share of its system calls included); the wall-clock
// ratio is given beside them. Register with ->UseManualTime(): the time shown
// is the project's CPU time.
#pragma once

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>

namespace benchpair {

inline double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

inline double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace benchpair

template <class Project, class Baseline>
void RunPair(benchmark::State& state, Project project, Baseline baseline) {
    double projectCpu = 0, baselineCpu = 0, projectWall = 0, baselineWall = 0;
    int64_t round = 0;
    for (auto _ : state) {
        double p = 0;
        for (int k = 0; k < 2; ++k) {
            bool projectNow = (k == 0) == (round % 2 == 0);
            double cpu = benchpair::ThreadSeconds(), wall = benchpair::WallSeconds();
            if (projectNow) {
                project();
            } else {
                baseline();
            }
            cpu = benchpair::ThreadSeconds() - cpu;
            wall = benchpair::WallSeconds() - wall;
            if (projectNow) {
                p = cpu;
                projectCpu += cpu;
                projectWall += wall;
            } else {
                baselineCpu += cpu;
                baselineWall += wall;
            }
        }
        state.SetIterationTime(p);
        ++round;
    }
    double n = double(state.iterations());
    state.counters["project_ms"] = projectCpu * 1000 / n;
    state.counters["baseline_ms"] = baselineCpu * 1000 / n;
    state.counters["ratio"] = baselineCpu > 0 ? projectCpu / baselineCpu : 0;
    state.counters["wall_ratio"] = baselineWall > 0 ? projectWall / baselineWall : 0;
}
