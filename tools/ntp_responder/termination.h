#pragma once

namespace ntp_responder {

// SIGTERM and SIGINT as a descriptor that poll can wait on. They are blocked for the rest of
// the process once this object is made, so a signal can never land between a check and a
// wait and go unnoticed: it waits in the descriptor until the serving loop reads it.
class TerminationSignals {
  public:
    // Throws std::system_error if the signals cannot be blocked or the descriptor made.
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    int Handle() const { return handle; }

    // The number of a signal that has arrived, or 0 when none has.
    int Take();

  private:
    int handle = -1;
};

}  // namespace ntp_responder
