// The divider fields of the Si5328's registers.
//
//   field    register [bits]                       stored as
//   N1_HS    25 [7:5]                              value - 4
//   NC1_LS   31 [3:0] = bits 19:16, 32, 33         value - 1
//   NC2_LS   34 [3:0], 35, 36                      value - 1
//   N2_HS    40 [7:5]                              value - 4
//   N2_LS    40 [3:0] = bits 19:16, 41, 42         value - 1
//   N31      43 [2:0] = bits 18:16, 44, 45         value - 1
//
// Every other bit of these registers belongs to other settings and is 0 here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "search/chip.h"

namespace search {

struct RegisterValue {
    int address = 0;
    std::uint8_t value = 0;
};

// The registers that hold a plan's dividers, in address order. A divider
// that does not fit its field (N1_HS 3, N31 0, NC1_LS above 2^20...) throws
// std::out_of_range rather than lose bits; a value that fits but the chip
// does not accept (an odd NC1_LS) is written as it is: CheckPlan flags it.
std::vector<RegisterValue> EncodeRegisters(const Plan& plan);

// The addresses EncodeRegisters writes, in order.
const std::vector<int>& DividerRegisterAddresses();

// The dividers read back from those registers (each address once; the
// caller rejects duplicates). Bits outside the divider fields are ignored,
// and so are other addresses. A missing address throws
// std::invalid_argument. The values may lie outside the chip's ranges (an
// N1_HS field of 7 reads as 11, an NC1_LS of 0 as 1): CheckPlan says which.
Plan DecodeRegisters(const std::vector<RegisterValue>& registers);

}  // namespace search
