// How many threads the commands that recall or train run on.
#pragma once

namespace CLI {
class App;
}

namespace mirk::tool {

// The cores this process may run on: its affinity mask (taskset, a
// container's CPU set), or what the standard library reports when the mask
// cannot be read; at least 1.
int AvailableCores();

// --threads N on command, stored in threads, which starts at
// AvailableCores().
void AddThreadsOption(CLI::App& command, int& threads);

}  // namespace mirk::tool
