#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/key_arrival.h"
#include "frontend/recording.h"
#include "frontend/screenshot_name.h"
#include "picture/picture_backend.h"
#include "seam/platform.h"

namespace rays {

// What every platform does alike, written once: which of the program's polls
// meets a typed key (KeyArrival), F12, F10's recording, the frame delay in the
// title, the drawing's pause, the screensaver's rounds, when the picture is
// looked at and when the program sleeps, and the reasons held back until the
// screen is the character screen again.
//
// A platform is only what differs between machines, the protected calls
// below: a picture back end (openPicture), keys from outside any picture
// (lookForKeys, a key script), a wait (sleepUntil), and where its messages go.
class FrontEnd : public Platform, public KeySink, public PictureWatcher {
public:
    using Clock = Platform::Clock;

    enum class Screensaver {
        Off,
        // Runs for ever; a key of any kind or a move of the pointer ends it.
        EndedByAStir,
        // Runs for ever in a screensaver's window, which takes the keys
        // itself: only a signal or the window's end ends it.
        EndedFromOutside,
    };

    struct Options {
        // A pause after each bar of the drawing, so the bands can be watched
        // as they are built; a key typed during it ends it.
        std::chrono::milliseconds drawDelay{0};
        // A recording of the picture from the first present to the end;
        // empty for none.
        std::string recordTo;
        Screensaver screensaver = Screensaver::Off;
        // How long a screensaver's animation runs before the program runs
        // again from a cleared screen: long enough to watch, short enough
        // that the drawing comes back now and then.
        std::chrono::milliseconds screensaverRound{60'000};
    };

    explicit FrontEnd(Options options) : options_(options) {}

    bool enterGraphics() final;
    void showPage(const Page& visible, PageStamp stamp) final;
    void leaveGraphics() final;
    KeyString takeKey() final;
    void waitUntil(Clock::time_point deadline) final;
    // The program's time: the moment its last wait was to end, while that is
    // at most a refresh ago, so that frames follow one another exactly a frame
    // delay apart however long their work and the wake-ups took; beyond that
    // (a stop, a machine too slow for the pace) the clock's own time.
    Clock::time_point now() final;
    void frameDelayChanged(float frameDelay) final;

    // A key typed into the picture, or into whatever the platform reads keys
    // from: the program's, unless the front end acts on it itself (F12).
    void keyTyped(const KeyString& key) final;
    // What the picture presented (for a recording) and a stir before it.
    void presented(const Page& page, Clock::time_point when) final;
    void stirred() final;

    // After a run: true when it ended only because a screensaver's round was
    // over, so the program is to run again, in the picture still open.
    bool anotherRound();

protected:
    // The picture back end, or null with the reason in `why` when no screen
    // can show the picture.
    virtual std::unique_ptr<PictureBackend> openPicture(std::string& why) = 0;
    // The picture has closed: the character screen the program was started
    // from is on view again, and must be left blank.
    virtual void pictureClosed() {}
    // The drawing is over and the animation begins: its first frame comes
    // next. Once a run.
    virtual void animationStarting() {}
    // Sleeps until `wake`, or until an event, a key or a signal may have come;
    // true when woken early by one of those.
    virtual bool sleepUntil(Clock::time_point wake) = 0;
    // The time the rules go by: the steady clock the platforms' sleeps keep
    // to. A test's stand-in whose sleeps only move its own clock on replaces
    // both, so that its runs never depend on how busy the machine is.
    virtual Clock::time_point currentTime() const { return Clock::now(); }
    // Ends the program (ProgramEnd) when the platform was asked to end, by a
    // signal, say.
    virtual void endIfAsked() {}
    // Keys from outside any picture (the terminal, when no picture is open
    // to read it), handed to keyTyped(); and when bytes read there settle
    // into a key without another.
    virtual void lookForKeys() {}
    virtual std::optional<Clock::time_point> keysDue() const { return std::nullopt; }
    // A key script in place of the keyboard: each poll takes its next key,
    // bypassing the arrival rule; empty when keys are typed by a person.
    virtual std::optional<KeyString> scriptedKey() { return std::nullopt; }
    // True when a sleep cannot see every event coming, so waits must look
    // every so often.
    virtual bool blind() const { return false; }
    // Saves the page on view as a picture file; empty where the platform
    // keeps no files (F12 then does nothing).
    virtual std::optional<ScreenshotResult> saveScreenshot(const Page&) { return std::nullopt; }
    // A recording into the file at `path`, or, when `path` is empty, into a
    // new file named for the moment beside the pictures F12 saves. Null
    // where the platform keeps no files (F10 then does nothing), or with the
    // reason in `why` when none can be made.
    virtual std::unique_ptr<Recording> startRecording(const std::string& /*path*/,
                                                      std::string& /*why*/) {
        return nullptr;
    }
    // A line for the user, on standard error or wherever errors go.
    virtual void writeError(std::string_view line) = 0;
    // True when an error written now would land on the picture (standard
    // error is the terminal the picture is drawn in).
    virtual bool errorsLandOnPicture() const { return false; }

