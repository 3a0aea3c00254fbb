// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The floor of `ravelstone-cli --version`: a C++ program that prints one line.
#include <iostream>

int main() {
  std::cout << "ravelstone-cli 1.0.1.0\n";
  return 0;
}
