// What a start of the command-line tools cannot do without, as a program that
// does only that, linked as the tools are (halvgard_lean_program): the floor
// beside which svctl_bench shows how much of each start is the tools' own.
// Built twice, as the tools differ in what they load:
//
//   startup_floor_control (HALVGARD_FLOOR_CONTROL)
//       the command line parsed by boost program_options; LC_CTYPE and
//       LC_MESSAGES from the environment, as halvgard-control's main sets
//       them; the system's SQLite and expat loaded, as every halvgard-control
//       start loads them; one line written.
//   startup_floor_svctl --user U --group G [--socket S --request N --answer M]
//       the command line parsed by boost program_options; the group and the
//       user looked up, as the application information file requires; with a
//       socket, one round trip: N bytes written, M bytes read.
//
// Exit status 0 when all of it worked, 1 otherwise.

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include <boost/program_options.hpp>

#if HALVGARD_FLOOR_CONTROL
#include <expat.h>
#include <sqlite3.h>
#else
#include "bench/bare_socket.h"
#endif

namespace po = boost::program_options;

namespace {

#if !HALVGARD_FLOOR_CONTROL
bool Lookups(const std::string& user, const std::string& group) {
  std::vector<char> buffer(16384);
  struct group gr;
  struct group* gr_found = nullptr;
  if (::getgrnam_r(group.c_str(), &gr, buffer.data(), buffer.size(), &gr_found) != 0 || !gr_found)
    return false;
  struct passwd pw;
  struct passwd* pw_found = nullptr;
  return ::getpwnam_r(user.c_str(), &pw, buffer.data(), buffer.size(), &pw_found) == 0 && pw_found;
}

bool RoundTrip(const std::string& path, std::size_t request, std::size_t answer) {
  const int fd = bench::Connect(path);
  std::vector<char> bytes(std::max(request, answer), 'r');
  const bool ok = bench::WriteFull(fd, bytes.data(), request) &&
                  bench::ReadFull(fd, bytes.data(), answer);
  ::close(fd);
  return ok;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  po::options_description options("Options");
  options.add_options()("help,H", "help")("user", po::value<std::string>(), "user")(
      "group", po::value<std::string>(), "group")("socket", po::value<std::string>(), "socket")(
      "request", po::value<std::size_t>()->default_value(0), "request bytes")(
      "answer", po::value<std::size_t>()->default_value(0), "answer bytes");
  po::variables_map vm;
  try {
    po::store(po::parse_command_line(argc, argv, options), vm);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
#if HALVGARD_FLOOR_CONTROL
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  // The versions keep both libraries among what the program needs.
  std::printf("SQLite %d, expat %s\n", sqlite3_libversion_number(), XML_ExpatVersion());
  return 0;
#else
  if (!vm.count("user") || !vm.count("group")) return 1;
  if (!Lookups(vm["user"].as<std::string>(), vm["group"].as<std::string>())) return 1;
  if (vm.count("socket") &&
      !RoundTrip(vm["socket"].as<std::string>(), vm["request"].as<std::size_t>(),
                 vm["answer"].as<std::size_t>()))
    return 1;
  std::puts("done");
  return 0;
#endif
}
