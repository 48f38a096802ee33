#pragma once
// Marks a loop over whole rows that the compiler vectorises: on x86-64 it is built for AVX2
// as well, the processor's best picked at load time; elsewhere it is kept out of line, since
// inlined into the loops over rows its pointers' promise not to overlap is lost and with it
// the vector code.

// Clang does not clone function templates, so it gets the plain form.
#if defined(__x86_64__) && defined(__has_attribute) && !defined(__clang__)
#if __has_attribute(target_clones)
#define PCB_ROW_KERNEL __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef PCB_ROW_KERNEL
#define PCB_ROW_KERNEL [[gnu::noinline]]
#endif
