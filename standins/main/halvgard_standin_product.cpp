// halvgard-standin-product SOCKET: plays the product's business-logic service
// on the local socket SOCKET until SIGINT or SIGTERM.
// halvgard-standin-product (no argument, BL_ADDRESS set): the business-logic
// process as the supervisor starts it (standins/bl_control_server.h).
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "standins/bl_control_server.h"
#include "standins/bl_service.h"
#include "standins/standin_server.h"

int main(int argc, char** argv) {
  Standins::ReportStart();
  const bool as_bl_process = argc == 1 && std::getenv("BL_ADDRESS") != nullptr;
  if (!as_bl_process && (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-')) {
    std::fprintf(stderr, "usage: halvgard-standin-product SOCKET\n");
    return 2;
  }
  // Block the stop signals before any thread starts, then wait for them here.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  signal(SIGPIPE, SIG_IGN);
  if (as_bl_process) return Standins::RunAsBusinessLogicProcess();

  const std::string path = argv[1];
  try {
    auto model = std::make_shared<Standins::ProductModel>();
    Standins::StandinServer server(path, {std::make_shared<Standins::BLService>(model)});
    std::fprintf(stdout, "serving on %s\n", path.c_str());
    std::fflush(stdout);
    int signal_number = 0;
    sigwait(&stop, &signal_number);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "halvgard-standin-product: %s\n", e.what());
    ::unlink(path.c_str());
    return 1;
  }
  ::unlink(path.c_str());
  return 0;
}