    // Handles the picture's events, presents a changed page when a refresh
    // is due, and takes the keys typed since the last look.
    void look();
    // Held until the picture has closed and the screen is blank for the last
    // time, so that it stays readable.
    void holdForEnd(std::string line) { heldErrors_.push_back(std::move(line)); }
    PictureBackend* picture() const { return picture_.get(); }
    // For another run on the same platform: no key, title or picture of the
    // last one carries over.
    void startAfresh();
    bool graphics() const { return picture_ != nullptr; }
    // From the end of a screensaver's round until the next one enters the
    // graphics mode: the picture stays on view, and the character screen's
    // text and clearing between the runs would only land on it.
    bool betweenRounds() const { return betweenRounds_; }

private:
    enum class Until { Deadline, KeyOrDeadline };
    void wait(Clock::time_point deadline, Until until);
    void saveVisiblePage();
    void toggleRecording();
    void beginRecording(const std::string& path);
    void stopRecording();
    // Waits for every recording to be written, holding their failures.
    void finishRecordings();
    // Ends the program when the platform was asked to end, a stir ended a
    // screensaver, or a screensaver's round is over.
    void endIfDue();
    // The earliest moment something falls due without an event (a present,
    // a lone Esc settling), or `latest` when nothing falls due before it.
    Clock::time_point nextWake(Clock::time_point latest) const;

    Options options_;
    std::unique_ptr<PictureBackend> picture_;
    const Page* visible_ = nullptr;  // the page on view, once there is one
    PageStamp visibleStamp_ = NoStamp;
    KeyArrival arrival_;
    bool drawing_ = false;  // graphics entered, the animation not yet started
    std::string title_;
    Clock::time_point lastScreenshot_{};
    Clock::time_point lastRecordKey_{};
    std::unique_ptr<Recording> recording_;
    std::vector<std::unique_ptr<Recording>> stoppedRecordings_;  // still being written
    bool endAsked_ = false;                                      // by a stir
    std::optional<Clock::time_point> roundEnd_;                  // while the animation runs
    bool roundOver_ = false;
    bool betweenRounds_ = false;
    // What was on view when a round ended, shown until the next round shows
    // its own: the pages of the run that ended are gone.
    Page carried_{};
    int heldScreenshotFailures_ = 0;  // beyond the first, counted for the end
    std::vector<std::string> heldErrors_;
    // The last look, or the end of the last sleep that watched for events.
    Clock::time_point lastWatch_{};
    bool lookedSinceSleep_ = false;
    // When the last wait was to end, and when the last sleep did end.
    std::optional<Clock::time_point> programTime_;
    Clock::time_point sleptUntil_{};
};

}  // namespace rays
