// Log lines that more than one place writes, named once: tests and the
// tools that read a run's log look for these exact texts.
#pragma once

// A touch the system took away before it ended (a call, a system gesture).
inline constexpr const char* kTouchCancelledLine = "touch cancelled";
