/*
 * Maps whole pages with no access, then opens those between the first and the last, so an access
 * just outside them faults.
 */
#include "support/guarded.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>

namespace zel::test {

GuardedBytes::GuardedBytes(size_t size, Guard guard) : pages_(nullptr, {0}) {
  const size_t page = sysconf(_SC_PAGESIZE);
  const size_t usable = (size + page - 1) / page * page;
  const size_t mapped = usable + 2 * page;
  void* const pages = mmap(nullptr, mapped, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  // Owned before mprotect, so that the pages are unmapped if the constructor throws below.
  pages_ = {pages, {mapped}};

  char* const first = static_cast<char*>(pages) + page;
  if (usable > 0 && mprotect(first, usable, PROT_READ | PROT_WRITE) != 0) throw std::bad_alloc();
  data_ = guard == Guard::Before ? first : first + (usable - size);
}

void GuardedBytes::Unmap::operator()(void* pages) const { munmap(pages, size); }

}  // namespace zel::test
