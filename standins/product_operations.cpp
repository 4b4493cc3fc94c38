/*
 * Answers the export and import commands by moving the model's settings to or from a file. A
 * command is first claimed, then recorded, then possibly refused, and only after that are the file
 * and the model touched. Standard exceptions thrown while doing that work become an error answer
 * to the client.
 */
#include "standins/product_operations.h"

#include <exception>
#include <stdexcept>

#include "bl_iface/bl_commands.h"
#include "bl_iface/control_types.h"
#include "common_files/conv.h"
#include "common_files/folder.h"
#include "standins/data_folder.h"
#include "standins/payload_io.h"
#include "standins/settings_file.h"
#include "standins/store_failure.h"

namespace Standins {

namespace {

namespace VS = Vigil::Settings;

VS::CommandError Failed(const std::wstring& reason) {
  return VS::CommandError(static_cast<VS::Protocol::ErrorType::Type>(2), 0, reason);
}

std::wstring Wide(const std::string& text) { return CommonFiles::conv::ConvertStringW()(text); }


}  // namespace

ProductOperationsService::ProductOperationsService(std::shared_ptr<ProductModel> model)
    : model_(std::move(model)) {}

std::optional<fabric::Serialization::ContainerPtr> ProductOperationsService::Serve(
    const Command& command, const std::optional<BLIface::Settings::CommandError>& refusal) {
  namespace C = BLIface::Commands;
  if (command.protocol_id != C::kInterface ||
      (command.id != C::ExportProduct && command.id != C::ImportProduct))
    return std::nullopt;
  const auto request = Read<VS::Filename>(command);
  {
    // The inner scope releases the lock before any file work, so Requests() need not wait for a
    // long import.
    CommonFiles::MutexLock lock(mutex_);
    requests_.emplace_back(command.id, request.Path);
  }
  // Comes after the recording, so refused requests are listed too.
  if (refusal)
    return Write(VS::CommandError(static_cast<VS::Protocol::ErrorType::Type>(refusal->Type),
                                  refusal->Code, refusal->Message));
  // Left at its default, this is the success answer.
  VS::CommandError answer;
  try {
    if (command.id == C::ExportProduct) {
      std::string folder, name;
      if (!CommonFiles::SplitPath(request.Path, folder, name))
        return Write(Failed(L"not a file name: " + Wide(request.Path)));
      // The settings text is complete before ReplaceFile starts, so a throw while building it
      // leaves the old file untouched.
      ReplaceFile(folder, name, WriteSettingsFile(model_->Settings()), 0600);
    } else {
      const auto text = ReadWholeFile(request.Path, kMaxSettingsFileBytes);
      if (!text) return Write(Failed(L"no such file: " + Wide(request.Path)));
      // Parsing finishes before Import is called, so text that fails to parse never reaches the
      // model.
      const BLIface::Settings::CommandError done = model_->Import(ReadSettingsFile(*text));
      if (!done.IsOk()) answer = Failed(done.Message);
    }
  } catch (const std::exception& e) {
    answer = Failed(Wide(FailureText(request.Path, e)));
  }
  return Write(answer);
}

std::vector<std::pair<id_t, std::string>> ProductOperationsService::Requests() const {
  CommonFiles::MutexLock lock(mutex_);
  // The copy is made while the lock is still held.
  return requests_;
}

}  // namespace Standins
