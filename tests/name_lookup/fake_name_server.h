#pragma once
// A DNS server on 127.0.0.1:53 (UDP) for the name-lookup tests, which run where /etc/resolv.conf names it
// alone (see with-local-resolver.sh). By default it drops every query, as a name server that stopped
// answering does: the system's lookup then waits out its own retries. Told to answer, it answers each query
// that much later: names in its table with their IPv4 address, others with "no such name".

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace test_support {

class FakeNameServer {
  public:
    // `addresses`: name (lower case, no trailing dot) to dotted IPv4 address.
    explicit FakeNameServer(const std::map<std::string, std::string>& addresses = {});
    ~FakeNameServer();  // stops its thread; queries not answered yet never are
    FakeNameServer(const FakeNameServer&) = delete;
    FakeNameServer& operator=(const FakeNameServer&) = delete;

    // Whether port 53 on 127.0.0.1 could be taken.
    [[nodiscard]] bool listening() const;
    // Queries that arrive from now on are answered `delay` after they came; nullopt drops them.
    void answer_after(std::optional<std::chrono::milliseconds> delay);
    // Queries received so far for `name`, and answers sent for it.
    [[nodiscard]] std::size_t queries(const std::string& name) const;
    [[nodiscard]] std::size_t answers(const std::string& name) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace test_support
