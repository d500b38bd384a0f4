#pragma once
// Qt's raster painting hands large fills to the global thread pool and waits for them. Where a
// new thread cannot be made at that moment (memory short, an address-space limit reached), the
// fill's task never runs and the window freezes in that wait. The pool's threads are therefore
// made at start-up, while making them still works, and kept.

namespace platform {

// Call once the QApplication exists: starts every thread of the global pool and keeps them
// waiting for work for as long as the program runs, so that painting never needs a new thread.
// Returns the number of threads that started (the pool's size, unless some could not be made).
int prepareDrawingThreads();

}  // namespace platform
