/*
 * Keeps a first-come byte budget: each Take gets a ticket under the mutex and waits until its
 * ticket is served and its bytes fit. Give lowers the use and wakes the waiters, and
 * MemoryReservation pairs one Take with one Give.
 */
#include "pipeline/memory_budget.h"

#include <algorithm>

#include "platform/platform.h"

uint64_t DefaultMemoryLimit() {
    const uint64_t oneGigabyte = 1024 * kMegabyte;
    const uint64_t physical = plat::GetPhysicalMemory();
    // A reading of 0 falls back to 1 GiB; 8 GiB of memory gives min(1 GiB, 2 GiB) = 1 GiB, and 2
    // GiB gives 512 MiB.
    return physical == 0 ? oneGigabyte : std::min(oneGigabyte, physical / 4);
}

// 1.5 MB gives 1 + 1 = 2; exactly 1 MB gives 1.
uint64_t MegabytesUp(uint64_t bytes) { return bytes / kMegabyte + (bytes % kMegabyte != 0); }

bool MemoryBudget::Take(uint64_t bytes) {
    if (bytes > limit_) return false;
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t ticket = nextTicket_++;
    // serving_ moves on only after the head of the line takes, so later tickets wait behind a
    // large request even when theirs would fit.
    changed_.wait(lock, [&] { return serving_ == ticket && used_ + bytes <= limit_; });
    used_ += bytes;
    ++serving_;
    // The next ticket's waiter may now be able to take.
    changed_.notify_all();
    return true;
}

void MemoryBudget::Give(uint64_t bytes) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Capping at used_ keeps the count from wrapping below zero.
        used_ -= std::min(bytes, used_);
    }
    changed_.notify_all();
}

bool MemoryReservation::Take(MemoryBudget* budget, uint64_t bytes) {
    Release();
    if (!budget->Take(bytes)) return false;
    budget_ = budget;
    bytes_ = bytes;
    return true;
}

void MemoryReservation::Release() {
    if (budget_) budget_->Give(bytes_);
    budget_ = nullptr;
    bytes_ = 0;
}

uint64_t MemoryBudget::Waiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return nextTicket_ - serving_;
}
