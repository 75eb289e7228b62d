// The memory of one run: every file is measured before its pixels are
// decoded (pipeline/memory_estimate.h) and takes that much from one budget
// shared by all the files in progress. The budget, not the number of jobs,
// decides whether a file can be read at all, so the results are the same
// for any number of jobs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

constexpr uint64_t kMegabyte = 1u << 20;

// The budget a run gets unless told otherwise: the smaller of 1 GiB and a
// quarter of the machine's physical memory.
uint64_t DefaultMemoryLimit();

// Bytes as whole megabytes, rounded up, for messages.
uint64_t MegabytesUp(uint64_t bytes);

class MemoryBudget {
public:
    explicit MemoryBudget(uint64_t limit) : limit_(limit) {}
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    uint64_t Limit() const { return limit_; }

    // Takes bytes for one file. Files are served in the order they ask: one
    // that needs more than is free waits until enough of the files before
    // it have given theirs back (all of them, if it needs the whole
    // budget), and the files after it wait behind it. False at once, with
    // nothing taken, when bytes is more than the whole limit.
    bool Take(uint64_t bytes);
    // Gives back what Take took.
    void Give(uint64_t bytes);
    // How many files are in line, waiting in Take.
    uint64_t Waiting();

private:
    const uint64_t limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t used_ = 0;
    uint64_t nextTicket_ = 0;  // the place in line of the next file to ask
    uint64_t serving_ = 0;     // the place in line that may take next
};

// Bytes taken from a budget, given back when the object goes.
class MemoryReservation {
public:
    MemoryReservation() = default;
    MemoryReservation(const MemoryReservation&) = delete;
    MemoryReservation& operator=(const MemoryReservation&) = delete;
    ~MemoryReservation() { Release(); }

    // Takes bytes from budget (see MemoryBudget::Take), giving back any
    // bytes held before.
    bool Take(MemoryBudget* budget, uint64_t bytes);
    void Release();

private:
    MemoryBudget* budget_ = nullptr;
    uint64_t bytes_ = 0;
};
