// System-memory vertex and index buffers.
#include "kernel/graphics/impl/ogl_buffer.h"

#include <new>

namespace velmo::kernel_impl {

// Nothrow new means a failed allocation leaves memory_ null instead of throwing, and Lock then
// answers null; the size is multiplied in size_t.
COglVertexBuffer::COglVertexBuffer(unsigned count, unsigned vertex_size)
    : memory_(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(count) * vertex_size]),
      count_(count),
      vertex_size_(vertex_size)
{
}

COglVertexBuffer::~COglVertexBuffer() = default;

// Returns the byte offset first x vertex_size without checking bounds; count and flags are
// ignored, so first 10 with 24-byte vertices gives memory + 240.
void* COglVertexBuffer::Lock(unsigned first, unsigned /*count*/, unsigned /*flags*/)
{
    if (!memory_)
        return nullptr;
    return memory_.get() + static_cast<std::size_t>(first) * vertex_size_;
}

COglIndexBuffer::COglIndexBuffer(unsigned count, unsigned index_size)
    : count_(count), index_size_(index_size < 1 ? 1 : index_size)
{
    // Allocated in the body so it uses the already-raised index_size_: a size of 0 becomes 1,
    // giving count bytes.
    memory_.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(count) * index_size_]);
}

COglIndexBuffer::~COglIndexBuffer() = default;

void* COglIndexBuffer::Lock(unsigned first, unsigned /*count*/, unsigned /*flags*/)
{
    if (!memory_)
        return nullptr;
    return memory_.get() + static_cast<std::size_t>(first) * index_size_;
}

// Two bytes per index, as the GL_UNSIGNED_SHORT draws read them.
core::dynamic_interface<IIndexBuffer> CreateOglIndexBuffer(unsigned count)
{
    return new (std::nothrow) COglIndexBuffer(count, 2);
}

core::dynamic_interface<IVertexBuffer> CreateOglVertexBuffer(unsigned count, unsigned vertex_size)
{
    return new (std::nothrow) COglVertexBuffer(count, vertex_size);
}

} // namespace velmo::kernel_impl
