// Tests only: runs a program under the system-call filters a systemd unit
// asks for, built as systemd builds them, for a check that runs the
// installed supervisor without systemd (install/unit_restrictions_check.sh).
//
//   unit_filter_exec [--allow NAMES] [--errno NUMBER] [--families NUMBERS]
//                    [--no-namespaces] [--no-write-execute]
//                    (--probe | -- PROGRAM ARGUMENTS...)
//
//   --allow NAMES       SystemCallFilter= as an allow list (comma-separated
//                       system-call names, groups already expanded); every
//                       other call fails with --errno's number
//                       (SystemCallErrorNumber=, default EPERM). Names the
//                       filter library does not know are left out, as
//                       systemd leaves them out.
//   --families NUMBERS  RestrictAddressFamilies=: socket() of any other
//                       family fails with EAFNOSUPPORT.
//   --no-namespaces     RestrictNamespaces=yes: unshare() and clone() with
//                       a new-namespace flag and every setns() fail with
//                       EPERM, clone3() with ENOSYS (its flags are out of
//                       the filter's reach, so the C library falls back to
//                       clone()).
//   --no-write-execute  MemoryDenyWriteExecute=yes: mmap() both writable and
//                       executable, mprotect() and pkey_mprotect() adding
//                       execution, shmat() with SHM_EXEC fail with EPERM.
//   --probe             instead of running a program, tries one forbidden
//                       thing of each restriction given and says which were
//                       refused; exit status 0 when all were.
//
// The filters are those of libseccomp, which systemd uses; the library is
// the system's (libseccomp.so.2, which apt itself needs), loaded at run time
// as its headers need not be installed. The calling process must have set
// no_new_privs (setpriv --no-new-privs) or hold CAP_SYS_ADMIN. Exit status
// 125 when a filter cannot be set up, 126 when the program cannot run.
#include <dlfcn.h>
#include <errno.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <sched.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What this tool uses of libseccomp's interface (seccomp.h, version 2).
using Context = void*;
struct ArgCompare {
  unsigned int arg;
  int op;  // enum scmp_compare
  std::uint64_t datum_a;
  std::uint64_t datum_b;
};
constexpr int kCompareEqual = 4;        // SCMP_CMP_EQ
constexpr int kCompareGreaterEqual = 5;  // SCMP_CMP_GE
constexpr int kCompareMaskedEqual = 7;  // SCMP_CMP_MASKED_EQ
constexpr std::uint32_t kAllow = 0x7fff0000U;  // SCMP_ACT_ALLOW
constexpr std::uint32_t Errno(int number) {    // SCMP_ACT_ERRNO
  return 0x00050000U | (static_cast<std::uint32_t>(number) & 0xffffU);
}

struct Library {
  Context (*init)(std::uint32_t default_action) = nullptr;
  void (*release)(Context) = nullptr;
  int (*resolve)(const char* name) = nullptr;
  int (*rule)(Context, std::uint32_t action, int call, unsigned int count,
              const ArgCompare* compares) = nullptr;
  int (*load)(Context) = nullptr;

  bool Open() {
    void* handle = ::dlopen("libseccomp.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    init = reinterpret_cast<decltype(init)>(::dlsym(handle, "seccomp_init"));
    release = reinterpret_cast<decltype(release)>(::dlsym(handle, "seccomp_release"));
    resolve = reinterpret_cast<decltype(resolve)>(::dlsym(handle, "seccomp_syscall_resolve_name"));
    rule = reinterpret_cast<decltype(rule)>(::dlsym(handle, "seccomp_rule_add_array"));
    load = reinterpret_cast<decltype(load)>(::dlsym(handle, "seccomp_load"));
    return init && release && resolve && rule && load;
  }
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "unit_filter_exec: %s\n", what.c_str());
  std::exit(125);
}

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> items;
  std::istringstream in(list);
  std::string item;
  while (std::getline(in, item, ','))
    if (!item.empty()) items.push_back(item);
  return items;
}

// One filter: built, loaded, released.
class Filter {
 public:
  Filter(const Library& library, std::uint32_t default_action)
      : library_(library), context_(library.init(default_action)) {
    if (!context_) Fail("seccomp_init failed");
  }
  ~Filter() { library_.release(context_); }
  Filter(const Filter&) = delete;
  Filter& operator=(const Filter&) = delete;

  void Add(std::uint32_t action, int call, std::vector<ArgCompare> compares = {}) {
    const int result = library_.rule(context_, action, call,
                                     static_cast<unsigned int>(compares.size()), compares.data());
    if (result != 0) Fail("a rule for system call " + std::to_string(call) + " failed: " +
                          std::strerror(-result));
  }
  void Add(std::uint32_t action, const char* name, std::vector<ArgCompare> compares = {}) {
    const int call = library_.resolve(name);
    if (call < 0) return;  // not on this architecture
    Add(action, call, std::move(compares));
  }
  void Load() {
    const int result = library_.load(context_);
    if (result != 0) Fail(std::string("seccomp_load failed: ") + std::strerror(-result));
  }

 private:
  const Library& library_;
  Context context_;
};

constexpr std::uint64_t kNamespaceFlags[] = {CLONE_NEWNS,  CLONE_NEWCGROUP, CLONE_NEWUTS,
                                             CLONE_NEWIPC, CLONE_NEWUSER,   CLONE_NEWPID,
                                             CLONE_NEWNET, 0x00000080 /* CLONE_NEWTIME */};

