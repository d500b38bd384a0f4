#pragma once
// For tests: lowers the limit of the process's address space to a little above what it uses
// now, for as long as the object lives, so that a large allocation, or the stack of a new
// thread, fails as it would on a full machine.

#include <sys/resource.h>
#include <unistd.h>
#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#define KIT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIT_ADDRESS_SANITIZER 1
#endif
#endif

namespace platform {

class AddressSpaceLimit {
 public:
  explicit AddressSpaceLimit(long long spareBytes) {
    ::getrlimit(RLIMIT_AS, &saved_);
    long long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%lld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(pages * ::sysconf(_SC_PAGESIZE) + spareBytes);
    ::setrlimit(RLIMIT_AS, &lowered);
  }
  ~AddressSpaceLimit() { ::setrlimit(RLIMIT_AS, &saved_); }
  AddressSpaceLimit(const AddressSpaceLimit&) = delete;
  AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

 private:
  rlimit saved_{};
};

}  // namespace platform
