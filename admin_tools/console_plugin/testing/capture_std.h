// Tests only: what the code under test writes on standard output and
// standard error while the object lives.
#pragma once

#include <iostream>
#include <sstream>
#include <string>

namespace console_testing {

class CaptureStd {
 public:
  CaptureStd()
      : out_(std::cout.rdbuf(out_text_.rdbuf())), err_(std::cerr.rdbuf(err_text_.rdbuf())) {}
  ~CaptureStd() {
    std::cout.rdbuf(out_);
    std::cerr.rdbuf(err_);
  }
  CaptureStd(const CaptureStd&) = delete;
  CaptureStd& operator=(const CaptureStd&) = delete;

  std::string out() const { return out_text_.str(); }
  std::string err() const { return err_text_.str(); }

 private:
  std::ostringstream out_text_;
  std::ostringstream err_text_;
  std::streambuf* out_;
  std::streambuf* err_;
};

}  // namespace console_testing
