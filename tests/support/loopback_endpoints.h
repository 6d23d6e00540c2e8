#pragma once
// An endpoints table for tests that names the peers it needs and sends every other base to a loopback port
// that nothing listens on, so no request of a test can leave the machine.

#include <map>
#include <optional>
#include <string>

#include "runtime/http/endpoints.h"

namespace test_support {

inline runtime::Endpoints loopback_endpoints(const std::map<runtime::Endpoint, std::string>& bases) {
    std::map<std::string, std::string> by_variable;
    for (const auto& [endpoint, base] : bases) {
        by_variable[runtime::override_variable(endpoint)] = base;
    }
    return runtime::Endpoints::from([by_variable](const std::string& name) -> std::optional<std::string> {
        if (const auto it = by_variable.find(name); it != by_variable.end()) {
            return it->second;
        }
        return std::string("http://127.0.0.1:9");
    });
}

}  // namespace test_support
