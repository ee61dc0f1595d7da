#pragma once

namespace rays {

// How a wait gives the processor back to the browser. A page cannot sleep: the program is
// suspended (Asyncify) and resumed from a timer. A chain of timers, each set from the one
// before, is held by the browser to at least 4 ms a link after the fifth, which a
// countdown of 1 ms steps meets at once.
enum class WaitStrategy {
    // emscripten_sleep: resumed from the timer itself, so under that minimum.
    NestedTimer,
    // The timer only posts a message and the program resumes from the message, which
    // starts no chain: each step sleeps its own 1 ms.
    TimerThenMessage,
    // Resumed at the browser's next frame: waits come in whole display refreshes.
    NextFrame,
};

}  // namespace rays
