// Tests only: the bytes of a command request and of its answer, written out
// by hand so that tests of the clients do not lean on the code they test.
#pragma once

#include <vector>

namespace Loom {
namespace protocol {
namespace testing {

using Bytes = std::vector<unsigned char>;

inline void PutLittleEndian(Bytes& out, unsigned long long value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// A command request up to its payload: type 0, the protocol, the two task
// ids, the command, unique id 0.
inline Bytes CommandHeader(unsigned long long protocol, unsigned long long task,
                           unsigned long long runtime, unsigned long long command) {
  Bytes out;
  PutLittleEndian(out, 0, 4);
  PutLittleEndian(out, protocol, 8);
  PutLittleEndian(out, task, 8);
  PutLittleEndian(out, runtime, 8);
  PutLittleEndian(out, command, 8);
  PutLittleEndian(out, 0, 8);
  return out;
}

// The same under the product's protocol id, 1415.
inline Bytes ProductCommandHeader(unsigned long long task, unsigned long long runtime,
                                  unsigned long long command) {
  return CommandHeader(1415, task, runtime, command);
}

// A command answer: type 4, the command, unique id 0, the status, then the
// payload's bytes.
inline Bytes CommandAnswer(unsigned long long command, unsigned status, const Bytes& payload) {
  Bytes out;
  PutLittleEndian(out, 4, 4);
  PutLittleEndian(out, command, 8);
  PutLittleEndian(out, 0, 8);
  PutLittleEndian(out, status, 4);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

inline Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace testing
}  // namespace protocol
}  // namespace Loom