// Address families have numbers below this (AF_MAX is 46 today).
constexpr int kFamilyLimit = 64;

struct Options {
  bool allow_list = false;
  std::vector<std::string> allowed;
  int error = EPERM;
  bool families = false;
  std::set<int> family_list;
  bool no_namespaces = false;
  bool no_write_execute = false;
  bool probe = false;
  char** program = nullptr;
};

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--allow") {
      options.allow_list = true;
      options.allowed = Split(value());
    } else if (arg == "--errno") {
      options.error = std::atoi(value().c_str());
    } else if (arg == "--families") {
      options.families = true;
      for (const std::string& number : Split(value())) options.family_list.insert(std::atoi(number.c_str()));
    } else if (arg == "--no-namespaces") {
      options.no_namespaces = true;
    } else if (arg == "--no-write-execute") {
      options.no_write_execute = true;
    } else if (arg == "--probe") {
      options.probe = true;
    } else if (arg == "--") {
      if (i + 1 >= argc) Fail("no program after --");
      options.program = argv + i + 1;
      break;
    } else {
      Fail("unknown argument " + arg);
    }
  }
  if (!options.probe && !options.program) Fail("neither --probe nor a program");
  return options;
}

void Apply(const Library& library, const Options& options) {
  // Each restriction is a filter of its own, as systemd loads them; the
  // kernel runs them all, and a call passes only when every one lets it.
  if (options.families) {
    Filter filter(library, kAllow);
    for (int family = 0; family < kFamilyLimit; ++family)
      if (!options.family_list.count(family))
        filter.Add(Errno(EAFNOSUPPORT), "socket",
                   {{0, kCompareEqual, static_cast<std::uint64_t>(family), 0}});
    filter.Add(Errno(EAFNOSUPPORT), "socket", {{0, kCompareGreaterEqual, kFamilyLimit, 0}});
    filter.Load();
  }
  if (options.no_namespaces) {
    Filter filter(library, kAllow);
    for (std::uint64_t flag : kNamespaceFlags) {
      filter.Add(Errno(EPERM), "unshare", {{0, kCompareMaskedEqual, flag, flag}});
      filter.Add(Errno(EPERM), "clone", {{0, kCompareMaskedEqual, flag, flag}});
    }
    filter.Add(Errno(EPERM), "setns");
    filter.Add(Errno(ENOSYS), "clone3");
    filter.Load();
  }
  if (options.no_write_execute) {
    Filter filter(library, kAllow);
    const std::uint64_t write_execute = PROT_WRITE | PROT_EXEC;
    filter.Add(Errno(EPERM), "mmap", {{2, kCompareMaskedEqual, write_execute, write_execute}});
    filter.Add(Errno(EPERM), "mprotect", {{2, kCompareMaskedEqual, PROT_EXEC, PROT_EXEC}});
    filter.Add(Errno(EPERM), "pkey_mprotect", {{2, kCompareMaskedEqual, PROT_EXEC, PROT_EXEC}});
    filter.Add(Errno(EPERM), "shmat", {{2, kCompareMaskedEqual, SHM_EXEC, SHM_EXEC}});
    filter.Load();
  }
  // Last: the calls that load the others must still pass it.
  if (options.allow_list) {
    Filter filter(library, Errno(options.error));
    for (const std::string& name : options.allowed) filter.Add(kAllow, name.c_str());
    filter.Load();
  }
}

// One forbidden thing per restriction given (and what the restriction must
// leave alone): true when each came out as it must.
bool Probe(const Options& options) {
  bool all = true;
  const auto report = [&all](const char* what, bool held) {
    std::printf("probe: %s: %s\n", what, held ? "as the unit says" : "NOT AS THE UNIT SAYS");
    all = all && held;
  };
  if (options.families) {
    const int fd = ::socket(AF_PACKET, SOCK_RAW, 0);
    report("a packet socket is refused", fd < 0 && errno == EAFNOSUPPORT);
    if (fd >= 0) ::close(fd);
    const int local = ::socket(AF_UNIX, SOCK_STREAM, 0);
    report("a local socket is made", local >= 0);
    if (local >= 0) ::close(local);
  }
  if (options.no_namespaces) {
    const int result = ::unshare(CLONE_NEWUSER);
    report("a new user namespace is refused", result != 0 && errno == EPERM);
  }
  if (options.no_write_execute) {
    void* page = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE | PROT_EXEC,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    report("memory both writable and executable is refused", page == MAP_FAILED && errno == EPERM);
    if (page != MAP_FAILED) ::munmap(page, 4096);
  }
  if (options.allow_list) {
    // Outside every service's list, and without a filter an unprivileged
    // call whose missing argument fails with EFAULT.
    const long result = ::syscall(SYS_perf_event_open, nullptr, 0, -1, -1, 0);
    report("a call outside the list fails with the unit's error",
           result != 0 && errno == options.error);
  }
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  Library library;
  if (!library.Open()) {
    const char* why = ::dlerror();
    Fail(std::string("cannot load libseccomp.so.2: ") + (why ? why : "a function is missing"));
  }
  Apply(library, options);
  if (options.probe) return Probe(options) ? 0 : 1;
  ::execv(options.program[0], options.program);
  std::fprintf(stderr, "unit_filter_exec: cannot run %s: %s\n", options.program[0],
               std::strerror(errno));
  return 126;
}
