// The exact search's answers in rank order (plan_rank.h): one output setting
// as the caller sees it, and the plans of some settings merged into one
// sequence, best first. Inline: the merge's step runs once a plan.
#pragma once

#include "search/rational.h"

#include <cstddef>
#include <vector>

#include "search/exact/search.h"

namespace search::exact {

inline RankedOutputSetting ExactSearch::Ranked(const Setting& s) const {
    RankedOutputSetting r;
    r.setting.N1_HS = s.n1;
    r.setting.NC1_LS = a_ * s.m;
    r.setting.NC2_LS = b_ * s.m;
    r.setting.VCO = F1_ * Integer(u64{s.n1} * a_ * s.m);
    r.plans = s.plans;
    const Plan best = PlanOf(s, s.k0, s.h0);
    r.best.N31 = best.N31;
    r.best.N2_HS = best.N2_HS;
    r.best.N2_LS = best.N2_LS;
    return r;
}

// The plans of some settings merged into rank order: a heap holding each
// setting's next plan, by its key, whose bits 1..4 hold 15 - N2_HS.
class PlanMerge {
public:
    PlanMerge(const ExactSearch& search, const std::vector<u32>& which) : search_(search) {
        heap_.reserve(which.size());
        for (u32 index : which) {
            const Setting& s = search.settings[index];
            heap_.push_back({ExactSearch::Key(s, s.k0, s.h0), index, s.k0});
        }
        for (std::size_t i = heap_.size() / 2; i-- > 0;) SiftDown(i);
    }

    bool Next(Plan& plan) {
        if (heap_.empty()) return false;
        Entry& top = heap_[0];
        const Setting& s = search_.settings[top.setting];
        u32 h = 15 - static_cast<u32>((top.key >> 1) & 15);
        plan = search_.PlanOf(s, top.k, h);
        if (search_.Advance(s, top.k, h)) {
            top.key = ExactSearch::Key(s, top.k, h);
        } else {
            heap_[0] = heap_.back();
            heap_.pop_back();
        }
        if (!heap_.empty()) SiftDown(0);
        return true;
    }

private:
    struct Entry {
        u64 key;
        u32 setting;
        u32 k;
    };
    void SiftDown(std::size_t i) {
        const Entry moving = heap_[i];
        const std::size_t n = heap_.size();
        for (;;) {
            std::size_t child = 2 * i + 1;
            if (child >= n) break;
            if (child + 1 < n && heap_[child + 1].key < heap_[child].key) ++child;
            if (heap_[child].key >= moving.key) break;
            heap_[i] = heap_[child];
            i = child;
        }
        heap_[i] = moving;
    }

    const ExactSearch& search_;
    std::vector<Entry> heap_;
};

}  // namespace search::exact
