// The list of the best plans found so far, and its bound: the error a
// plan must not exceed to enter.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "search/chip.h"

namespace search::near {

// The plans in the kept list, to keep a plan met twice once: open
// addressing with linear probing, no allocation per plan. N31 = 0 marks a
// free slot (every plan has N31 >= 1).
class PlanSet {
public:
    // False when the plan is there already.
    bool Insert(const Plan& p) {
        if (4 * (size_ + 1) > 3 * slots_.size()) Grow();
        std::size_t i = Slot(p);
        while (slots_[i].N31 != 0) {
            if (Same(slots_[i], p)) return false;
            i = (i + 1) & mask_;
        }
        slots_[i] = p;
        ++size_;
        return true;
    }
    void Erase(const Plan& p) {
        if (slots_.empty()) return;
        std::size_t i = Slot(p);
        while (slots_[i].N31 != 0 && !Same(slots_[i], p)) i = (i + 1) & mask_;
        if (slots_[i].N31 == 0) return;
        // Shift back the run after it, so that no search stops early.
        std::size_t hole = i;
        for (std::size_t j = (i + 1) & mask_; slots_[j].N31 != 0; j = (j + 1) & mask_) {
            const std::size_t home = Slot(slots_[j]);
            if (((j - home) & mask_) >= ((j - hole) & mask_)) {
                slots_[hole] = slots_[j];
                hole = j;
            }
        }
        slots_[hole] = Plan{};
        --size_;
    }

    // Room for n plans without growing.
    void Reserve(std::size_t n) {
        std::size_t want = 64;
        while (3 * want < 4 * n) want *= 2;
        if (want > slots_.size()) Grow(want);
    }

private:
    static bool Same(const Plan& a, const Plan& b) {
        return a.N31 == b.N31 && a.N2_HS == b.N2_HS && a.N2_LS == b.N2_LS && a.N1_HS == b.N1_HS &&
               a.NC1_LS == b.NC1_LS && a.NC2_LS == b.NC2_LS;
    }
    std::size_t Slot(const Plan& p) const {
        std::uint64_t h = (std::uint64_t{p.N31} << 32 | p.N2_LS) * 0x9E3779B97F4A7C15ull;
        h ^= (std::uint64_t{p.NC1_LS} << 32 | p.NC2_LS) * 0xC2B2AE3D27D4EB4Full;
        h ^= (std::uint64_t{p.N2_HS} << 8 | p.N1_HS) * 0x165667B19E3779F9ull;
        h ^= h >> 29;
        return static_cast<std::size_t>(h) & mask_;
    }
    void Grow(std::size_t want = 0) {
        std::vector<Plan> old = std::move(slots_);
        slots_.assign(want != 0 ? want : old.empty() ? 64 : 2 * old.size(), Plan{});
        mask_ = slots_.size() - 1;
        size_ = 0;
        for (const Plan& p : old) {
            if (p.N31 != 0) Insert(p);
        }
    }

    std::vector<Plan> slots_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
};

// The kept plans, ranked by Before(a, b) (found by argument lookup). A
// short list is a heap with the worst on top, and the bound is that
// worst. A long one (Pooled) is a pool that grows to 1.5 times the count
// and is then cut back to the best `count` by a selection (linear time,
// where a heap pays a logarithm for every plan that enters); the bound is
// the count-th best of the last cut. Plans only join the pool, so that
// plan stays at or below the count-th best of everything kept later: a
// bound as sound as the heap's, if one that falls in steps. A plan met
// twice is kept once.
template <class Candidate>
class KeptList {
public:
    explicit KeptList(std::size_t count) : count_(count) {}

    // The plan whose rank bounds every plan that can still enter, or
    // nullptr while there is none.
    const Candidate* Worst() const {
        if (Pooled()) return hasThreshold_ ? &threshold_ : nullptr;
        return heap_.size() == count_ ? &heap_.front() : nullptr;
    }
    // Changes whenever Worst() does.
    std::uint64_t Version() const { return version_; }

    // Into the list when it ranks above the worst there (or the list is not
    // full). False when it does not.
    bool Keep(const Candidate& c) {
        auto before = [](const Candidate& a, const Candidate& b) { return Before(a, b); };
        if (Pooled()) {
            if (hasThreshold_ && !Before(c, threshold_)) return false;
            if (!kept_.Insert(c.plan)) return true;  // met before
            if (heap_.empty() && count_ <= (std::size_t{1} << 20)) {
                heap_.reserve(count_ + count_ / 2);
                kept_.Reserve(count_ + count_ / 2);
            }
            heap_.push_back(c);
            if (heap_.size() == (hasThreshold_ ? count_ + count_ / 2 : count_)) Compact();
            return true;
        }
        const bool full = heap_.size() == count_;
        if (full && !Before(c, heap_.front())) return false;
        if (!kept_.Insert(c.plan)) return true;  // met before
        if (full) {
            std::pop_heap(heap_.begin(), heap_.end(), before);
            kept_.Erase(heap_.back().plan);
            heap_.back() = c;
        } else {
            heap_.push_back(c);
        }
        std::push_heap(heap_.begin(), heap_.end(), before);
        if (heap_.size() == count_) ++version_;
        return true;
    }

    // The best `count`, best first; the list is spent.
    std::vector<Candidate> Take() {
        auto before = [](const Candidate& a, const Candidate& b) { return Before(a, b); };
        if (Pooled()) {
            if (heap_.size() > count_) Compact();
            std::sort(heap_.begin(), heap_.end(), before);
        } else {
            std::sort_heap(heap_.begin(), heap_.end(), before);
        }
        kept_ = PlanSet{};  // not needed any more: its memory goes back first
        return std::move(heap_);
    }

private:
    bool Pooled() const { return count_ >= 1024; }
    void Compact() {
        auto before = [](const Candidate& a, const Candidate& b) { return Before(a, b); };
        const auto cut = heap_.begin() + static_cast<std::ptrdiff_t>(count_ - 1);
        std::nth_element(heap_.begin(), cut, heap_.end(), before);
        for (std::size_t i = count_; i < heap_.size(); ++i) kept_.Erase(heap_[i].plan);
        heap_.resize(count_);
        threshold_ = *cut;
        hasThreshold_ = true;
        ++version_;
    }

    std::size_t count_;
    std::vector<Candidate> heap_;  // the best plans so far, worst on top
    PlanSet kept_;                 // the plans in heap_
    Candidate threshold_{};        // Pooled: the count-th best at the last cut
    bool hasThreshold_ = false;
    std::uint64_t version_ = 0;
};

}  // namespace search::near
