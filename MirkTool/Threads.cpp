/*
 * Counts the cores this process may use, reading its affinity mask first. It also declares a
 * --threads option whose default is that count.
 */
#include "MirkTool/Threads.h"

#include <sched.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <thread>

namespace mirk::tool {

int AvailableCores() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
    const int count = CPU_COUNT(&mask);
    if (count > 0) return count;
  }
  // hardware_concurrency may report 0; max keeps the result at 1 or more.
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void AddThreadsOption(CLI::App& command, int& threads) {
  threads = AvailableCores();
  command
      .add_option("--threads", threads,
                  "Threads that share the rows (default: the cores this process may use); "
                  "every count gives the same results")
      ->check(CLI::Range(1, 4096))
      ->type_name("N");
}

}  // namespace mirk::tool
