// Runs fakes of the outside services on 127.0.0.1 for end-to-end runs of the program. Each scripted peer
// gets its own server; the program prints one LUMENHAVEN_<NAME>_URL=... line per peer (ready to export),
// then serves until SIGINT or SIGTERM.
//
//   fake-peers ROUTES.json
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include <signal.h>

#include "support/scripted_routes.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fake-peers ROUTES.json\n";
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::cerr << "fake-peers: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::stringstream text;
    text << file.rdbuf();
    std::string error;
    const auto peers = test_support::parse_scripted_routes(text.str(), error);
    if (!peers) {
        std::cerr << "fake-peers: " << error << "\n";
        return 1;
    }

    // Block the stop signals before any server thread starts, so only sigwait below receives them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    std::vector<std::unique_ptr<test_support::FakeHttpServer>> servers;
    for (const auto& peer : *peers) {
        auto server = std::make_unique<test_support::FakeHttpServer>();
        test_support::install_routes(*server, peer);
        std::cout << runtime::override_variable(peer.endpoint) << "=" << server->url() << "\n";
        servers.push_back(std::move(server));
    }
    std::cout.flush();

    int received = 0;
    sigwait(&stop_signals, &received);
    return 0;
}
