#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace test {

// Our SNTP responder on a loopback port that the system picks, started with
// the given options ("--offset", "2.5", "--fault", "silent", ...) and ended
// with the object.
class Responder {
  public:
    explicit Responder(std::vector<std::string> options = {}, std::string listen = "127.0.0.1");
    std::uint32_t Port() const { return port; }

  private:
    TemporaryFolder folder;
    std::unique_ptr<BackgroundProcess> process;
    std::uint32_t port = 0;
};

}  // namespace test
