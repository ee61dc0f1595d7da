#include "frontend/front_end.h"

#include <algorithm>

#include "frontend/frame_delay_title.h"
#include "picture/refresh_pacing.h"
#include "seam/program_end.h"
#include "seam/scan_codes.h"

namespace rays {

namespace {
using namespace std::chrono_literals;

// How often polls look at the picture and the keyboard when no wait comes
// between them. A poll comes after every bar of the drawing, and a look may
// cost a round trip to the display; keys and presents are still handled well
// within a refresh.
constexpr auto PollLookInterval = 2ms;
// How soon a wait that a key ends looks for one, at the latest.
constexpr auto KeyLookInterval = 16ms;
// A held F12 repeats some thirty times a second; a picture every quarter of a
// second is as many as anyone holding it wants.
constexpr auto ScreenshotRepeat = 250ms;

// Saves the visible page, as F12 does in many games.
constexpr KeyString ScreenshotKey = KeyString::extended(scan::F12);
// Starts and stops a recording, beside F12 as DOSBox has its recording key
// beside its screenshot key.
constexpr KeyString RecordKey = KeyString::extended(scan::F10);
// A held F10 repeats; only a press this long after the last toggles again.
constexpr auto RecordRepeat = 250ms;
}  // namespace

bool FrontEnd::enterGraphics() {
    drawing_ = true;
    if (picture_) {
        // The next round of a screensaver, in the picture kept open.
        betweenRounds_ = false;
        return true;
    }
    std::string why;
    picture_ = openPicture(why);
    if (!picture_) {
        drawing_ = false;
        holdForEnd(why);
        return false;
    }
    picture_->watch(this);
    if (!options_.recordTo.empty()) beginRecording(options_.recordTo);
    if (visible_) picture_->show(*visible_, visibleStamp_);
    if (!title_.empty()) picture_->setTitle(title_);
    return true;
}

void FrontEnd::showPage(const Page& visible, PageStamp stamp) {
    visible_ = &visible;
    visibleStamp_ = stamp;
    if (picture_) picture_->show(visible, stamp);
}

void FrontEnd::leaveGraphics() {
    drawing_ = false;
    roundEnd_.reset();
    if (roundOver_ && picture_) {
        // The picture stays for the next round; it must not read the pages
        // of this run, which go now.
        if (visible_) carried_ = *visible_;
        visible_ = nullptr;
        // The copy holds what the stamp names.
        picture_->show(carried_, visibleStamp_);
        betweenRounds_ = true;
        return;
    }
    betweenRounds_ = false;
    finishRecordings();
    picture_.reset();
    visible_ = nullptr;
    pictureClosed();
    if (heldScreenshotFailures_ > 1)
        holdForEnd("and " + std::to_string(heldScreenshotFailures_ - 1) +
                   " more pictures could not be saved");
    heldScreenshotFailures_ = 0;
    for (const std::string& line : heldErrors_) writeError(line);
    heldErrors_.clear();
}

void FrontEnd::startAfresh() {
    arrival_ = KeyArrival{};
    title_.clear();
    drawing_ = false;
    endAsked_ = false;
    roundEnd_.reset();
}

bool FrontEnd::anotherRound() {
    if (!roundOver_) return false;
    roundOver_ = false;
    startAfresh();
    return true;
}

void FrontEnd::frameDelayChanged(float frameDelay) {
    // The animation calls this first as it starts: the drawing is over.
    const bool starting = drawing_;
    drawing_ = false;
    if (options_.screensaver != Screensaver::Off && !roundEnd_)
        roundEnd_ = currentTime() + options_.screensaverRound;
    if (starting) animationStarting();
    title_ = frameDelayTitle(frameDelay);
    if (picture_) picture_->setTitle(title_);
}

void FrontEnd::keyTyped(const KeyString& key) {
    if (options_.screensaver == Screensaver::EndedByAStir) {
        endAsked_ = true;
        return;
    }
    if (key == ScreenshotKey) {
        saveVisiblePage();
        return;
    }
    if (key == RecordKey) {
        toggleRecording();
        return;
    }
    arrival_.keyArrived(key);
}

void FrontEnd::presented(const Page& page, Clock::time_point when) {
    if (recording_) recording_->presented(page, when);
}

void FrontEnd::stirred() {
    if (options_.screensaver == Screensaver::EndedByAStir) endAsked_ = true;
}

void FrontEnd::toggleRecording() {
    if (!picture_) return;
    const auto now = currentTime();
    if (now - lastRecordKey_ < RecordRepeat) return;
    lastRecordKey_ = now;
    if (recording_)
        stopRecording();
    else
        beginRecording({});
}

void FrontEnd::beginRecording(const std::string& path) {
    std::string why;
    recording_ = startRecording(path, why);
    if (!recording_) {
        // Like a picture that cannot be saved, but at the end in any case:
        // a recording may fail long after it began, and says so only then.
        if (!why.empty()) holdForEnd(why);
        return;
    }
    // The picture presents the page on view again soon, and the recording
    // begins with it.
    if (visible_) picture_->show(*visible_, visibleStamp_);
}

void FrontEnd::stopRecording() {
    recording_->stop(currentTime());
    stoppedRecordings_.push_back(std::move(recording_));
}

void FrontEnd::finishRecordings() {
    if (recording_) stopRecording();
    for (const auto& recording : stoppedRecordings_)
        if (auto failure = recording->finish()) holdForEnd(*failure);
    stoppedRecordings_.clear();
}

void FrontEnd::endIfDue() {
    endIfAsked();
    if (endAsked_) throw ProgramEnd{};
    if (roundEnd_ && currentTime() >= *roundEnd_) {
        roundOver_ = true;
        throw ProgramEnd{};
    }
}

void FrontEnd::saveVisiblePage() {
    // With nothing on view there is nothing to save; the key is still not
    // the program's.
    if (!picture_ || !visible_) return;
    const auto now = currentTime();
    if (now - lastScreenshot_ < ScreenshotRepeat) return;
    lastScreenshot_ = now;
    const auto result = saveScreenshot(*visible_);
    // A saved picture goes unannounced, as in games: in the terminal a line
    // would land on the picture, and the terminal a window was started from
    // is blanked at the end. The file is named for the moment it was taken.
    if (!result || result->saved) return;
    if (errorsLandOnPicture()) {
        // Held for the end, where one line says enough.
        if (heldScreenshotFailures_++ == 0) holdForEnd(result->text);
    } else {
        writeError(result->text);
    }
}

void FrontEnd::look() {
    endIfDue();
    lastWatch_ = currentTime();
    lookedSinceSleep_ = true;
    if (picture_) picture_->pump(*this);
    lookForKeys();
    if (endAsked_) throw ProgramEnd{};
}

KeyString FrontEnd::takeKey() {
    endIfDue();
    // The drawing's pause comes before the poll, and a key typed during it
    // ends it, so Enter cuts the drawing short at once.
    if (drawing_ && options_.drawDelay.count() > 0)
        wait(currentTime() + options_.drawDelay, Until::KeyOrDeadline);
    // Whatever comes while the program works wakes the next wait at once;
    // only when no wait comes along (the drawing) must polls look.
    if (currentTime() - lastWatch_ >= PollLookInterval) look();
    if (auto key = scriptedKey()) return *key;
    return arrival_.take();
}

void FrontEnd::waitUntil(Clock::time_point deadline) { wait(deadline, Until::Deadline); }

FrontEnd::Clock::time_point FrontEnd::now() {
    const auto real = currentTime();
    if (programTime_ && real - *programTime_ < SixtyHertz) return *programTime_;
    return real;
}

FrontEnd::Clock::time_point FrontEnd::nextWake(Clock::time_point latest) const {
    Clock::time_point wake = latest;
    if (picture_)
        if (const auto due = picture_->nextDue()) wake = std::min(wake, *due);
    if (const auto due = keysDue()) wake = std::min(wake, *due);
    if (roundEnd_) wake = std::min(wake, *roundEnd_);
    return wake;
}

void FrontEnd::wait(Clock::time_point deadline, Until until) {
    // One sleep per frame when nothing happens: the program wakes only for an
    // event, a key, a signal or a present that falls due.
    arrival_.waitBegan();
    // Frames shorter than a refresh are seen only at presents: a sleep with
    // nothing to do before the next present goes on to it, and the frames
    // that fell due meanwhile are worked out one after another as it ends,
    // with no look between them, so the present that follows shows the newest
    // page. At the fastest speed the program then wakes once a refresh, not
    // once a millisecond.
    if (until == Until::Deadline && deadline <= sleptUntil_) {
        programTime_ = deadline;
        return;
    }
    bool woken = false;
    for (;;) {
        endIfDue();
        const auto current = currentTime();
        if (woken || nextWake(Clock::time_point::max()) <= current ||
            (blind() && current - lastWatch_ >= PollLookInterval))
            look();
        if (currentTime() >= deadline) break;
        if (until == Until::KeyOrDeadline && arrival_.pending()) break;
        // A present syncs with the display, and events read then wait in a
        // queue that no sleep on the descriptor would notice.
        if (lookedSinceSleep_ && picture_ && picture_->eventsQueued()) {
            woken = true;
            continue;
        }
        lookedSinceSleep_ = false;
        auto wake = nextWake(deadline);
        if (until == Until::KeyOrDeadline) {
            // A platform's sleep may not see keys coming (a web page's
            // timer): a wait that a key ends looks again after a refresh at
            // the latest.
            wake = std::min(wake, currentTime() + KeyLookInterval);
        } else if (wake == deadline && picture_) {
            // Even with nothing waiting to be presented (the page on view is
            // the newest), nothing can be before the next refresh: a wake for
            // a frame before it would only work out a page no one sees yet.
            auto present = picture_->nextDue();
            if (!present) present = picture_->nextRefresh();
            if (present && *present > deadline && *present - deadline < SixtyHertz) wake = *present;
        }
        woken = sleepUntil(wake);
        lastWatch_ = sleptUntil_ = currentTime();
        if (!woken && wake > deadline && sleptUntil_ >= deadline) break;
    }
    // A wait a key cut short ends now, not at its deadline.
    programTime_ = std::min(deadline, currentTime());
}

}  // namespace rays
