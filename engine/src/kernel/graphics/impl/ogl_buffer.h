// System-memory vertex and index buffers of the graphics service.  Lock hands
// out the memory itself; nothing is checked against the counts, so callers
// stay within what they asked for.
#pragma once

#include "core/object_chain.h"
#include "core/referrable.h"
#include "core/singleton.h"
#include "kernel/graphics_resources.h"

#include <cstdint>
#include <memory>

namespace velmo::kernel_impl {

class COglVertexBuffer : public IVertexBuffer,
                         public core::object_chain<COglVertexBuffer>,
                         private core::noncopyable,
                         public core::referrable {
public:
    // count x vertex_size bytes, not initialised.
    COglVertexBuffer(unsigned count, unsigned vertex_size);
    ~COglVertexBuffer() override;

    unsigned AddRef() override { return add_ref(); }
    unsigned Release() override { return release(); }

    void* Lock(unsigned first, unsigned count, unsigned flags) override;
    void Unlock() override {}
    unsigned GetVertexCount() const override { return count_; }
    unsigned GetVertexSize() const override { return vertex_size_; }
    unsigned GetVertexFormat() const override { return 0; }
    int GetLastError() const override { return 0; }
    void* GetBuffer() override { return memory_.get(); }

    // Frees the memory; Lock answers null afterwards.
    void ReleaseMemory() { memory_.reset(); }

private:
    std::unique_ptr<std::uint8_t[]> memory_;
    unsigned count_ = 0;
    unsigned vertex_size_ = 0;
};

class COglIndexBuffer : public IIndexBuffer,
                        public core::object_chain<COglIndexBuffer>,
                        private core::noncopyable,
                        public core::referrable {
public:
    // count indices of index_size bytes (at least 1), not initialised.
    COglIndexBuffer(unsigned count, unsigned index_size);
    ~COglIndexBuffer() override;

    unsigned AddRef() override { return add_ref(); }
    unsigned Release() override { return release(); }

    void* Lock(unsigned first, unsigned count, unsigned flags) override;
    void Unlock() override {}
    unsigned GetIndexCount() const override { return count_; }
    int GetLastError() const override { return 0; }
    void* GetBuffer() override { return memory_.get(); }

    void ReleaseMemory() { memory_.reset(); }

private:
    std::unique_ptr<std::uint8_t[]> memory_;
    unsigned count_ = 0;
    unsigned index_size_ = 1;
};

// count 16-bit indices.
core::dynamic_interface<IIndexBuffer> CreateOglIndexBuffer(unsigned count);
// count x vertex_size bytes.
core::dynamic_interface<IVertexBuffer> CreateOglVertexBuffer(unsigned count, unsigned vertex_size);

} // namespace velmo::kernel_impl
