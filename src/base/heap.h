// The reader's heap: one region with a top, from which every fixed-size buffer comes. The
// region is its owner's: the heap only hands out blocks of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>

namespace octavo {

class Heap {
public:
    static constexpr size_t default_size = 640 * 1024;

    // What the region holds when the heap is made: a fresh anonymous mapping is all zero,
    // and then only the bytes a block ever covered need zeroing again.
    enum class Contents { unknown, zeroed };

    // Allocates inside `memory`, which its owner keeps mapped for as long as the heap lives.
    explicit Heap(std::span<uint8_t> memory, Contents contents = Contents::unknown)
        : base_(memory.data()), size_(memory.size()), zero_from_(contents == Contents::zeroed ? 0 : size_) {}
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;

    // A zero-filled block of `size` bytes; run-time error 203 when no free block is large enough.
    std::span<uint8_t> allocate(size_t size);
    // Gives a block back; the span must be one that allocate returned.
    void release(std::span<uint8_t> block);

    size_t largest_free_block() const;
    size_t size() const { return size_; }
    uint8_t* start() const { return base_; }
    // Just above the highest block in use (== start() when nothing is in use).
    uint8_t* top() const;
    size_t blocks_in_use() const { return used_.size(); }
    size_t bytes_in_use() const;

private:
    static constexpr size_t granule = 16;
    uint8_t* base_ = nullptr;
    size_t size_ = 0;
    // Every byte from this offset on has been zero since the region was mapped: a block
    // there is left as it is, so its pages stay out of memory until they are written.
    size_t zero_from_ = 0;
    std::map<size_t, size_t> used_; // offset -> rounded size
};

// A heap block that goes back when its owner is done: the allocation and its release
// stand at the steps the owner chooses, and an error in between still releases it.
class HeapBlock {
public:
    HeapBlock() = default;
    HeapBlock(Heap& heap, size_t size) : heap_(&heap), block_(heap.allocate(size)) {}
    ~HeapBlock() { reset(); }
    HeapBlock(HeapBlock&& other) noexcept : heap_(other.heap_), block_(other.block_) { other.heap_ = nullptr; other.block_ = {}; }
    HeapBlock& operator=(HeapBlock&& other) noexcept
    {
        if (this != &other) {
            reset();
            heap_ = other.heap_;
            block_ = other.block_;
            other.heap_ = nullptr;
            other.block_ = {};
        }
        return *this;
    }
    HeapBlock(const HeapBlock&) = delete;
    HeapBlock& operator=(const HeapBlock&) = delete;

    void reset()
    {
        if (heap_ && !block_.empty())
            heap_->release(block_);
        heap_ = nullptr;
        block_ = {};
    }
    explicit operator bool() const { return heap_ != nullptr; }
    uint8_t* data() const { return block_.data(); }
    size_t size() const { return block_.size(); }
    std::span<uint8_t> bytes() const { return block_; }

private:
    Heap* heap_ = nullptr;
    std::span<uint8_t> block_;
};

} // namespace octavo
