#pragma once
// A program started with standard input, output or error closed (`prog >&-`, as some scripts and
// service managers do) would hand those numbers to the first descriptors it opens: the log echo
// would then write into its signal pipe or a socket. Opening /dev/null onto them first keeps
// 0, 1 and 2 what every part of the program takes them to be.

namespace platform {

// Call first thing in main(), before anything opens a descriptor: each of 0, 1 and 2 that is
// closed is opened on /dev/null (for reading as 0, for writing as 1 and 2).
void openMissingStandardDescriptors();

}  // namespace platform
