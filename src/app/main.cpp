#include <cstdio>

int main() {
  std::puts("pcbprint");
  return 0;
}
