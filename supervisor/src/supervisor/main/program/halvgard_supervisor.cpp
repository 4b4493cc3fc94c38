// halvgard-supervisor [-h] [-v] [-a <application information file>] [-c|-C <configuration file>]
#include "supervisor/src/supervisor/main/supervisor_entry.h"
#include "supervisor/src/supervisor/service/main_supervisor.h"

int main(int argc, char** argv) {
  Loom::Supervisor::EntrySeams seams;
  seams.main_entry = &Loom::Supervisor::supervisor_main;
  return Loom::Supervisor::SupervisorEntry(argc, argv, seams);
}
