// A call on an object that may have gone: it holds the object weakly and
// does nothing once the object is destroyed. Completions that may arrive
// after their receiver was replaced (late answers of a peer) use it.
//
//   client->Send(..., CommonFiles::Util::weak_call(
//       [](Notifier& self, const Error& e) { self.Done(e); }, shared_from_this()));
#pragma once

#include <memory>
#include <utility>

namespace CommonFiles {
namespace Util {

template <class Object, class Call>
class WeakCall {
 public:
  WeakCall(Call call, const std::shared_ptr<Object>& object)
      : call_(std::move(call)), object_(object) {}

  // Runs the call with the object first and `args` after it while the
  // object exists; otherwise nothing.
  template <class... Args>
  void operator()(Args&&... args) const {
    if (std::shared_ptr<Object> object = object_.lock()) call_(*object, std::forward<Args>(args)...);
  }

 private:
  Call call_;
  std::weak_ptr<Object> object_;
};

template <class Object, class Call>
WeakCall<Object, Call> weak_call(Call call, const std::shared_ptr<Object>& object) {
  return WeakCall<Object, Call>(std::move(call), object);
}

}  // namespace Util
}  // namespace CommonFiles
