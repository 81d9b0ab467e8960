#pragma once
// What the program asks of start-up, in the launcher's own terms. The
// program entry reads it from its command line; the launcher never sees
// how it was spelled there.

namespace velmora {

struct StartupRequest {
    // Start-up mode: the launch list is run.
    bool run = false;
    // The run shows no status window.
    bool statusHidden = false;
    // "Installed" is forgotten before the settings are read.
    bool forgetInstalled = false;
    // Seconds the selection window waits for a letter; only a positive value
    // shows it, and it may be fractional.
    double selectionSeconds = 0;
};

}  // namespace velmora
