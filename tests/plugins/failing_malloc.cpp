// Preloaded into cwnmr by the tests: every allocation of more than
// CWNMR_TEST_ALLOCATION_LIMIT bytes fails, as it does when memory runs out,
// so that operator new throws std::bad_alloc where the program asks for much.
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" void* __libc_malloc(std::size_t size);

extern "C" void* malloc(std::size_t size) {
  static const char* const limit = std::getenv("CWNMR_TEST_ALLOCATION_LIMIT");
  if (limit != nullptr && size > std::strtoull(limit, nullptr, 10)) {
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}
