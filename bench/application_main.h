// The main of benchmarks that draw through the toolkit: the application object first, on the
// offscreen platform unless the caller names another.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/application.h"

#define CALMORA_BENCHMARK_MAIN_WITH_APPLICATION()           \
  int main(int argc, char** argv) {                         \
    setenv("QT_QPA_PLATFORM", "offscreen", 0);              \
    calmora::platform::Application application(argc, argv); \
    benchmark::Initialize(&argc, argv);                     \
    benchmark::RunSpecifiedBenchmarks();                    \
    benchmark::Shutdown();                                  \
    return 0;                                               \
  }
