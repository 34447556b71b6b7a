#pragma once

#include <cstddef>

namespace contivo {

/// A block of memory for bulk data (a whole file, thousands of table rows), from the heap, that
/// moves but is never copied. No page-size advice is given: what keeps a big import quick is
/// touching few bytes, which holds whatever the machine's memory settings are. The contents start
/// undefined. Throws std::bad_alloc when memory runs out.
class LargeBlock {
public:
    LargeBlock() = default;
    explicit LargeBlock(std::size_t bytes);
    ~LargeBlock();
    LargeBlock(LargeBlock&& other) noexcept;
    LargeBlock& operator=(LargeBlock&& other) noexcept;
    LargeBlock(const LargeBlock&) = delete;
    LargeBlock& operator=(const LargeBlock&) = delete;

    std::byte* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    std::byte* m_data = nullptr;
    std::size_t m_size = 0;
};

}
