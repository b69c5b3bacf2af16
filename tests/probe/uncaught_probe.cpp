// A child that ends the way a fault in the program would: through the
// program's own entry, its application hook either throws an exception that
// nothing catches, or calls std::terminate with none active.
//
//   uncaught_probe throw       an std::runtime_error leaves InitInstance
//   uncaught_probe terminate   std::terminate() without an exception
//
// It is built twice: with the program's terminate handler, and with the C++
// runtime's own, so that a test can hold the one to the other.
#include <exception>
#include <stdexcept>

#include "platform/app_framework.h"

namespace {

class UncaughtProbe : public CWinApp {
  public:
    bool InitInstance() override {
        CCommandLineInfo commandLine;
        ParseCommandLine(commandLine);
        if (commandLine.fileName == "terminate") {
            std::terminate();
        }
        throw std::runtime_error("nothing catches this");
    }
};

UncaughtProbe theProbe;

}  // namespace
