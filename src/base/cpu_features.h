#pragma once
// What the processor offers beyond the baseline the program is built for (x86-64 without
// extensions, as the distributions build it). Kernels that use more are compiled for it one
// by one and chosen at run time by these checks; elsewhere every check says no.

namespace pcb {

// The POPCNT instruction: a word's set bits counted in one step instead of a library call.
bool CpuHasPopcnt();

// BMI2, whose pext and pdep take bits out of a word and put them back by a mask.
bool CpuHasBmi2();

}  // namespace pcb
