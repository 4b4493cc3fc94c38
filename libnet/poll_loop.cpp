#include "libnet/poll_loop.h"

#include "libnet/detail/manager_imp.h"

namespace Net {

namespace {

// A timed event added from outside the loop may be due before the loop's
// current wait ends: wake it so that it waits again for the right time.
void HookEvents(const std::shared_ptr<ManagerImp>& imp) {
  std::weak_ptr<ManagerImp> weak = imp;
  imp->events()->SetWakeHook([weak] {
    if (auto strong = weak.lock()) strong->Wake();
  });
}

}  // namespace

Manager::Manager() : imp_(std::make_shared<ManagerImp>()) { HookEvents(imp_); }

Manager::Manager(std::shared_ptr<ListenSocket> listener) : Manager() {
  imp_->AddListener(listener);
}

Manager::Manager(const std::vector<std::shared_ptr<ListenSocket>>& listeners) : Manager() {
  for (const auto& listener : listeners) imp_->AddListener(listener);
}

Manager::~Manager() { imp_->events()->SetWakeHook(nullptr); }

void Manager::SetPoll(std::weak_ptr<ListenSocket> listener) { imp_->SetPoll(listener); }

void Manager::SetPoll(std::weak_ptr<Fd> fd, long mask) { imp_->SetPoll(std::move(fd), mask); }

void Manager::Arm(const FdP& fd, long mask) { imp_->Arm(fd, mask); }

void Manager::RemovePoll(std::weak_ptr<Fd> fd) { imp_->RemovePoll(fd); }

void Manager::Wake() { imp_->Wake(); }

void Manager::WhenIdle(std::function<void()> work) { imp_->WhenIdle(std::move(work)); }

void Manager::Start(bool once) { imp_->Start(once); }

void Manager::Stop() { imp_->Stop(); }

void Manager::Shutdown() { imp_->Shutdown(); }

bool Manager::Busy() const { return imp_->Busy(); }

std::weak_ptr<Events> Manager::GetEvents() const { return imp_->events(); }

namespace {

// Throws its error from the first per-cycle call, then asks to be removed.
class RaiseOnce : public Events::Callback1 {
 public:
  explicit RaiseOnce(std::exception_ptr error) : error_(std::move(error)) {}
  bool BeforePoll(int, void*) override { return Raise(); }
  bool AfterPoll(int, void*) override { return Raise(); }

 private:
  bool Raise() {
    if (!error_) return false;
    std::exception_ptr error;
    error.swap(error_);
    std::rethrow_exception(error);
  }
  std::exception_ptr error_;
};

}  // namespace

bool RaiseOnLoop(const Manager& manager, std::exception_ptr error) {
  const std::shared_ptr<Events> events = manager.GetEvents().lock();
  if (!events) return false;
  events->AddEvent(std::make_shared<RaiseOnce>(std::move(error)), nullptr);
  return true;
}

}  // namespace Net
