// A task group's spawn and stop called on two threads at once, round after round, under ThreadSanitizer (see
// CMakeLists.txt). Each accepted task must end by the join and neither call may throw; ThreadSanitizer fails
// the run itself when a cancellation signal is touched from two threads.
#include <chrono>
#include <cstdio>

#include "runtime/spawn_stop_race.h"

int main() {
    using namespace std::chrono_literals;
    const auto race = test_support::race_spawns_against_a_stop(1000, 8, 5s);
    if (race.stuck != 0 || race.threw != 0 || race.escaped != 0) {
        std::fprintf(stderr, "round %d: %d tasks never ended, %d calls threw, %d errors escaped\n",
                     race.rounds, race.stuck, race.threw, race.escaped);
        return 1;
    }
    std::printf("ok: %d rounds, %d spawns accepted before the stop\n", race.rounds, race.accepted);
    return 0;
}
