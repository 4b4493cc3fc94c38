// Benchmarks of whole programs: what the dynamic loader does before a
// program's main, read from the loader's own statistics (LD_DEBUG=statistics).
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

struct StartupCounts {
  long relocations = -1;  // symbol relocations
  long relative = -1;     // relative relocations outside packed tables
  long libraries = -1;    // shared objects initialised, the loader included
};

// Runs `args` once with the loader's statistics on and its libraries listed
// (LD_DEBUG=statistics,libs), its output thrown away, and counts them.
inline StartupCounts CountStartup(const std::vector<std::string>& args) {
  char log[] = "/tmp/halvgard_bench_ld_XXXXXX";
  const int fd = ::mkstemp(log);
  if (fd < 0) return {};
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) env_text.push_back(*e);
  env_text.push_back("LD_DEBUG=statistics,libs");
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fd, 2);
  pid_t pid = 0;
  const int failed = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (!failed) {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  ::close(fd);
  StartupCounts counts;
  if (FILE* in = std::fopen(log, "r")) {
    counts = StartupCounts{0, 0, 0};
    char line[1024];
    while (std::fgets(line, sizeof line, in)) {
      const std::string text = line;
      // The first statistics block is the start-up's; later ones are exits.
      auto value = [&](const char* key) -> long {
        const auto at = text.find(key);
        return at == std::string::npos ? -1 : std::atol(text.c_str() + at + std::string(key).size());
      };
      if (long n = value("number of relocations: "); n >= 0 && text.find("final") == std::string::npos)
        counts.relocations += n;
      if (long n = value("number of relative relocations: "); n >= 0) counts.relative += n;
      if (text.find("calling init: ") != std::string::npos) ++counts.libraries;
    }
    std::fclose(in);
  }
  ::unlink(log);
  return counts;
}

}  // namespace bench
