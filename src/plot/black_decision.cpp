#include "plot/black_decision.h"

namespace pcb {

BlackDecision::BlackDecision(BlackRule rule) : rule_(rule), whiteIsBlack_(Decide(rule, kWhite)) {}

bool BlackDecision::Decide(BlackRule rule, uint32_t rgb) {
  // One pixel through the builder of the decoded pictures, so that the rule has one home.
  OneBitSourceBuilder one(1, 1, rule);
  const uint8_t samples[3] = {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                              static_cast<uint8_t>(rgb)};
  one.putRow(0, samples, 3, 255);
  return (one.packedRow(0)[0] & 0x80) == 0;  // the builder's bit 0 is black
}

}  // namespace pcb
