// How a front end starts: standard input, output and error hold their numbers even when closed.
#pragma once

namespace Settings {

/// Which of the standard descriptors were closed when the program started.
struct ClosedStandardDescriptors {
    bool input = false;
    bool output = false;
    bool error = false;
};

/// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, as daemons do, so that no file the
/// program opens later (a pipe, an eventfd, the export's destination) takes its number and receives
/// what is written to that stream. Each is opened for the other direction only (input write-only,
/// output and error read-only), so that using it still fails as on a closed descriptor rather than
/// vanishing unseen. Call it first in main, before anything opens a file.
ClosedStandardDescriptors holdStandardDescriptors();

}  // namespace Settings
