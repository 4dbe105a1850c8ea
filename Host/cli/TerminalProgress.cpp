// TerminalProgress: one redrawn line on standard error, from what the sheet's views hold.
#include "TerminalProgress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "AppKit/Control.h"
#include "AppKit/ProgressIndicator.h"
#include "AppKit/Window.h"
#include "Foundation/UTF8.h"
#include "PluginLoader/InterfaceLookup.h"

namespace Cli {

namespace {

// Writes all of bytes, again after interruptions; a terminal that goes away is no reason to stop.
void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
// Too early a rate swings wildly; it is shown once this much time has passed.
constexpr auto kSteadyRateAfter = std::chrono::milliseconds(300);
constexpr std::size_t kBarWidth = 20;

std::size_t terminalWidth(int fd) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

// text cut to at most width code points (a cell each, as near as a progress line needs).
std::string clipped(const std::string& text, std::size_t width) {
    return text.substr(0, Foundation::UTF8::prefixLength(text, width));
}

std::string duration(double seconds) {
    const long total = std::lround(seconds);
    char text[32];
    if (total >= 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    }
    return text;
}

}  // namespace

TerminalProgress::Style TerminalProgress::styleForTerminal(const char* term) {
    return term != nullptr && std::string_view(term) == "dumb" ? Style::Lines : Style::Redrawn;
}

std::unique_ptr<TerminalProgress> TerminalProgress::attach(const PluginLoader::BundledPlugin& plugin, int fd,
                                                           Style style) {
    AppKit::Window* sheet = plugin.interface().window("progressSheet");
    if (sheet == nullptr || sheet->contentView() == nullptr) return nullptr;
    AppKit::View* content = sheet->contentView();
    // What the sheet lacks is not drawn; why it lacks it does not matter here.
    auto* bar = PluginLoader::findOnly<AppKit::ProgressIndicator>(
                    content, [](const AppKit::ProgressIndicator&) { return true; }, "progress bar")
                    .value_or(nullptr);
    if (bar == nullptr) return nullptr;
    const auto textField = [&](std::string_view id) {
        return PluginLoader::findById<AppKit::TextField>(plugin.interface(), content, id, "text field")
            .value_or(nullptr);
    };
    AppKit::TextField* status = textField("statusText");
    AppKit::TextField* count = textField("progressText");
    std::unique_ptr<TerminalProgress> progress(new TerminalProgress(fd, style, *sheet, *bar, status, count));
    AppKit::Application::shared().addObserver(progress.get());
    return progress;
}

TerminalProgress::TerminalProgress(int fd, Style style, AppKit::Window& sheet, AppKit::ProgressIndicator& bar,
                                   AppKit::TextField* status, AppKit::TextField* count)
    : mFd(fd), mStyle(style), mSheet(sheet), mBar(bar), mStatus(status), mCount(count) {}

TerminalProgress::~TerminalProgress() {
    AppKit::Application::shared().removeObserver(this);
    erase();
}

void TerminalProgress::windowDidChange(AppKit::Window& window) {
    if (&window != &mSheet) return;
    if (window.isVisible() && !mShown) {
        mShown = true;
        mStage.reset();
        mStarted = Clock::now();
        draw();
    } else if (!window.isVisible() && mShown) {
        mShown = false;
        erase();
    }
}

void TerminalProgress::displayView(AppKit::View& view) {
    if (!mShown) return;
    if (&view != &mBar && &view != mStatus && &view != mCount) return;
    // A new stage (writing the file) shows at once; the counting, ten times a second.
    const bool newStatus = &view == mStatus && mStatus->stringValue() != mDrawnStatus;
    if (newStatus || Clock::now() - mLastDrawn >= kRedrawInterval) draw();
}

void TerminalProgress::printLine(std::string_view line) {
    erase();
    std::string text(line);
    text.push_back('\n');
    writeAll(mFd, text);
    if (mShown || mStage) draw();
}

void TerminalProgress::showStage(const std::string& status, std::size_t done, std::size_t total) {
    if (mShown) return;
    const bool begun = !mStage;
    if (begun) mStarted = Clock::now();
    const bool newStatus = begun || mStage->status != status;
    const auto photos = static_cast<double>(done), all = static_cast<double>(total);
    // A stage of no photos (a wait) counts none.
    mStage = Shown{all > 0 ? photos / all : 0.0,
                   total > 0 ? std::to_string(done) + " of " + std::to_string(total) : std::string(), photos, all,
                   status};
    if (newStatus || done == total || Clock::now() - mLastDrawn >= kRedrawInterval) draw();
}

TerminalProgress::Shown TerminalProgress::shown() const {
    if (!mShown && mStage) return *mStage;
    Shown line;
    const double span = mBar.maxValue() - mBar.minValue();
    const double done = mBar.doubleValue() - mBar.minValue();
    line.fraction = span > 0 ? std::clamp(done / span, 0.0, 1.0) : 0.0;
    if (mCount != nullptr) line.count = mCount->stringValue();
    // The bar moves twice per photo, so half its value counts the photos read.
    line.photos = std::floor(done / 2);
    line.total = span / 2;
    if (mStatus != nullptr) line.status = mStatus->stringValue();
    return line;
}

void TerminalProgress::draw() {
    mLastDrawn = Clock::now();
    const std::string status = shown().status;
    if (mStyle == Style::Lines) {
        // Only what changes the stage is worth a line of its own.
        if (!status.empty() && status != mDrawnStatus) {
            mDrawnStatus = status;
            writeAll(mFd, mDrawnStatus + "\n");
        }
        return;
    }
    mDrawnStatus = status;
    // Return, the line, then clear what a longer line before it left.
    writeAll(mFd, "\r" + frame(terminalWidth(mFd) - 1) + "\x1b[K");
    mDrawn = true;
}

void TerminalProgress::erase() {
    if (!mDrawn) return;
    writeAll(mFd, "\r\x1b[K");
    mDrawn = false;
}

std::string TerminalProgress::frame(std::size_t width) const {
    const Shown now = shown();
    const auto filled = static_cast<std::size_t>(now.fraction * static_cast<double>(kBarWidth));

    std::string line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '-') + "]";
    char text[96];
    std::snprintf(text, sizeof text, " %3d%%", static_cast<int>(now.fraction * 100));
    line += text;
    if (!now.count.empty()) line += "  " + now.count;
    const std::chrono::duration<double> elapsed = Clock::now() - mStarted;
    if (elapsed >= kSteadyRateAfter && now.photos > 0) {
        const double rate = now.photos / elapsed.count();
        std::snprintf(text, sizeof text, "  %.0f photos/s  %s left", rate,
                      duration(std::max(0.0, now.total - now.photos) / rate).c_str());
        line += text;
    }
    // The status comes last: what a narrow terminal cuts is what changes least.
    if (!now.status.empty()) line += "  " + now.status;
    return clipped(line, width);
}

}  // namespace Cli
