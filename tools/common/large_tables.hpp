// Room for large tables. Fresh memory is mapped page by page as it is first written, and on
// a virtual machine each of those page faults is dear: a million-facet model makes tens of
// thousands of them, costing more than reading the file. Large blocks are therefore backed
// by huge pages where the system offers them, which the kernel maps 512 at a time.
#pragma once

#include <cstddef>
#include <vector>

namespace gn::tools {

// Asks the system to back the whole pages of [data, data + bytes) with huge pages, when the
// block is large enough for it to matter. Only advice: nothing happens where it is not
// available, and the contents are not touched.
void advise_huge_pages(void* data, std::size_t bytes);

// Reserves room for n elements (as vector::reserve), the block advised for huge pages
// before anything is written to it.
template <class T>
void reserve_large(std::vector<T>& v, std::size_t n) {
  if (n <= v.capacity()) return;
  v.reserve(n);
  advise_huge_pages(v.data() + v.size(), (v.capacity() - v.size()) * sizeof(T));
}

}  // namespace gn::tools
