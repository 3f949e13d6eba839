// The Si5328's divider ranges and the rules on single dividers, as plain
// constants: no exact rationals here, so that the interactive planner, which
// computes in floating point, reads the same numbers as the plan search.
#pragma once

#include <cstdint>

namespace search {

// ---- the chip's ranges -----------------------------------------------------
inline constexpr std::uint32_t kN31Max = 1u << 19;      // N31: 1 to 2^19
inline constexpr std::uint32_t kHsMin = 4;              // N1_HS, N2_HS: 4 to 11
inline constexpr std::uint32_t kHsMax = 11;
inline constexpr std::uint32_t kLsMax = 1u << 20;       // N2_LS even 2..2^20; NCn_LS 1 or even up to 2^20
inline constexpr std::uint64_t kF3MinHz = 2'000;        // f3 = FIN / N31
inline constexpr std::uint64_t kF3MaxHz = 2'000'000;
inline constexpr std::uint64_t kVcoMinHz = 4'850'000'000;
inline constexpr std::uint64_t kVcoMaxHz = 5'670'000'000;
inline constexpr std::uint64_t kVcoMidHz = 5'260'000'000;  // the middle of the VCO window

// ---- the rules on one divider ------------------------------------------------
// NC1_LS and NC2_LS: 1 or even, up to `most`.
inline constexpr bool IsOutputLs(std::uint32_t value, std::uint32_t most = kLsMax) {
    return value == 1 || (value % 2 == 0 && value >= 2 && value <= most);
}
// The same values by index, in increasing order: 0 -> 1, i -> 2i.
inline constexpr std::uint32_t OutputLsAt(std::uint32_t index) { return index == 0 ? 1 : 2 * index; }
// The index of the largest output divider at or below x (x >= 1).
inline constexpr std::uint32_t OutputLsIndexAtOrBelow(std::uint64_t x) { return static_cast<std::uint32_t>(x / 2); }
// N2_LS: even, 2 to `most`.
inline constexpr bool IsFeedbackLs(std::uint32_t value, std::uint32_t most = kLsMax) {
    return value % 2 == 0 && value >= 2 && value <= most;
}

// ---- a frequency typed without a unit -------------------------------------------
// The prompts' rule, the same in the interactive planner and on the command
// line: a bare output frequency below 500 is in MHz, a bare input frequency
// below 800 is; any other is in hertz.
inline constexpr int kOutputMegahertzBelow = 500;
inline constexpr int kInputMegahertzBelow = 800;

}  // namespace search
