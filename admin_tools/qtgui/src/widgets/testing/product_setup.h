// Tests only: the stand-in product as the widget tests start it.
#pragma once

#include <memory>

#include "admin_tools/admin_facade/admin_facade.h"
#include "admin_tools/admin_facade/testing/standin_product.h"

namespace qtgui_testing {

// A new stand-in product, found afresh by the service API: the clients an
// earlier product left behind are dropped first. `desktop_tasks` as for
// StandinProduct.
inline std::unique_ptr<admin_facade_testing::StandinProduct> FreshProduct(bool desktop_tasks = false) {
  Vigil::AdminFacade::get()->resetClients();
  return std::make_unique<admin_facade_testing::StandinProduct>(desktop_tasks);
}

// Makes `product` a protected one, as the main window's status sees it:
// installed and its bases of 1700000000, the bases up to date, and the
// real-time protection (task 8) started, its run in `run`. False when that
// run did not start.
inline bool MakeProtected(admin_facade_testing::StandinProduct& product, unsigned long long& run) {
  auto replies = product.statistics->Get();
  replies.info.AVProductInstallationDate = 1700000000;
  replies.update.CurrentAVBasesDate = replies.update.LastUpdateAVBasesDate = 1700000000;
  replies.update.CurrentBasesState = Loom::Update::AVBasesState::UpToDate;
  product.statistics->Set(replies);
  return product.model->Start(8, run).IsOk();
}

}  // namespace qtgui_testing
