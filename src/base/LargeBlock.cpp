/*
 * Owns one malloc'd block, released with free(). A move hands over the pointer and the size and
 * leaves the source empty; a move assignment first frees its own block.
 */
#include "base/LargeBlock.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace contivo {

LargeBlock::LargeBlock(std::size_t bytes)
    : m_size(bytes)
{
    // Zero bytes allocate nothing: data() stays null and size is 0.
    if (bytes == 0)
        return;
    m_data = static_cast<std::byte*>(std::malloc(bytes));
    if (!m_data)
        throw std::bad_alloc();
}

LargeBlock::~LargeBlock()
{
    std::free(m_data);
}

LargeBlock::LargeBlock(LargeBlock&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0))
{
}

LargeBlock& LargeBlock::operator=(LargeBlock&& other) noexcept
{
    if (this != &other) {
        std::free(m_data);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

}
