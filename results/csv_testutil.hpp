// Reading the result files the program exports: lines ending with CR LF, cells split on ';'.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace gn::testing {

// The lines of a file, each checked to end with CR LF, without it.
inline std::vector<std::string> csvlines(const std::filesystem::path& f) {
  std::ifstream in(f, std::ios::binary);
  std::vector<std::string> out;
  std::string l;
  while (std::getline(in, l)) {
    EXPECT_TRUE(!l.empty() && l.back() == '\r') << "every line ends with CR LF";
    if (!l.empty()) l.pop_back();
    out.push_back(l);
  }
  return out;
}

inline std::vector<std::string> csvcells(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream s(line);
  std::string c;
  while (std::getline(s, c, ';')) out.push_back(c);
  return out;
}

}  // namespace gn::testing
