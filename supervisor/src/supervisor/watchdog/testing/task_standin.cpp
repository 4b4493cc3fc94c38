// Tests only: a task process that follows the script of its arguments, in
// order, then exits with status 0:
//
//   write:<text>    writes the text on the descriptor named by SV_COMM_FD
//   hex:<hex>       writes the bytes ("0d0a49": CR, LF, 'I')
//   sleep:<ms>      sleeps
//   exit:<code>     exits with that status
//   ignore-term     ignores SIGTERM from now on
//   setsid          leaves the process group for a session of its own
//   close           closes the SV_COMM_FD descriptor
//   env:<file>      writes its arguments ("arg <word>") and then its
//                   environment ("env <entry>"), one per line, into the file
//   pid:<file>      writes its pid into the file
//   pause           waits for a signal
//
// It never lives longer than 30 seconds, so that a failing test leaves
// nothing behind.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

extern char** environ;

namespace {

int CommFd() {
  const char* value = ::getenv("SV_COMM_FD");
  return value ? ::atoi(value) : -1;
}

void Write(const std::string& bytes) {
  if (::write(CommFd(), bytes.data(), bytes.size()) < 0) ::_exit(90);
}

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  ::alarm(30);
  for (int i = 1; i < argc; ++i) {
    const std::string step = argv[i];
    const auto colon = step.find(':');
    const std::string verb = step.substr(0, colon);
    const std::string value = colon == std::string::npos ? "" : step.substr(colon + 1);
    if (verb == "write") {
      Write(value);
    } else if (verb == "hex") {
      Write(FromHex(value));
    } else if (verb == "sleep") {
      ::usleep(static_cast<useconds_t>(std::stoi(value)) * 1000);
    } else if (verb == "exit") {
      return std::stoi(value);
    } else if (verb == "ignore-term") {
      ::signal(SIGTERM, SIG_IGN);
    } else if (verb == "setsid") {
      ::setsid();
    } else if (verb == "close") {
      ::close(CommFd());
    } else if (verb == "env") {
      std::ofstream out(value);
      for (int a = 0; a < argc; ++a) out << "arg " << argv[a] << "\n";
      for (char** e = environ; *e; ++e) out << "env " << *e << "\n";
    } else if (verb == "pid") {
      std::ofstream(value) << ::getpid();
    } else if (verb == "pause") {
      for (;;) ::pause();
    } else {
      return 91;
    }
  }
  return 0;
}
