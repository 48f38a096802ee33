#pragma once
// Runs the pcbprint program as a user would, capturing its output and exit status.

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "bmp_fixture.h"

namespace pcb::test {

struct CommandResult {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The program at `program`, with its output kept in `dir`.
inline CommandResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const ScratchFolder& dir) {
  std::string command = ShellQuote(program);
  for (const std::string& a : args) {
    command += ' ';
    command += ShellQuote(a);  // appended apart: gcc 12 warns falsely about " " + a temporary
  }
  const std::string out = dir.file(".stdout");
  const std::string err = dir.file(".stderr");
  command += " >" + ShellQuote(out) + " 2>" + ShellQuote(err) + " </dev/null";
  CommandResult r;
  const int raw = std::system(command.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  const auto o = ReadFileBytes(out);
  const auto e = ReadFileBytes(err);
  r.out.assign(o.begin(), o.end());
  r.err.assign(e.begin(), e.end());
  return r;
}

// The program's own lines on stderr, without the "Hinweis: " lines that help beside them.
inline std::string WithoutHints(const std::string& err) {
  std::string kept;
  for (std::size_t at = 0; at < err.size();) {
    const std::size_t end = std::min(err.find('\n', at), err.size() - 1) + 1;
    if (err.compare(at, 9, "Hinweis: ") != 0) kept.append(err, at, end - at);
    at = end;
  }
  return kept;
}

inline CommandResult RunPcbprint(const std::vector<std::string>& args, const ScratchFolder& dir) {
  return RunProgram(PCBPRINT_EXECUTABLE, args, dir);
}

}  // namespace pcb::test
