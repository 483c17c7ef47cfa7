// The soak captures, encodes and decodes megabyte-sized states thousands of
// times; glibc's default thresholds would return those blocks to the system
// after each use and fault their pages in again on the next. The test
// program keeps them (the benchmark measures the default behaviour).

#if defined(__GLIBC__)
#include <malloc.h>

namespace {

const bool kKeepLargeBlocks = [] {
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    return true;
}();

}  // namespace
#endif
