// halvgard-standin-product (no argument, BL_ADDRESS set): the business-logic
// process as the supervisor starts it (standins/bl_control_server.h).
// halvgard-standin-product SOCKET [--supervisor SV_SOCKET] [--events N]
// [--close] [--pace N]: plays the product's business-logic service on the
// local socket SOCKET until SIGINT or SIGTERM; its event manager (the running class-10
// task) sends N events (default 3) to every new subscriber and keeps the
// connection open, or closes it after them with --close; --supervisor also
// plays the supervisor on SV_SOCKET, which gives SOCKET as the address. Its
// event-storage task keeps its event log in SOCKET.events.db. Its tasks run
// in time (task_runner.h): --pace N objects (or update steps) a second,
// default 20, 0 flat out.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "standins/bl_control_server.h"
#include "Loom/events/framework_events.h"
#include "standins/bl_service.h"
#include "standins/event_manager.h"
#include "standins/quarantine_service.h"
#include "standins/statistics_service.h"
#include "standins/supervisor_standin.h"
#include "standins/event_storage_service.h"
#include "standins/product_operations.h"
#include "standins/standin_server.h"
#include "standins/task_runner.h"

namespace {

// A pace of 0 to 1000000 objects a second.
bool ParsePace(const char* text, unsigned long& pace) {
  char* end = nullptr;
  errno = 0;
  pace = std::strtoul(text, &end, 10);
  return text[0] >= '0' && text[0] <= '9' && *end == '\0' && errno == 0 && pace <= 1000000;
}

}  // namespace

int main(int argc, char** argv) {
  Standins::ReportStart();
  const bool as_bl_process = argc == 1 && std::getenv("BL_ADDRESS") != nullptr;
  std::string sv_path;
  Standins::Delivery delivery;
  unsigned long long events = 3;
  unsigned long pace = 20;
  bool usage = !as_bl_process && (argc < 2 || argv[1][0] == '\0' || argv[1][0] == '-');
  for (int i = 2; !usage && i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--close") delivery.close = true;
    else if (arg == "--supervisor" && i + 1 < argc) sv_path = argv[++i];
    else if (arg == "--events" && i + 1 < argc) events = std::strtoull(argv[++i], nullptr, 10);
    else if (arg == "--pace" && i + 1 < argc) usage = !ParsePace(argv[++i], pace);
    else usage = true;
  }
  if (usage) {
    std::fprintf(stderr,
                 "usage: halvgard-standin-product SOCKET [--supervisor SV_SOCKET] "
                 "[--events N] [--close] [--pace N]\n");
    return 2;
  }
  if (events > 0) {
    delivery.events.push_back(Standins::ScriptedEvent::Of(
        2049, Loom::Events::Settings::AVBasesAttachedEventData()));
    delivery.stream = events - 1;
  }
  // Block the stop signals before any thread starts, then wait for them here.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  signal(SIGPIPE, SIG_IGN);
  const auto model = std::make_shared<Standins::ProductModel>();
  std::shared_ptr<Standins::TaskRunner> runner;
  // Every task the product serves behind its business-logic socket; the
  // quarantine's store and the event log live beside the socket.
  const auto services = [&](const std::string& socket) {
    auto event_manager = Standins::StartEventManager(*model);
    event_manager->SetDelivery(delivery);
    auto event_storage = Standins::MakeEventStorageService(*model, socket + ".events.db");
    std::vector<std::shared_ptr<Standins::IService>> all{
        std::make_shared<Standins::BLService>(model),
        event_manager,
        Standins::StartQuarantine(*model, socket + ".quarantine"),
        Standins::StartStatistics(model),
        event_storage,
        std::make_shared<Standins::ProductOperationsService>()};
    runner = Standins::TaskRunner::Attach(model, {event_manager, event_storage},
                                          Standins::Pace::PerSecond(static_cast<unsigned>(pace)));
    return all;
  };
  if (as_bl_process) {
    const int status = Standins::RunAsBusinessLogicProcess(services);
    if (runner) runner->Close();
    return status;
  }

  const std::string path = argv[1];
  try {
    Standins::StandinServer server(path, services(path));
    std::unique_ptr<Standins::SupervisorStandin> supervisor;
    if (!sv_path.empty()) supervisor = std::make_unique<Standins::SupervisorStandin>(sv_path, path);
    std::fprintf(stdout, "serving on %s\n", path.c_str());
    std::fflush(stdout);
    int signal_number = 0;
    sigwait(&stop, &signal_number);
    runner->Close();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "halvgard-standin-product: %s\n", e.what());
    ::unlink(path.c_str());
    return 1;
  }
  ::unlink(path.c_str());
  if (!sv_path.empty()) ::unlink(sv_path.c_str());
  return 0;
}
