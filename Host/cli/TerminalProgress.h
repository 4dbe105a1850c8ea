// TerminalProgress: the progress sheet drawn as one line on a terminal while the sheet is shown, or
// told in plain lines where the terminal takes no control codes.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "AppKit/Observer.h"
#include "PluginLoader/PluginLoader.h"

namespace AppKit {
class ProgressIndicator;
class TextField;
}  // namespace AppKit

namespace Cli {

/// Watches the plug-in's progress sheet and draws its status, bar and photo count with photos per
/// second and time left, at most about ten times a second; erases the line when the sheet goes.
/// Before the sheet is shown, a stage of the host's own is drawn the same way.
class TerminalProgress final : public AppKit::DisplayObserver {
public:
    using Clock = std::chrono::steady_clock;

    enum class Style {
        Redrawn,  ///< one line, redrawn in place with a carriage return and an erase to its end
        Lines,    ///< each new status on a line of its own, no control codes (TERM=dumb)
    };

    /// Finds the sheet's views in the loaded interface and starts observing; none when the
    /// interface has no sheet with a bar (nothing is drawn then).
    static std::unique_ptr<TerminalProgress> attach(const PluginLoader::BundledPlugin& plugin, int fd,
                                                    Style style = Style::Redrawn);
    /// The style the terminal that TERM names can show.
    static Style styleForTerminal(const char* term);
    ~TerminalProgress() override;
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void displayView(AppKit::View& view) override;
    void windowDidChange(AppKit::Window& window) override;

    /// Writes line (and a line feed) above the bar, which is drawn again after it.
    void printLine(std::string_view line);

    /// Draws a stage of the host's own (reading the photos to choose from) while the sheet is not
    /// shown: status, and done of total photos as the bar and the count (none when total is 0: a wait).
    void showStage(const std::string& status, std::size_t done, std::size_t total);

private:
    /// What a line shows: of the sheet while it is up, else of the host's stage.
    struct Shown {
        double fraction = 0;
        std::string count;
        double photos = 0;  ///< photos done
        double total = 0;   ///< photos in all
        std::string status;
    };

    TerminalProgress(int fd, Style style, AppKit::Window& sheet, AppKit::ProgressIndicator& bar,
                     AppKit::TextField* status, AppKit::TextField* count);
    Shown shown() const;
    void draw();
    void erase();
    std::string frame(std::size_t width) const;

    int mFd;
    Style mStyle;
    AppKit::Window& mSheet;
    AppKit::ProgressIndicator& mBar;
    AppKit::TextField* mStatus;
    AppKit::TextField* mCount;
    bool mShown = false;  // the sheet is up
    std::optional<Shown> mStage;  // the host's stage, until the sheet is up
    bool mDrawn = false;  // a line of ours stands on the terminal
    Clock::time_point mStarted;
    Clock::time_point mLastDrawn;
    std::string mDrawnStatus;
};

}  // namespace Cli
