/*
 * Hands out the sink of a category, asking the installed configurator on the first request and
 * answering from a cache afterwards. Init replaces the configurator, empties the cache and raises
 * the generation under one lock, so the holder of a sink can compare its number with Generation()
 * and see when to ask again. One instance, built on first use, serves GetInstance; Init must come
 * before the first look-up.
 */
#include "spoor/trace_manager.h"

#include <cassert>
#include <map>
#include <utility>

#include "fabric/threading/local_mutex.h"
#include "spoor/platform.h"
#include "spoor/trace_configurator.h"
#include "spoor/trace_sink.h"

namespace spoor {

namespace {

int g_instance_once = 0;
TraceManager* g_instance = nullptr;

}  // namespace

std::atomic<bool> TraceManager::m_isEnabled{false};

class TraceManager::Impl {
 public:
  using SinkCache = std::map<std::string, std::shared_ptr<ITraceSink>>;

  fabric::threading::LocalMutex mutex{0};
  std::shared_ptr<ITraceConfigurator> configurator GUARDED_BY(mutex);
  SinkCache sinks GUARDED_BY(mutex);
  // Written under `mutex`, read without it by categories checking whether
  // their sink is still current.
  std::atomic<unsigned long> generation{0};
};

TraceManager::TraceManager() : impl_(std::make_unique<Impl>()) {}
TraceManager::~TraceManager() = default;

void TraceManager::CreateInstance() {
  static TraceManager instance;
  g_instance = &instance;
}

TraceManager& TraceManager::GetInstance() {
  spoor::call_once(&TraceManager::CreateInstance, g_instance_once);
  return *g_instance;
}

void TraceManager::Init(const std::shared_ptr<ITraceConfigurator>& configurator) {
  // The old configurator and sinks are released after the lock: their
  // destructors may trace.
  std::shared_ptr<ITraceConfigurator> old_configurator;
  Impl::SinkCache old_sinks;
  // Declared last, so it is destroyed first: the mutex is free again before the old sinks and
  // configurator go.
  fabric::threading::LocalMutex::ScopedLock lock(impl_->mutex);
  old_sinks.swap(impl_->sinks);
  old_configurator = std::exchange(impl_->configurator, configurator);
  impl_->generation.fetch_add(1, std::memory_order_release);
}

std::shared_ptr<ITraceSink> TraceManager::GetSubsystemTraceSink(const std::string& category) {
  return GetSubsystemTraceSink(category, nullptr);
}

std::shared_ptr<ITraceSink> TraceManager::GetSubsystemTraceSink(const std::string& category,
                                                                unsigned long* generation) {
  fabric::threading::LocalMutex::ScopedLock lock(impl_->mutex);
  assert(impl_->configurator && "trace configurator not installed: call Init first");
  // Read under the lock that Init also takes, so the number belongs to the sink returned here;
  // relaxed order is enough for that reason.
  if (generation) *generation = impl_->generation.load(std::memory_order_relaxed);
  auto found = impl_->sinks.find(category);
  if (found != impl_->sinks.end()) return found->second;
  // With assert compiled out, the caller gets null and nothing is cached.
  if (!impl_->configurator) return nullptr;
  std::shared_ptr<ITraceSink> sink = impl_->configurator->CreateSubSystemSink(category);
  // An empty answer is cached too, so the configurator isn't asked about a silenced category again
  // before the next Init.
  impl_->sinks.emplace(category, sink);
  return sink;
}

unsigned long TraceManager::Generation() const {
  return impl_->generation.load(std::memory_order_acquire);
}

}  // namespace spoor
