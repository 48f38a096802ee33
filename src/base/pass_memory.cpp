/*
 * Hands out pieces rounded up to 64 bytes by atomically advancing the current block's fill mark;
 * the mutex is taken only to replace a full block or for an oversized piece.
 */
#include "base/pass_memory.h"

namespace pcb {

void* PassMemory::InBlock(std::size_t size) {
  const std::size_t bytes = (size + kPiece - 1) / kPiece * kPiece;
  for (;;) {
    Block* block = current_.load(std::memory_order_acquire);
    if (block != nullptr) {
      const std::size_t at = block->used.fetch_add(bytes, std::memory_order_relaxed);
      // Subtracting on the right cannot wrap, since a rounded piece is at most one block.
      if (at <= kBlock - bytes) return block->bytes.data() + at;
    }
    StartBlock(block);
  }
}

void PassMemory::StartBlock(const Block* full) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (current_.load(std::memory_order_relaxed) != full) return;
  blocks_.push_back(std::make_unique<Block>());
  current_.store(blocks_.back().get(), std::memory_order_release);
}

void* PassMemory::Apart(std::size_t bytes) {
  const std::lock_guard<std::mutex> lock(mutex_);
  apart_.push_back(std::make_unique_for_overwrite<std::byte[]>(bytes));
  return apart_.back().get();
}

}  // namespace pcb
