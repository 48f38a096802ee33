#pragma once
// Aperture macros: the statements of an %AM command, and their evaluation with the values an
// %AD command gives into the primitives' shapes.

#include <span>
#include <string>
#include <vector>

#include "vector/artwork.h"

namespace pcb {

struct ApertureMacro {
  std::string name;
  std::vector<std::string> statements;  // without blanks, each as written between '*'
};

// The primitives in the file's unit about the aperture's origin, in order, each exposed or
// erasing. Throws std::invalid_argument with the German reason when a statement does not
// evaluate (a syntax fault, a division by zero, too few modifiers, an unknown primitive).
std::vector<ShapePart> EvaluateMacro(const ApertureMacro& macro, std::span<const double> values);

// The value of an arithmetic expression of a macro with the variables $1, $2, … (index 0 is
// $1; an unset variable is 0). Throws std::invalid_argument.
double EvaluateMacroExpression(std::string_view expression, std::span<const double> variables);

}  // namespace pcb
